/*
 * Turns the preview's runs into plain text, HTML and RTF and puts all three on the clipboard as
 * one QMimeData, so the pasting program can take the form it knows. HTML and RTF share one rule
 * for a run's size and one for what counts as a line break. Copying does not check the width, so a
 * caller that wants the refusal must ask for it first.
 */
#include "clipboard.h"

#include "usererror.h"

#include <tavimo/units.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <set>

namespace tavimo {

namespace {

// Only a run that is exactly one newline counts; a newline inside longer text stays part of that
// run.
bool isLineBreak(const PreviewRun& run) {
    return run.text == QLatin1String("\n");
}

// At most six significant digits with no padding zeros: 12 gives "12" and 10.5 gives "10.5".
QString pointsText(qreal points) {
    return QString::number(points, 'g', 6);
}

// Characters of a family name or of text inside an RTF group.
void appendRtfText(QByteArray& out, const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            // The space ends the control word and is swallowed by the reader, so it adds no blank
            // to the text.
            out += "\\tab ";
        } else if (u < 0x20) {
            out += "\\'" + QByteArray::number(u, 16).rightJustified(2, '0');
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // \uN takes a signed 16-bit number; the one-byte fallback after it
            // is the character itself where Latin-1 and code page 1252 agree.
            out += "\\u" + QByteArray::number(qint16(u));
            if (u >= 0xA0 && u <= 0xFF)
                out += "\\'" + QByteArray::number(u, 16);
            else
                out += '?';
        }
    }
}

} // namespace

// A positive point size wins over a pixel size; 16 pixels give 12 points, also the fallback when
// neither is set.
qreal runPoints(const PreviewRun& run) {
    if (run.pointSize > 0)
        return run.pointSize;
    if (run.pixelSize > 0)
        return run.pixelSize * 72.0 / 96.0;
    return 12;
}

QString previewPlainText(const std::vector<PreviewRun>& runs) {
    QString text;
    for (const PreviewRun& run : runs)
        text += run.text;
    return text;
}

QString previewHtml(const std::vector<PreviewRun>& runs) {
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>"
                                  "<!--StartFragment--><p style=\"margin:0; white-space:pre\">");
    for (const PreviewRun& run : runs) {
        if (isLineBreak(run)) {
            html += QStringLiteral("</p><p style=\"margin:0; white-space:pre\">");
            continue;
        }
        QString text;
        for (const QChar c : run.text) {
            if (c.unicode() < 0x80)
                text += QString(c).toHtmlEscaped();
            else
                text += QStringLiteral("&#%1;").arg(int(c.unicode()));
        }
        // The three-argument arg fills its places in one pass, so a "%1" in the run's own text is
        // not replaced.
        html += QStringLiteral("<span style=\"font-family:'%1'; font-size:%2pt\">%3</span>")
                    .arg(run.family.toHtmlEscaped(), pointsText(runPoints(run)), text);
    }
    html += QStringLiteral("</p><!--EndFragment--></body></html>");
    return html;
}

QByteArray previewRtf(const std::vector<PreviewRun>& runs) {
    QStringList families;
    for (const PreviewRun& run : runs) {
        // A family's place in this list is its \f number below; line breaks are skipped in both
        // loops, so the later indexOf always finds its family.
        if (!isLineBreak(run) && !families.contains(run.family))
            families << run.family;
    }
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (qsizetype i = 0; i < families.size(); ++i) {
        rtf += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        appendRtfText(rtf, families[i]);
        rtf += ";}";
    }
    rtf += "}\n\\viewkind4\\pard\\plain ";
    for (const PreviewRun& run : runs) {
        if (isLineBreak(run)) {
            rtf += "\\par\n";
            continue;
        }
        // Half points are whole numbers: 10.5 points become \fs21. The braces keep the font from
        // reaching the next run.
        rtf += "{\\f" + QByteArray::number(families.indexOf(run.family)) + "\\fs" +
               QByteArray::number(qRound(runPoints(run) * 2)) + ' ';
        appendRtfText(rtf, run.text);
        rtf += '}';
    }
    rtf += "\n}";
    return rtf;
}

QMimeData* previewMimeData(const std::vector<PreviewRun>& runs) {
    auto* data = new QMimeData;
    data->setText(previewPlainText(runs));
    data->setHtml(previewHtml(runs));
    const QByteArray rtf = previewRtf(runs);
    for (const char* type : {"text/rtf", "application/rtf", "text/richtext"})
        data->setData(QString::fromLatin1(type), rtf);
    return data;
}

void refuseUnusableWidth(const WidthEntry& width) {
    if (width.check != WidthCheck::OutOfRange)
        return;
    if (width.points < kMinWidth)
        throw UserError(
            QStringLiteral("The Width %1 is too small to copy the bar code. Choose a larger Width.")
                .arg(width.points));
    throw UserError(QStringLiteral("The Width %1 is too large to copy the bar code. Choose a "
                                   "Width of at most %2.")
                        .arg(width.text.trimmed())
                        .arg(kMaxWidth));
}

void CopyPreviewToClipboard(const BarCodeSnapshot& snapshot) {
    // The clipboard takes ownership of the new object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(previewMimeData(snapshot.previewRuns));
}

} // namespace tavimo
