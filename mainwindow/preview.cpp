#include "preview.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace tavimo {

QFont pointFont(const QString& family, int points) {
    QFont f(family);
    f.setPointSize(points > 0 ? points : 1);
    return f;
}

namespace {

QTextCharFormat formatFor(const QFont& font) {
    QTextCharFormat format;
    format.setFontFamilies({font.family()});
    if (font.pixelSize() > 0)
        format.setProperty(QTextFormat::FontPixelSize, font.pixelSize());
    else
        format.setFontPointSize(font.pointSizeF());
    return format;
}

} // namespace

void setPreviewText(QTextEdit* box, const QString& text, const QFont& controlFont) {
    box->setFont(controlFont);
    QTextDocument* doc = box->document();
    doc->setDefaultFont(controlFont);
    doc->clear();
    const QTextCharFormat format = formatFor(controlFont);
    QTextCursor cursor(doc);
    cursor.setCharFormat(format);
    cursor.insertText(text, format);
    box->setCurrentCharFormat(format);
}

void setCharacterFont(QTextEdit* box, int start, int length, const QFont& font) {
    QTextCursor cursor(box->document());
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.setCharFormat(formatFor(font));
}

void scrollPreviewHome(QTextEdit* box) {
    // The layout sets the scroll ranges; do it now, not at the next paint.
    box->document()->documentLayout()->documentSize();
    box->horizontalScrollBar()->setValue(box->horizontalScrollBar()->minimum());
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->minimum());
}

std::vector<PreviewRun> previewRuns(const QTextDocument* document) {
    std::vector<PreviewRun> runs;
    const QFont base = document->defaultFont();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin())
            runs.push_back({QStringLiteral("\n"), {}, -1, -1});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            PreviewRun run;
            run.text = fragment.text();
            const QStringList families = format.fontFamilies().toStringList();
            run.family = families.isEmpty() ? base.family() : families.first();
            if (format.hasProperty(QTextFormat::FontPixelSize) &&
                format.property(QTextFormat::FontPixelSize).isValid())
                run.pixelSize = format.intProperty(QTextFormat::FontPixelSize);
            else if (format.hasProperty(QTextFormat::FontPointSize))
                run.pointSize = format.fontPointSize();
            else if (base.pixelSize() > 0)
                run.pixelSize = base.pixelSize();
            else
                run.pointSize = base.pointSizeF();
            if (!runs.empty() && runs.back().family == run.family &&
                runs.back().pointSize == run.pointSize && runs.back().pixelSize == run.pixelSize &&
                runs.back().text != QLatin1String("\n"))
                runs.back().text += run.text;
            else
                runs.push_back(run);
        }
    }
    return runs;
}

} // namespace tavimo
