// tavimo-make-manual: builds the product manual, a PDF document, from the help
// pages. The pages are taken in the order given on the command line; the
// manual gets a title page and a table of contents with page numbers, each
// page of the help starts a new chapter, and every page but the title page
// carries a running footer with its number.
//
//   tavimo-make-manual --output didoviz.adu tavimo.htm overview.htm ...
//
// Runs without a display (QT_QPA_PLATFORM=offscreen).
#include <QAbstractTextDocumentLayout>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdio>

#include <tavimo/version.h>

namespace {

const QString kProduct = QStringLiteral("Tavimo");
const QString kVersion = QStringLiteral(TAVIMO_VERSION);

// The manual's look. Lengths in px are scaled to the PDF resolution by the
// text layout, as they are for printing.
const QString kStyleSheet = QStringLiteral(R"(
h1 { font-size: 20pt; color: #22313f; margin-top: 0px; margin-bottom: 10px; }
h2 { font-size: 13pt; color: #22313f; margin-top: 14px; margin-bottom: 4px; }
p, li, dd { margin-bottom: 4px; }
dt { font-weight: bold; margin-top: 6px; }
code, kbd, samp, pre { font-family: "DejaVu Sans Mono"; }
pre { background-color: #f0f3f6; margin-left: 8px; }
th { background-color: #e7ecf1; font-weight: bold; }
.caption { font-weight: bold; }
.note { background-color: #fff5d6; }
.num { }
.title { font-size: 34pt; font-weight: bold; color: #22313f; }
.subtitle { font-size: 16pt; color: #22313f; }
.small { font-size: 9pt; color: #555555; }
)");

struct Chapter {
    QString title; // text of the page's <h1>
    QString html;  // the page's content, ready to append
};

bool ReadText(const QString& path, QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

QString PlainText(QString html) {
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    QTextDocument doc;
    doc.setHtml(html); // resolves the entities
    return doc.toPlainText().simplified();
}

// Takes the content of a help page (what its <main> holds, or its <body>)
// and adapts it for print: links become plain text, quotations get their
// marks, tables get rules, and the heading starts a new page.
bool LoadChapter(const QString& path, Chapter& chapter, QString& error) {
    QString page;
    if (!ReadText(path, page)) {
        error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    const auto dot = QRegularExpression::DotMatchesEverythingOption;
    QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("<main>(.*)</main>"), dot).match(page);
    if (!m.hasMatch())
        m = QRegularExpression(QStringLiteral("<body>(.*)</body>"), dot).match(page);
    if (!m.hasMatch()) {
        error = QStringLiteral("%1 has no <main> or <body>").arg(path);
        return false;
    }
    QString html = m.captured(1);

    const QRegularExpressionMatch heading =
        QRegularExpression(QStringLiteral("<h1>(.*?)</h1>"), dot).match(html);
    if (!heading.hasMatch()) {
        error = QStringLiteral("%1 has no <h1> heading").arg(path);
        return false;
    }
    chapter.title = PlainText(heading.captured(1));

    html.replace(QRegularExpression(QStringLiteral("<a\\b[^>]*>")), QString());
    html.replace(QStringLiteral("</a>"), QString());
    html.replace(QStringLiteral("<q>"), QStringLiteral("\u201c"));
    html.replace(QStringLiteral("</q>"), QStringLiteral("\u201d"));
    html.replace(QStringLiteral("<table>"),
                 QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" "
                                "style=\"border-color: #b8c2cc; border-style: solid\">"));
    html.replace(QStringLiteral("<h1>"),
                 QStringLiteral("<h1 style=\"page-break-before: always\">"));
    chapter.html = html;
    return true;
}

QString TitlePage() {
    return QStringLiteral(
               "<p>&nbsp;</p><p>&nbsp;</p><p>&nbsp;</p><p>&nbsp;</p>"
               "<p align=\"center\" class=\"title\">%1 %2</p>"
               "<p align=\"center\" class=\"subtitle\">Zidi v ivo rada 128</p>"
               "<p align=\"center\">Code 128 bar code font utility for the Strivane "
               "bar code fonts</p>"
               "<p>&nbsp;</p>"
               "<p align=\"center\" class=\"subtitle\">User manual</p>"
               "<p>&nbsp;</p><p>&nbsp;</p><p>&nbsp;</p><p>&nbsp;</p><p>&nbsp;</p>"
               "<p align=\"center\"><b>Quenlar Fonts</b><br>41 Larkspur Row<br>"
               "Fenwick, OR 97000<br>Phone (541) 555-0142 &middot; Fax (541) 555-0143<br>"
               "https://www.quenlar.example/<br>https://tavimo.quenlar.example/tavimo.htm</p>"
               "<p>&nbsp;</p>"
               "<p align=\"center\" class=\"small\">This manual holds the same text as the "
               "help that the program opens with F1.</p>")
        .arg(kProduct, kVersion);
}

// The whole manual; pages holds the page number printed for each chapter in
// the table of contents (or nothing yet).
QString ManualHtml(const QList<Chapter>& chapters, const QList<int>& pages) {
    QString html = QStringLiteral("<html><body>") + TitlePage();
    html += QStringLiteral("<h1 style=\"page-break-before: always\">Contents</h1>"
                           "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">");
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const QString page = i < pages.size() ? QString::number(pages[i]) : QStringLiteral("00");
        html += QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td></tr>")
                    .arg(chapters[i].title.toHtmlEscaped(), page);
    }
    html += QStringLiteral("</table>");
    for (const Chapter& chapter : chapters)
        html += chapter.html;
    html += QStringLiteral("</body></html>");
    return html;
}

// The page (from 1) on which each chapter heading stands; the title page and
// the contents' own heading are skipped.
QList<int> ChapterPages(QTextDocument& doc) {
    QList<int> pages;
    const qreal pageHeight = doc.pageSize().height();
    bool contentsSeen = false;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() != 1)
            continue;
        if (!contentsSeen) {
            contentsSeen = true;
            continue;
        }
        const qreal top = doc.documentLayout()->blockBoundingRect(block).top();
        pages.append(int(top / pageHeight) + 1);
    }
    return pages;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("tavimo-make-manual"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Builds the Tavimo manual (PDF) from the help pages, in the given order."));
    parser.addHelpOption();
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write the manual to <file>."),
                                    QStringLiteral("file"));
    parser.addOption(output);
    parser.addPositionalArgument(QStringLiteral("pages"), QStringLiteral("Help pages."),
                                 QStringLiteral("page..."));
    parser.process(app);

    const QStringList pagePaths = parser.positionalArguments();
    if (!parser.isSet(output) || pagePaths.isEmpty()) {
        std::fprintf(stderr, "tavimo-make-manual: give --output and at least one page\n");
        return 2;
    }

    QList<Chapter> chapters;
    for (const QString& path : pagePaths) {
        Chapter chapter;
        QString error;
        if (!LoadChapter(path, chapter, error)) {
            std::fprintf(stderr, "tavimo-make-manual: %s\n", qPrintable(error));
            return 1;
        }
        chapters.append(chapter);
    }

    const QString outputPath = parser.value(output);
    QPdfWriter writer(outputPath);
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                     QMarginsF(20, 18, 20, 14), QPageLayout::Millimeter));
    writer.setTitle(QStringLiteral("%1 %2 manual").arg(kProduct, kVersion));
    writer.setCreator(QStringLiteral("tavimo-make-manual"));

    QFont bodyFont(QStringLiteral("DejaVu Sans"));
    bodyFont.setPointSizeF(10);
    QFont footerFont(bodyFont);
    footerFont.setPointSizeF(8);

    // The text takes the paint area less a strip for the footer.
    const qreal footerHeight = writer.resolution() * 0.35;
    const QSizeF pageSize(writer.width(), writer.height() - footerHeight);

    QTextDocument doc;
    doc.setDefaultFont(bodyFont);
    doc.setDefaultStyleSheet(kStyleSheet);
    doc.setDocumentMargin(0);
    doc.documentLayout()->setPaintDevice(&writer);

    // Lay out with placeholder page numbers, then with the real ones. The
    // contents table has one line per chapter either way, so the page breaks
    // stay where they are; repeat in the unlikely case that they moved.
    QList<int> pages;
    for (int pass = 0; pass < 3; ++pass) {
        doc.setHtml(ManualHtml(chapters, pages));
        doc.setPageSize(pageSize);
        const QList<int> found = ChapterPages(doc);
        if (found.size() != chapters.size()) {
            std::fprintf(stderr, "tavimo-make-manual: found %d chapter headings, expected %d\n",
                         int(found.size()), int(chapters.size()));
            return 1;
        }
        if (found == pages)
            break;
        pages = found;
    }

    QPainter painter;
    if (!painter.begin(&writer)) {
        std::fprintf(stderr, "tavimo-make-manual: cannot write %s\n", qPrintable(outputPath));
        return 1;
    }
    const int pageCount = doc.pageCount();
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0)
            writer.newPage();
        const QRectF clip(0, page * pageSize.height(), pageSize.width(), pageSize.height());
        painter.save();
        painter.translate(0, -clip.top());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();

        if (page > 0) {
            const QRectF footer(0, writer.height() - footerHeight * 0.6, pageSize.width(),
                                footerHeight * 0.6);
            painter.setFont(footerFont);
            painter.setPen(QColor(0x55, 0x55, 0x55));
            painter.drawText(footer, Qt::AlignLeft | Qt::AlignBottom,
                             QStringLiteral("%1 %2 manual").arg(kProduct, kVersion));
            painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom, QString::number(page + 1));
        }
    }
    if (!painter.end()) {
        std::fprintf(stderr, "tavimo-make-manual: cannot finish %s\n", qPrintable(outputPath));
        return 1;
    }
    if (QFileInfo(outputPath).size() == 0) {
        std::fprintf(stderr, "tavimo-make-manual: %s is empty\n", qPrintable(outputPath));
        return 1;
    }
    return 0;
}
