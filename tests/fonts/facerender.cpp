#include "facerender.h"

#include <QFontMetrics>
#include <QPainter>

namespace tavimo::test {

QFont barCodeFont(const QString& family, int pixelSize) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString toQString(const std::u32string& text) {
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

QImage renderText(const std::u32string& text, const QFont& font, int margin) {
    const QString qtext = toQString(text);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(qtext) + 2 * margin;
    const int height = metrics.ascent() + metrics.descent() + 2 * margin;
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(margin, margin + metrics.ascent()), qtext);
    painter.end();
    return image;
}

} // namespace tavimo::test
