// The sample page: its layout as data at several printer resolutions, the
// page printed to PDF and read back with poppler, and the Sample command.
#include "application.h"
#include "formdriver.h"
#include "samplepage.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>

#ifdef TAVIMO_HAVE_FONTS
#include "barcodefaces.h"
#endif

// Checks the sample page in three ways: as a list of placed texts compared with expected values,
// as a PDF measured through poppler's text boxes, and as a rendered picture whose bar codes
// zbarimg reads. Fixture functions build the inputs, geometry helpers turn faces and PDFs into
// boxes, and the test class puts them together. Inputs travel to the tests through QTest's data
// tables, which need the metatype declared here. Tests of the Sample command work on one shared
// form driver and replace the choice of a printer by a callback that writes to a temporary PDF.
Q_DECLARE_METATYPE(tavimo::SampleInput)

using namespace tavimo;

namespace {

// Font strings hold characters above 127, such as 206 or 228; given as numbers they do not depend
// on the encoding of this source.
QString codes(std::initializer_list<int> list) {
    QString s;
    for (int c : list)
        s += QChar(c);
    return s;
}

const QString kArial = QStringLiteral("Arial");

// "Bar Code" in subset B, height D, as the window starts.
SampleInput subsetB() {
    // The checksum fields are written out, not computed, so new data needs a new font string,
    // value and character too. By the Code 128 rule the start value 104 plus each character's
    // value times its position gives 2191 here; 2191 mod 103 is 28, and 28 + 32 = 60 is "<".
    SampleInput in;
    in.data = QStringLiteral("Bar Code");
    in.fontString = codes({124, 66, 97, 114, 228, 67, 111, 100, 101, 60, 126});
    // Both strings start out equal. The "checksum report" row of lines_data() changes fontString
    // alone, to tell which of the two the layout uses for the bars.
    in.barCode = in.fontString;
    in.mode = Mode::SubsetB;
    in.humanReadable = true;
    in.faceName = QStringLiteral("StrivaneABhr d");
    in.checksumText = QStringLiteral("  28");
    in.checksumChar = QStringLiteral("<");
    return in;
}

// SCC-14 1234567890123; SSCC-18 01234567890123456.
SampleInput shipping(bool scc14, bool humanReadable) {
    // The human-readable text is filled in whatever the flag says, so a row with the flag off
    // shows that the layout goes by the flag and not by an empty text.
    SampleInput in;
    in.mode = scc14 ? Mode::SCC14 : Mode::SSCC18;
    in.humanReadable = humanReadable;
    in.faceName = QStringLiteral("StrivaneC d");
    if (scc14) {
        in.data = QStringLiteral("1234567890123");
        in.fontString = codes({125, 206, 34, 45, 67, 89, 111, 194, 45, 64, 107, 126});
        in.checksumText = QStringLiteral("  74");
        in.checksumChar = QStringLiteral("k");
        // Mod 10 digit of the 13 data digits: weighted 3, 1, 3, ... from the right they add up to
        // 109, and 1 more makes 110.
        in.mod10Digit = QStringLiteral("1");
        // The leading blank is part of the text and counts in its width; printedPdf() has to add
        // it back when it checks the centring.
        in.humanReadableText = QStringLiteral(" (01) 1 23 45678 90123 1");
    } else {
        in.data = QStringLiteral("01234567890123456");
        in.fontString = codes({125, 206, 33, 34, 56, 78, 100, 122, 34, 56, 78, 93, 200, 126});
        in.checksumText = QStringLiteral("  96");
        in.checksumChar = codes({200});
        // The same rule over 17 digits gives 130, already a multiple of ten, hence 0.
        in.mod10Digit = QStringLiteral("0");
        in.humanReadableText = QStringLiteral(" (00) 01234567890123456 0");
    }
    in.barCode = in.fontString;
    return in;
}

bool isShipping(const SampleInput& in) {
    return in.mode == Mode::SCC14 || in.mode == Mode::SSCC18;
}

// Subset "A", "B" or "C"; "" keeps a shipping code and is AutoSense otherwise.
SampleInput withMode(SampleInput in, const QString& mode, bool ucc, QChar height) {
    // Works on its own copy and changes the mode, the UCC/EAN flag and the face's height letter,
    // nothing else. A row for subset C made from subsetB() therefore still carries the subset B
    // font string; that does for tests of texts and places, but such an input is not meant to be
    // scanned.
    if (mode == QLatin1String("A"))
        in.mode = Mode::SubsetA;
    else if (mode == QLatin1String("B"))
        in.mode = Mode::SubsetB;
    else if (mode == QLatin1String("C"))
        in.mode = Mode::SubsetC;
    else if (!isShipping(in))
        in.mode = Mode::AutoSense;
    in.uccEan = ucc;
    // Overwrites the last character: "StrivaneABhr d" with 'F' becomes "StrivaneABhr f". The face
    // name must not be empty and must end in its height letter.
    in.faceName.back() = height.toLower();
    return in;
}

// The printable height of a page at 600 dpi as the PDF printer has it.
int printableHeight(QPageSize::PageSizeId size) {
    // The resolution has to be set before the rectangle is read, since device pixels are counted
    // at it. The 600 must stay equal to the dpi in nothingOverlaps(), which compares dots with
    // this height.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(size));
    return printer.pageRect(QPrinter::DevicePixel).toRect().height();
}

// Where a text of the page puts ink: for a bar code face its bars (from the
// top of its cell down to the baseline) and, below them, its lettering; for
// other text its whole cell. In dots, measured from the real faces.
struct InkBox {
    // In the coordinates of SampleText: dots from the top-left corner of the printable area.
    QRectF rect;
    // True for ink that no text may touch; the lettering under the bars counts as text.
    bool bars;
};
std::vector<InkBox> inkOf(const SampleText& t, int dpi) {
    // The face is measured at 2048 pixels to the em and scaled down, so rounding at a small size
    // hardly enters the boxes. At 16 points and 600 dpi an em is about 133 dots, which makes the
    // scale about 0.065.
    QFont font(t.family);
    font.setPixelSize(2048);
    const QFontMetricsF m(font);
    const double scale = emDots(t.points, dpi) / 2048;
    const double width = m.horizontalAdvance(t.text) * scale;
    const double ascent = m.ascent() * scale, descent = m.descent() * scale;
    // The family's prefix alone decides what counts as a bar code. A face with another prefix
    // would yield a single text box, and the count of six bars in nothingOverlaps() would fail.
    if (!t.family.startsWith(QLatin1String("Strivane")))
        return {{QRectF(t.x, t.y, width, ascent + descent), false}};
    // The two boxes share the baseline as an edge. QRectF::intersects() does not count a shared
    // edge, so a sample's own lettering does not collide with its bars.
    return {{QRectF(t.x, t.y, width, ascent), true},
            {QRectF(t.x, t.y + ascent, width, descent), false}};
}

const QStringList kHead = {
    "Quenlar Fonts",
    "41 Larkspur Row, Fenwick, OR 97000",
    "Telephone (541) 555-0142   Fax (541) 555-0143",
    "https://www.quenlar.example   https://tavimo.quenlar.example",
    "Bar code 128 is a high density alpha-numeric bar code. It can encode any ASCII character, "
    "and ",
    "includes a high density numeric subset. SCC-14 and SSCC-18 shipping codes are part of 128.",
    "All Code 128 bar codes must have a checksum, calculated based on the data in that bar code.",
};

// A text line of poppler's layout: its words joined by blanks, and its box
// in points from the page's top-left corner.
struct PdfWord {
    QString text;
    double xMin, yMin, xMax, yMax;
};
struct PdfLine {
    QString text;
    // There is no xMax here: the right end of a line is the xMax of its last word, as printedPdf()
    // uses it.
    double xMin, yMin, yMax;
    std::vector<PdfWord> words;
};

QString poppler(const char* tool) {
    // TAVIMO_POPPLER_DIR must be a string literal, because it is joined to the "/" while
    // compiling.
    return QStringLiteral(TAVIMO_POPPLER_DIR "/") + QLatin1String(tool);
}

std::vector<PdfLine> pdfLines(const QString& pdf) {
    QProcess p;
    // The "-" sends the XML to standard output, where it is read back without a second file. A
    // tool that fails or takes over a minute ends the whole test program through qFatal, as
    // callers have no lines to go on with.
    p.start(poppler("pdftotext"), {QStringLiteral("-bbox-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("pdftotext failed");
    // Elements other than lines and words are passed over, pages included, so the lines of a
    // second page would join the same list with coordinates counted from their own page.
    QXmlStreamReader xml(p.readAllStandardOutput());
    std::vector<PdfLine> lines;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        // A line element opens an empty entry, and the word elements inside it then fill its text
        // and its words. This relies on poppler nesting words in their line.
        if (xml.name() == QLatin1String("line")) {
            lines.push_back({QString(),
                             a.value("xMin").toDouble(),
                             a.value("yMin").toDouble(),
                             a.value("yMax").toDouble(),
                             {}});
        } else if (xml.name() == QLatin1String("word") && !lines.empty()) {
            const double x = a.value("xMin").toDouble(), y = a.value("yMin").toDouble();
            const double x1 = a.value("xMax").toDouble(), y1 = a.value("yMax").toDouble();
            // Reading the text also moves the reader to the word's end tag, so the loop goes on
            // with the element after it.
            const QString word = xml.readElementText();
            QString& text = lines.back().text;
            text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + word;
            lines.back().words.push_back({word, x, y, x1, y1});
        }
    }
    return lines;
}

const PdfLine* findLine(const std::vector<PdfLine>& lines, const QString& start) {
    // Gives the first line that starts so, or null. The pointer leads into the caller's vector and
    // is good only while that vector lives unchanged. Runs of blanks in the wanted start are
    // collapsed to match poppler: "Checksum value:  1  74," is looked for as "Checksum value: 1
    // 74,".
    for (const PdfLine& l : lines) {
        // poppler joins words with one blank.
        if (l.text.startsWith(start.simplified()))
            return &l;
    }
    return nullptr;
}

QString pdfTool(const char* tool, const QString& pdf) {
    // For tools that take the PDF as their one argument and print a report: pdfinfo for the title,
    // pdffonts for the faces used.
    QProcess p;
    p.start(poppler(tool), {pdf});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// QTest runs the private slots in the order written, takes a test's rows from the slot of the same
// name ending in _data, and calls init() and cleanup() around each row. The form driver is the one
// member the tests share, and its form is dropped after each run, so a test must set up the mode
// and data it needs itself.
class SamplePageTest : public QObject {
    Q_OBJECT

    test::FormDriver d;

private slots:
    // Runs once, before the first test: the faces have to be known to Qt before a font is measured
    // or printed. Without TAVIMO_HAVE_FONTS it does nothing.
    void initTestCase() {
#ifdef TAVIMO_HAVE_FONTS
        registerBarCodeFaces();
#endif
    }

    // The expected numbers fit h as a sixth of the vertical resolution, L as six fifths of h, and
    // C as a tenth of the horizontal one. The row with 360 by 720 keeps the axes apart: h = 720 /
    // 6 = 120, L = 144, but C = 360 / 10 = 36.
    void metrics_data() {
        QTest::addColumn<int>("dpiX");
        QTest::addColumn<int>("dpiY");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("L");
        QTest::addColumn<int>("C");
        QTest::newRow("600") << 600 << 600 << 100 << 120 << 60;
        QTest::newRow("300") << 300 << 300 << 50 << 60 << 30;
        QTest::newRow("1200") << 1200 << 1200 << 200 << 240 << 120;
        // 203 / 6 = 33.8 goes up to 34, while L, from 34 × 6 / 5 = 40.8, and C, from 20.3, are cut
        // to 40 and 20.
        QTest::newRow("203 rounds up") << 203 << 203 << 34 << 40 << 20;
        QTest::newRow("96") << 96 << 96 << 16 << 19 << 9;
        // 3 / 6 = 0.5 becomes 1, and L follows from that rounded 1. Taken from the resolution
        // itself, 3 / 5 = 0.6 would be cut to 0.
        QTest::newRow("half rounds away") << 3 << 3 << 1 << 1 << 0;
        QTest::newRow("x and y differ") << 360 << 720 << 120 << 144 << 36;
        // The sign of a resolution makes no difference to the result.
        QTest::newRow("negative") << -600 << -600 << 100 << 120 << 60;
    }
    void metrics() {
        QFETCH(int, dpiX);
        QFETCH(int, dpiY);
        const SampleMetrics m = sampleMetrics(dpiX, dpiY);
        QTEST(m.h, "h");
        QTEST(m.L, "L");
        QTEST(m.C, "C");
    }

    // The whole page of the window's first bar code at 600 dpi.
    void fullPageSubsetB() {
        const SampleInput in = subsetB();
        // Written as numbers, not taken from sampleMetrics(), so a mistake there cannot hide here.
        // T is 5 × 60 dots, half an inch, and B is 15 × 60, an inch and a half.
        const int L = 120, T = 300, B = 900;
        std::vector<SampleText> expected = {
            {kHead[0], kArial, 24, T, 2 * L},
            {kHead[1], kArial, 14, T, 4 * L},
            {kHead[2], kArial, 12, T, 5 * L},
            {kHead[3], kArial, 12, T, 6 * L},
            {kHead[4], kArial, 12, T, 8 * L},
            {kHead[5], kArial, 12, T, 9 * L},
            {kHead[6], kArial, 12, T, 10 * L},
            {"Bar Code 128, Subset B", kArial, 12, T, 15 * L},
            {"Bar code data: Bar Code", kArial, 12, T, 16 * L},
            {"Bar code data encoded: " + in.fontString, kArial, 12, T, 17 * L},
            {"Font name: StrivaneABhr d", kArial, 12, T, 18 * L},
            {"Checksum value:   28,   Checksum Character: <", kArial, 12, T, 19 * L},
            {"Bar Code 128, Subset B", kArial, 12, T, 20 * L},
        };
        const auto page = layoutSamplePage(in, 600, 600);
        // The 12 are six samples of a label and a bar code. The human-readable flag is on, yet
        // adds no texts: the extra lines belong to the shipping codes.
        QCOMPARE(page.size(), expected.size() + 12);
        for (size_t i = 0; i < expected.size(); ++i) {
            // The text is compared by itself first, because that failure shows both strings; the
            // comparison of all fields after it names just the line.
            QCOMPARE(page[i].text, expected[i].text);
            QVERIFY2(page[i] == expected[i], qPrintable(page[i].text));
        }
        // The samples: label and bar code side by side, the first two lines
        // under the mode line, each lower than the last.
        int y = 0;
        for (int k = 0; k < 6; ++k) {
            // After the 13 expected texts, labels and bar codes alternate: sample k is at 13 + 2k
            // and 14 + 2k, with sizes 16, 20, 24, 28, 32 and 36 points.
            const SampleText& label = page[expected.size() + 2 * k];
            const SampleText& bars = page[expected.size() + 2 * k + 1];
            const int P = 16 + 4 * k;
            // The label's own y goes into both expected values, so these lines check everything
            // but the height. The first sample's height is pinned at 22 × 120 = 2640 dots, the
            // others just have to lie lower than the one before.
            QCOMPARE(label, (SampleText{QString::number(P) + " points:", kArial, 10, T, label.y}));
            QCOMPARE(bars, (SampleText{in.fontString, "StrivaneABhr d", P, B, label.y}));
            if (k == 0)
                QCOMPARE(label.y, 22 * L);
            QVERIFY(label.y > y);
            y = label.y;
        }
    }

    void lines_data() {
        QTest::addColumn<SampleInput>("in");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("line11");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("checksum");
        QTest::addColumn<QString>("modeLine");
        QTest::addColumn<int>("firstSample");     // the line of the first sample
        QTest::addColumn<QList<int>>("hrPoints"); // empty: no human-readable lines

        const int dLines = 22, efLines = 22, shipLines = 23;
        const QString sum = "Checksum value:   28,   Checksum Character: <";
        QTest::newRow("B height D, 300 dpi") << subsetB() << 300 << ""
                                             << "Bar Code 128, Subset B" << sum
                                             << "Bar Code 128, Subset B" << dLines << QList<int>{};
        QTest::newRow("B height E") << withMode(subsetB(), "B", false, 'E') << 600 << ""
                                    << "Bar Code 128, Subset B" << sum << "Bar Code 128, Subset B"
                                    << efLines << QList<int>{};
        QTest::newRow("B height F, 1200 dpi")
            << withMode(subsetB(), "B", false, 'F') << 1200 << ""
            << "Bar Code 128, Subset B" << sum << "Bar Code 128, Subset B" << efLines
            << QList<int>{};
        // The heading sets a comma before UCC/EAN and the mode line only a blank; both forms are
        // pinned.
        QTest::newRow("A UCC/EAN") << withMode(subsetB(), "A", true, 'D') << 600 << ""
                                   << "Bar Code 128, Subset A, UCC/EAN" << sum
                                   << "Bar Code 128, Subset A UCC/EAN" << dLines << QList<int>{};
        QTest::newRow("C") << withMode(subsetB(), "C", false, 'D') << 600 << ""
                           << "Bar Code 128, Subset C" << sum << "Bar Code 128, Subset C" << dLines
                           << QList<int>{};
        QTest::newRow("AutoSense") << withMode(subsetB(), "", false, 'D') << 600 << ""
                                   << "" << sum << "Bar Code 128, " << dLines << QList<int>{};
        QTest::newRow("AutoSense UCC/EAN")
            << withMode(subsetB(), "", true, 'F') << 600 << ""
            << ", UCC/EAN" << sum << "Bar Code 128,  UCC/EAN" << efLines << QList<int>{};
        SampleInput report = subsetB();
        // The report is added to fontString and not to barCode: lines() expects it in the "Bar
        // code data encoded" line and the plain code in all six samples.
        report.fontString += QStringLiteral("   Sum: 2191  Checksum: 28  ASCII: 60 <");
        QTest::newRow("checksum report: not in the bar codes")
            << report << 600 << ""
            << "Bar Code 128, Subset B" << sum << "Bar Code 128, Subset B" << dLines
            << QList<int>{};
        // For a shipping code the mod 10 digit stands before the checksum value, here 1 and then
        // 74. The list at the end has one size for each sample, from 16 up to 36 points.
        QTest::newRow("SCC-14 human readable")
            << shipping(true, true) << 600
            << "SCC-14 is a Shipping Container Code and is used on cartons, cases, and pallets."
            << "SCC-14 Bar Code"
            << "Checksum value:  1  74,   Checksum Character: k"
            << "Bar Code 128, SCC-14" << shipLines << QList<int>{4, 5, 7, 8, 9, 10};
        // The empty mode keeps SSCC-18. The UCC/EAN flag is on, but neither the heading nor the
        // mode line may show it.
        QTest::newRow("SSCC-18 bars only, height F, UCC/EAN left checked")
            << withMode(shipping(false, false), "", true, 'F') << 600
            << "SSCC-18 is a Serial Shipping Container Code and is used on cartons, cases, and "
               "pallets."
            << "SSCC-18 Bar Code"
            << "Checksum value:  0  96,   Checksum Character: " + codes({200})
            << "Bar Code 128, SSCC-18" << shipLines << QList<int>{};
        QTest::newRow("SSCC-18 human readable, 300 dpi")
            << shipping(false, true) << 300
            << "SSCC-18 is a Serial Shipping Container Code and is used on cartons, cases, and "
               "pallets."
            << "SSCC-18 Bar Code"
            << "Checksum value:  0  96,   Checksum Character: " + codes({200})
            << "Bar Code 128, SSCC-18" << shipLines << QList<int>{4, 5, 7, 8, 9, 10};
    }
    void lines() {
        QFETCH(SampleInput, in);
        QFETCH(int, dpi);
        QFETCH(QString, line11);
        QFETCH(int, firstSample);
        QFETCH(QList<int>, hrPoints);
        const SampleMetrics m = sampleMetrics(dpi, dpi);
        const int L = m.L;
        const bool ship = isShipping(in);
        const int w = ship ? 13 : 12;

        // The text column, line by line, above the samples.
        std::map<int, SampleText> column;
        std::vector<SampleText> labels, bars, hr;
        // Sorts the texts by column and face. In the text column, those ending in " points:" are
        // sample labels and the rest page lines; elsewhere Arial means a human-readable line and
        // any other face a bar code. The order within each list is that of the layout, which lets
        // the loop below pair them by index.
        for (const SampleText& t : layoutSamplePage(in, dpi, dpi)) {
            if (t.x == 5 * m.C && t.text.endsWith(QLatin1String(" points:"))) {
                labels.push_back(t);
            } else if (t.x == 5 * m.C) {
                // Page lines must sit on exact multiples of L, one text to a line. Samples are
                // exempt, as their distance depends on the height of the bars.
                QCOMPARE(t.y % L, 0);
                QVERIFY2(!column.count(t.y / L), qPrintable(t.text));
                column[t.y / L] = t;
            } else if (t.family == kArial) {
                QVERIFY(t.x >= 15 * m.C); // centred under the bars
                hr.push_back(t);
            } else {
                QCOMPARE(t.x, 15 * m.C);
                bars.push_back(t);
            }
        }
        std::map<int, QString> texts = {{2, kHead[0]}, {4, kHead[1]}, {5, kHead[2]}, {6, kHead[3]},
                                        {8, kHead[4]}, {9, kHead[5]}, {10, kHead[6]}};
        if (!line11.isEmpty())
            texts[11] = line11;
        QFETCH(QString, heading);
        QFETCH(QString, checksum);
        QFETCH(QString, modeLine);
        texts[w + 3] = heading;
        texts[w + 4] = "Bar code data: " + in.data;
        texts[w + 5] = "Bar code data encoded: " + in.fontString;
        texts[w + 6] = "Font name: " + in.faceName;
        texts[w + 7] = checksum;
        texts[w + 8] = modeLine;
        // Both maps are sorted by line number, so numbered texts give two lists in the same order,
        // and a missing or extra line shows up as the first difference.
        QStringList got, want;
        for (const auto& [n, text] : texts)
            want << QStringLiteral("%1: %2").arg(n).arg(text);
        for (const auto& [n, t] : column) {
            got << QStringLiteral("%1: %2").arg(n).arg(t.text);
            const int points = n == 2 ? 24 : n == 4 ? 14 : 12;
            QCOMPARE(t.points, points);
            QCOMPARE(t.family, kArial);
        }
        QCOMPARE(got, want);

        // The bar codes beside their labels, and the human-readable lines
        // under the face's descent.
        QCOMPARE(int(labels.size()), 6);
        QCOMPARE(int(bars.size()), 6);
        QCOMPARE(int(hr.size()), int(hrPoints.size()));
        QCOMPARE(labels[0].y, firstSample * L);
        // The extent is in ems, so it is multiplied by the dots of one em at each sample's size.
        const FaceExtent face = fontExtent(in.faceName);
        for (int k = 0; k < 6; ++k) {
            const int P = 16 + 4 * k;
            QCOMPARE(labels[k].text, QString::number(P) + " points:");
            QCOMPARE(labels[k].points, 10);
            QCOMPARE(bars[k].y, labels[k].y);
            QCOMPARE(bars[k].points, P);
            QCOMPARE(bars[k].family, in.faceName);
            QCOMPARE(bars[k].text, in.barCode);
            if (!hrPoints.isEmpty()) {
                QCOMPARE(hr[k].text, in.humanReadableText);
                QCOMPARE(hr[k].points, hrPoints[k]);
                // Rounded up, so the line does not reach even a fraction of a dot into the descent
                // of the bar code face.
                QCOMPARE(hr[k].y,
                         bars[k].y + int(std::ceil((face.ascent + face.descent) * emDots(P, dpi))));
            }
        }
    }

    // Every mode, with and without "Human readable", every height, on A4 and
    // on Letter: no text on a bar, no sample on another, all on the page.
    void nothingOverlaps_data() {
        QTest::addColumn<SampleInput>("in");
        QTest::addColumn<int>("pageHeight");
        const struct {
            const char* name;
            QPageSize::PageSizeId id;
        } pages[] = {{"A4", QPageSize::A4}, {"Letter", QPageSize::Letter}};
        // Two pages, six modes, two settings and six heights make 144 rows.
        for (const auto& page : pages) {
            const int height = printableHeight(page.id);
            for (const QString mode : {"A", "B", "C", "AutoSense", "SCC-14", "SSCC-18"}) {
                for (const bool humanReadable : {true, false}) {
                    for (const QChar letter : QStringLiteral("ABCDEF")) {
                        SampleInput in;
                        // Of the six names, only the two shipping codes start with "S".
                        if (mode.startsWith(QLatin1String("S"))) {
                            in = shipping(mode == QLatin1String("SCC-14"), humanReadable);
                        } else {
                            in = subsetB();
                            in.humanReadable = humanReadable;
                            // Subset B with human-readable text gives "StrivaneABhr d", AutoSense
                            // "StrivaneC d". The closing "d" is a placeholder that withMode()
                            // replaces by the row's height letter.
                            in.faceName = QStringLiteral("Strivane%1%2 d")
                                              .arg(mode == "A" || mode == "B" ? "AB" : "C",
                                                   humanReadable && mode.size() == 1 ? "hr" : "");
                        }
                        in = withMode(in, mode.size() == 1 ? mode : QString(), false, letter);
                        // Names of one letter are subsets; the longer ones pass an empty mode,
                        // which keeps a shipping code and makes the others AutoSense.
                        QTest::addRow("%s, %s, %s, %c", page.name, qPrintable(mode),
                                      humanReadable ? "human readable" : "bars only",
                                      letter.toLatin1())
                            << in << height;
                    }
                }
            }
        }
    }
    void nothingOverlaps() {
        QFETCH(SampleInput, in);
        QFETCH(int, pageHeight);
        constexpr int dpi = 600;
        const auto page = layoutSamplePage(in, dpi, dpi, pageHeight);
        std::vector<QRectF> bars, texts;
        std::vector<QRectF> samples; // each sample's label, bars and lettering together
        for (const SampleText& t : page) {
            QRectF all;
            // Each box is filed as bars or text and also joined into one rectangle for the whole
            // entry. The union with a null rectangle is the other rectangle, so the first box
            // needs no special case.
            for (const InkBox& box : inkOf(t, dpi)) {
                (box.bars ? bars : texts).push_back(box.rect);
                all |= box.rect;
                QVERIFY2(box.rect.top() >= 0 && box.rect.bottom() <= pageHeight,
                         qPrintable(QStringLiteral("%1 at %2").arg(t.text).arg(box.rect.bottom())));
            }
            // A label opens a sample, and what follows in the bar code column is added to the last
            // one opened. This needs the layout to list each label before its bars and lettering;
            // page lines above the samples join none.
            if (t.text.endsWith(QLatin1String(" points:")))
                samples.push_back(all);
            else if (t.x >= 15 * sampleMetrics(dpi, dpi).C)
                samples.back() |= all;
        }
        QCOMPARE(int(bars.size()), 6);
        QCOMPARE(int(samples.size()), 6);
        // Every bar is held against every text, page lines and other samples' lettering included.
        // An empty text has no width and cannot intersect.
        for (const QRectF& bar : bars)
            for (const QRectF& text : texts)
                QVERIFY2(
                    !bar.intersects(text),
                    qPrintable(
                        QStringLiteral("text at %1 on bars at %2").arg(text.top()).arg(bar.top())));
        // Comparing neighbours is enough: if each sample ends above the start of the next, no two
        // of them can meet.
        for (size_t i = 1; i < samples.size(); ++i)
            QVERIFY2(samples[i - 1].bottom() < samples[i].top(), qPrintable(QString::number(i)));
    }

    // The page drawn through a real printer into a PDF, read back by poppler:
    // each text's cell top on its line, the columns half an inch and one and
    // a half inches into the printable area.
    void printedPdf_data() {
        QTest::addColumn<int>("dpi");
        QTest::newRow("600 dpi") << 600;
        QTest::newRow("1200 dpi") << 1200;
    }
    void printedPdf() {
        QFETCH(int, dpi);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("sample.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(dpi);
        // A title given beforehand that printSamplePage() has to remove; the pdfinfo check at the
        // end looks for it.
        printer.setDocName(QStringLiteral("left over"));
        const SampleInput in = shipping(true, true);
        printSamplePage(printer, in);
        // The resolution must have survived printing, or the measurements below would convert dots
        // to points at the wrong scale.
        QCOMPARE(printer.logicalDpiY(), dpi);

        const auto lines = pdfLines(pdf);
        const QRectF area = printer.pageRect(QPrinter::Point);
        // The line height in points: 120 × 72 / 600 = 14.4, and likewise 240 × 72 / 1200, so one
        // table of line numbers serves both rows.
        const double L = sampleMetrics(dpi, dpi).L * 72.0 / dpi;
        const struct {
            const char* start;
            int line;
        } expected[] = {
            {"Quenlar Fonts", 2},
            {"Telephone (541) 555-0142", 5},
            {"SCC-14 is a Shipping", 11},
            {"SCC-14 Bar Code", 16},
            {"Bar code data: 1234567890123", 17},
            {"Checksum value:  1  74,", 20},
            {"Bar Code 128, SCC-14", 21},
            {"16 points:", 23},
        };
        for (const auto& e : expected) {
            const PdfLine* l = findLine(lines, QString::fromLatin1(e.start));
            QVERIFY2(l, e.start);
            QVERIFY2(qAbs(l->xMin - (area.left() + 36)) < 0.5, e.start);
            QVERIFY2(qAbs(l->yMin - (area.top() + e.line * L)) < 1.5,
                     qPrintable(QStringLiteral("%1: %2").arg(e.start).arg(l->yMin)));
        }
        // Each bar code in the bar code column, beside its label, where the
        // layout for this page puts it.
        const auto page = layoutSamplePage(
            in, dpi, dpi, printer.pageRect(QPrinter::DevicePixel).toRect().height());
        // Converts a text's layout height to points on the page. It keeps the last match, so for
        // the human-readable text, which all six samples share, it answers for the 36 point one.
        // Without a match it gives -1, which no measured height comes near.
        const auto placed = [&](const QString& text) {
            double y = -1;
            for (const SampleText& t : page)
                if (t.text == text)
                    y = area.top() + t.y * 72.0 / dpi;
            return y;
        };
        const PdfWord* biggest = nullptr; // the 36 point bar code
        for (const char* label : {"16 points:", "28 points:", "36 points:"}) {
            const double y = findLine(lines, QString::fromLatin1(label))->yMin;
            QVERIFY2(qAbs(y - placed(QString::fromLatin1(label))) < 1.5, label);
            const PdfWord* found = nullptr;
            for (const PdfLine& l : lines) {
                // The font string stands on the page several times, in Arial too, so position has
                // to decide: level with the label and 108 points, an inch and a half, into the
                // area. The bar code must also come back from poppler as a single word.
                for (const PdfWord& word : l.words)
                    if (word.text == in.fontString && qAbs(word.yMin - y) < 2 &&
                        qAbs(word.xMin - (area.left() + 108)) < 0.5)
                        found = &word;
            }
            QVERIFY2(found, label);
            // The labels run from small to large and each must have found its word, so after the
            // loop this is the 36 point bar code.
            biggest = found;
        }
        // 24 points over 12: twice the height.
        const double big =
            findLine(lines, "Quenlar Fonts")->yMax - findLine(lines, "Quenlar")->yMin;
        // The heading is set at 12 points and serves as the measure for the other sizes.
        const PdfLine* small = findLine(lines, "SCC-14 Bar Code");
        QVERIFY(qAbs(big / (small->yMax - small->yMin) - 2) < 0.05);
        // The human-readable text of the 36 point sample: Arial 10, under the
        // bars, in the bar code column.
        const PdfLine* hr = nullptr;
        // Keeps the lowest match on the page, which belongs to the largest sample. The text is
        // searched without its leading blank.
        for (const PdfLine& l : lines) {
            if (l.text.contains(QStringLiteral("(01) 1 23 45678 90123 1")) &&
                (!hr || l.yMin > hr->yMin))
                hr = &l;
        }
        QVERIFY(hr);
        QVERIFY(qAbs(hr->yMin - placed(in.humanReadableText)) < 1.0);
        // Centred under the bars: its text starts with a blank, which poppler
        // does not count, and it starts right of the bars' quiet zone.
        const double blank = 10 * 0.278;
        // Ten modules of 66/2048 em each, which is about 11.6 points at size 36.
        const double quietZone = 10 * 66.0 / 2048 * 36;
        QVERIFY2(qAbs((hr->xMin - blank + hr->words.back().xMax) / 2 -
                      (biggest->xMin + biggest->xMax) / 2) < 1.0,
                 qPrintable(hr->text));
        QVERIFY(hr->xMin > biggest->xMin + quietZone);
        // Cell heights grow with the size, so 10 point text must be ten twelfths as high as the
        // heading.
        QVERIFY(qAbs((hr->yMax - hr->yMin) - (small->yMax - small->yMin) * 10 / 12) < 0.5);
        // The job has no title.
        const QString info = pdfTool("pdfinfo", pdf);
        QVERIFY2(!info.contains(QStringLiteral("left over")), qPrintable(info));
    }

    // Runs before every test and every data row, also for tests that use the layout alone.
    void init() {
        d.open();
    }

    // The Sample command as a user prints it, to a PDF on Letter paper (the
    // shorter page): rendered at 300 dpi, all six samples read back with
    // zbarimg, and no word of poppler's text layout crosses a bar. Bars are
    // the dark vertical runs taller than any letter on the page.
    void printedSamplesScan_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("humanReadable");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        QTest::newRow("SSCC-18 human readable, D") << "SSCC18" << true << "heightD"
                                                   << "01234567890123456"
                                                   << "00012345678901234560";
        QTest::newRow("subset B, F") << "SubsetB" << true << "heightF"
                                     << "Bar Code"
                                     << "Bar Code";
    }
    void printedSamplesScan() {
        QFETCH(QString, mode);
        QFETCH(bool, humanReadable);
        QFETCH(QString, height);
        QFETCH(QString, data);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        // Stands in for the user's choice of a printer; returning true accepts it. The callback
        // holds references to local variables, so the button has to be clicked before this
        // function ends.
        SamplePrintDialog::of(*d.form).choosePrinter = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::Letter));
            printer.setResolution(600);
            return true;
        };
        // Settings and data come before the Make, and the Make before the click: the Sample
        // command refuses to print until a bar code has been made.
        d.set(qPrintable(mode), true);
        d.set("humanReadableBox", humanReadable);
        d.set(qPrintable(height), true);
        d.setData(data);
        d.set("showChecksumBox", true); // its report must not be printed as bars
        d.make();
        QVERIFY(d.form->hasBarCode());
        d.click("sampleButton");
        QVERIFY(d.fake.errors.isEmpty());
        // With this variable set to a folder, the PDF is kept there under the row's name, for a
        // look by eye. QFile::copy() does not replace a file that is already there.
        if (qEnvironmentVariableIsSet("TAVIMO_KEEP_SAMPLES"))
            QFile::copy(pdf, QStringLiteral("%1/%2.pdf")
                                 .arg(qEnvironmentVariable("TAVIMO_KEEP_SAMPLES"),
                                      QTest::currentDataTag()));

        QProcess render;
        // With -singlefile the picture is named exactly page.png, without a page number. The 300
        // must agree with px below.
        render.start(poppler("pdftoppm"), {"-r", "300", "-gray", "-png", "-singlefile", pdf,
                                           dir.filePath(QStringLiteral("page"))});
        QVERIFY(render.waitForFinished(60000) && render.exitCode() == 0);
        const QString png = dir.filePath(QStringLiteral("page.png"));
        QImage image(png);
        QVERIFY(!image.isNull());
        // One byte per pixel, which is what indexing a scan line by x relies on below.
        image = image.convertToFormat(QImage::Format_Grayscale8);

        // zbar reports equal symbols of one picture once: one strip each,
        // from a sample's label down to the next one's.
        const double px = 300.0 / 72; // pixels per point
        const auto lines = pdfLines(pdf);
        QStringList strips;
        for (int k = 0; k < 6; ++k) {
            // For the last sample the next label would be "40 points:", which is not on the page,
            // so its strip runs to the bottom of the picture. Strips start two pixels above the
            // label to take in its whole cell.
            const PdfLine* label = findLine(lines, QStringLiteral("%1 points:").arg(16 + 4 * k));
            const PdfLine* next = findLine(lines, QStringLiteral("%1 points:").arg(20 + 4 * k));
            QVERIFY(label);
            const int top = int(label->yMin * px) - 2;
            const int bottom = next ? int(next->yMin * px) - 2 : image.height();
            strips << dir.filePath(QStringLiteral("strip%1.png").arg(k));
            QVERIFY(image.copy(0, top, image.width(), bottom - top).save(strips.back()));
        }
        QProcess scan;
        // The first -S switches all symbologies off and the second switches Code 128 back on, so
        // their order matters. --raw prints the data without the name of the symbology.
        scan.start(QStandardPaths::findExecutable(QStringLiteral("zbarimg")),
                   QStringList{"-q", "--raw", "--nodbus", "-Sdisable", "-Scode128.enable"} +
                       strips);
        QVERIFY(scan.waitForFinished(60000));
        QStringList read = QString::fromUtf8(scan.readAllStandardOutput())
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One line for each strip. For SSCC-18 it is the identifier 00, the 17 data digits and the
        // mod 10 digit 0, 20 digits in all.
        QCOMPARE(read.size(), 6);
        for (const QString& r : read)
            QCOMPARE(r, expected);

        // Bars: vertical dark runs taller than the page's tallest letters.
        const int tallest = int(26 * px);
        std::vector<QRect> bars;
        for (int x = 0; x < image.width(); ++x) {
            int run = 0;
            // Goes one step past the last row, which counts as light, so that a run reaching the
            // bottom edge is closed too. The bounds test comes first and keeps that step from
            // reading outside the picture.
            for (int y = 0; y <= image.height(); ++y) {
                const bool dark = y < image.height() && image.constScanLine(y)[x] < 128;
                if (dark) {
                    ++run;
                    continue;
                }
                if (run > tallest)
                    bars.push_back(QRect(x, y - run, 1, run));
                run = 0;
            }
        }
        QVERIFY(!bars.empty());
        int words = 0;
        const QString barCode = QString::fromStdU32String(d.form->madeBarCode()->fontString);
        for (const PdfLine& line : lines) {
            for (const PdfWord& word : line.words) {
                // The test is for a part of the font string, so a bar code that poppler splits
                // into pieces is still recognised. The limit on x keeps a word such as "Bar" at
                // the left of the page among those checked.
                if (barCode.contains(word.text) && word.xMin > 100)
                    continue; // a bar code's own text, in the bar code column
                ++words;
                // Turning the box into whole pixels rounds it outward; taking one pixel off each
                // side keeps a mere neighbour from counting as a hit.
                const QRect box = QRectF(QPointF(word.xMin * px, word.yMin * px),
                                         QPointF((word.xMax) * px, word.yMax * px))
                                      .toAlignedRect()
                                      .adjusted(1, 1, -1, -1);
                for (const QRect& bar : bars)
                    QVERIFY2(!bar.intersects(box), qPrintable(word.text));
            }
        }
        // Makes sure that the loop has compared a real number of words and did not pass over
        // nearly all of them.
        QVERIFY(words > 30);
    }
    // Long data on A4 and Letter: no bar code crosses the printable area's
    // right edge, every sample printed scans, and each one printed smaller
    // or left out says so.
    void longDataFitsThePage_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("pageSize");
        // Exactly 40 characters; the last row adds ten more and then the first ten again, 60 in
        // all.
        const QString b40 = QStringLiteral("ABCDEFGHIJ abcdefghij 0123456789 KLMNOPQ");
        const QString c90 = QStringLiteral("0123456789").repeated(9);
        for (const auto& [name, size] :
             {std::pair{"A4", QPageSize::A4}, std::pair{"Letter", QPageSize::Letter}}) {
            QTest::addRow("subset B, 40 characters, %s", name) << "SubsetB" << b40 << int(size);
            QTest::addRow("subset C, 90 digits, %s", name) << "SubsetC" << c90 << int(size);
            QTest::addRow("subset B, 60 characters, %s", name)
                << "SubsetB" << b40 + QStringLiteral("RSTUVWXYZ ") + b40.left(10) << int(size);
        }
    }
    void longDataFitsThePage() {
        QFETCH(QString, mode);
        QFETCH(QString, data);
        QFETCH(int, pageSize);
        QCOMPARE(data.size() >= 40, true);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        QRectF area;
        QRect printable;
        // The rectangles are read after page size and resolution are set, as both depend on them.
        // They stay empty until the click below runs this callback.
        SamplePrintDialog::of(*d.form).choosePrinter = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::PageSizeId(pageSize)));
            printer.setResolution(600);
            area = printer.pageRect(QPrinter::Point);
            printable = printer.pageRect(QPrinter::DevicePixel).toRect();
            return true;
        };
        d.set(qPrintable(mode), true);
        d.set("heightD", true);
        d.w<QComboBox>("widthBox")->setEditText(QStringLiteral("22"));
        d.setData(data);
        d.make();
        QVERIFY(d.form->hasBarCode());
        d.click("sampleButton");
        QVERIFY(d.fake.errors.isEmpty());
        if (qEnvironmentVariableIsSet("TAVIMO_KEEP_SAMPLES"))
            QFile::copy(pdf, QStringLiteral("%1/%2.pdf")
                                 .arg(qEnvironmentVariable("TAVIMO_KEEP_SAMPLES"),
                                      QTest::currentDataTag()));

        // The page as laid out for this printer: each bar code within the
        // printable width, each sample printed or replaced by a line that
        // says why; poppler finds those lines on the page.
        const auto layout = layoutSamplePage(sampleInput(d.form->snapshot()), 600, 600,
                                             printable.height(), printable.width());
        const QString face = d.form->BarCodeFontName();
        int printed = 0, smaller = 0, leftOut = 0;
        // Entries in the bar code's face are samples printed, the others are told by how their
        // text begins. Each bool adds 0 or 1 to its count.
        for (const SampleText& t : layout) {
            if (t.family == face) {
                ++printed;
                const double right = t.x + fontAdvance(face, t.text) * emDots(t.points, 600);
                QVERIFY2(right <= printable.width(),
                         qPrintable(QStringLiteral("%1 points: bars end at %2, the page at %3")
                                        .arg(t.points)
                                        .arg(right)
                                        .arg(printable.width())));
            }
            smaller += t.text.startsWith(QLatin1String("Printed at"));
            leftOut += t.text.startsWith(QLatin1String("Left out:"));
        }
        // A sample has either its bars or a "Left out:" line. A "Printed at" line comes along with
        // bars, so it is not part of this sum.
        QCOMPARE(printed + leftOut, 6);
        // Guards the rows themselves: data that fits at all six sizes would never reach the code
        // that shrinks or drops a sample.
        QVERIFY2(smaller + leftOut > 0, "the data is too short to test the page's width");
        QVERIFY(printed > 0);
        const auto lines = pdfLines(pdf);
        int notes = 0;
        for (const PdfLine& l : lines)
            notes += l.text.startsWith(QLatin1String("Printed at")) ||
                     l.text.startsWith(QLatin1String("Left out:"));
        // Ties the layout to the paper: as many notes must be read from the PDF as were laid out.
        QCOMPARE(notes, smaller + leftOut);

        // Every printed sample scans: one strip each, from a label to the next.
        QProcess render;
        render.start(poppler("pdftoppm"), {"-r", "300", "-gray", "-png", "-singlefile", pdf,
                                           dir.filePath(QStringLiteral("page"))});
        QVERIFY(render.waitForFinished(60000) && render.exitCode() == 0);
        QImage image(dir.filePath(QStringLiteral("page.png")));
        QVERIFY(!image.isNull());
        image = image.convertToFormat(QImage::Format_Grayscale8);
        const double px = 300.0 / 72;
        // No sample is drawn right of the printable area (the text lines
        // above them show the data as it is, however long).
        const int edge = int(std::ceil(area.right() * px)) + 1;
        const PdfLine* firstLabel = findLine(lines, QStringLiteral("16 points:"));
        QVERIFY(firstLabel);
        for (int y = int(firstLabel->yMin * px) - 2; y < image.height(); ++y)
            for (int x = edge; x < image.width(); ++x)
                QVERIFY2(image.constScanLine(y)[x] > 128,
                         qPrintable(QStringLiteral("ink at %1, %2").arg(x).arg(y)));
        QStringList strips;
        // A sample left out still has its label, so all six strips are cut; those without bars
        // simply give no line when scanned.
        for (int k = 0; k < 6; ++k) {
            const PdfLine* label = findLine(lines, QStringLiteral("%1 points:").arg(16 + 4 * k));
            const PdfLine* next = findLine(lines, QStringLiteral("%1 points:").arg(20 + 4 * k));
            QVERIFY(label);
            const int top = int(label->yMin * px) - 2;
            const int bottom = next ? int(next->yMin * px) - 2 : image.height();
            strips << dir.filePath(QStringLiteral("strip%1.png").arg(k));
            QVERIFY(image.copy(0, top, image.width(), bottom - top).save(strips.back()));
        }
        QProcess scan;
        scan.start(QStandardPaths::findExecutable(QStringLiteral("zbarimg")),
                   QStringList{"-q", "--raw", "--nodbus", "-Sdisable", "-Scode128.enable"} +
                       strips);
        QVERIFY(scan.waitForFinished(60000));
        const QStringList read = QString::fromUtf8(scan.readAllStandardOutput())
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Compared with the samples actually printed, not with six.
        QCOMPARE(read.size(), printed);
        for (const QString& r : read)
            QCOMPARE(r, data);
    }

    // The layout alone: a bar code too wide for the page at a size is set at
    // the largest size that fits, never below the smallest sample size, and
    // never twice at one size.
    void widthFitting() {
        SampleInput in = subsetB();
        const int dpi = 600;
        const int C = sampleMetrics(dpi, dpi).C;
        // A bar code 10 ems wide, its text 1 em.
        const auto extents = [](const QString&) { return FaceExtent{0.8, 0.2}; };
        const auto advance = [](const QString& family, const QString&) {
            return family == kArial ? 1.0 : 10.0;
        };
        // Room for 29 points: 10 ems at 29 points is 29 × 10 / 72 inches.
        const int pageWidth = 15 * C + int(std::ceil(29 * 10.0 / 72 * dpi));
        const auto page = layoutSamplePage(in, dpi, dpi, 0, pageWidth, extents, advance);
        QStringList got;
        for (const SampleText& t : page) {
            if (t.family == in.faceName)
                got << QStringLiteral("bars %1").arg(t.points);
            else if (t.text.startsWith(QLatin1String("Printed at")) ||
                     t.text.startsWith(QLatin1String("Left out")))
                got << t.text;
        }
        // 28 points need 2333 dots and fit. 32 points need 2667, so that sample drops to 29. The
        // 36 point sample would end at 29 as well, a size already on the page, and is left out.
        QCOMPARE(got, QStringList({"bars 16", "bars 20", "bars 24", "bars 28", "bars 29",
                                   "Printed at 29 points: at 32 points this bar code is wider "
                                   "than the page.",
                                   "Left out: at 36 points this bar code is wider than the page; "
                                   "the largest size that fits is printed above."}));
        // Too wide even at 16 points: every sample left out, with the reason.
        const auto narrow = layoutSamplePage(in, dpi, dpi, 0, 15 * C + dpi, extents, advance);
        int leftOut = 0;
        for (const SampleText& t : narrow) {
            QVERIFY(t.family != in.faceName);
            leftOut += t.text.startsWith(QLatin1String("Left out: at ")) &&
                       t.text.endsWith(QLatin1String("and below 16 points its bars are too thin "
                                                     "to scan."));
        }
        QCOMPARE(leftOut, 6);
    }

    void cleanup() {
        // Destroys the form after every run, and with it the mode, data and made bar code, before
        // init() opens the next one.
        d.form.reset();
    }

    // The Sample button with the printer chosen by the test.
    void sampleCommand() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        int asked = 0;
        // Counts its calls, to show when the command gets as far as asking for a printer.
        SamplePrintDialog::of(*d.form).choosePrinter = [&](QPrinter& printer) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setResolution(600);
            return true;
        };
        // Two calls for one form must give the same object; otherwise a callback set here would
        // not be the one the button uses.
        QCOMPARE(&SamplePrintDialog::of(*d.form), &SamplePrintDialog::of(*d.form));
        QCOMPARE(SamplePrintDialog::of(*d.form).objectName(), QStringLiteral("samplePrintDialog"));

        // Refused before a Make: no printer is asked for.
        d.click("sampleButton");
        QCOMPARE(d.preview()->toPlainText(),
                 QStringLiteral("Error: Click the \"Make\" button before printing a sample page"));
        QCOMPARE(d.fake.beeps, 1);
        QCOMPARE(asked, 0);
        QVERIFY(!QFile::exists(pdf));

        d.make();
        // The data is changed after the Make without a second one, so that the page has to draw on
        // both states.
        d.setData(QStringLiteral("Edited"));
        d.click("sampleButton");
        QCOMPARE(asked, 1);
        QVERIFY(d.fake.errors.isEmpty());
        QCOMPARE(d.focused(), d.w("dataEdit"));
        const auto lines = pdfLines(pdf);
        // The data as it is now, the bar codes as last made.
        QVERIFY(findLine(lines, "Bar code data: Edited"));
        QVERIFY(findLine(lines, "Bar code data encoded: |Bar" + codes({228}) + "Code<~"));
        QVERIFY(findLine(lines, "Font name: StrivaneABhr d"));
        QVERIFY(findLine(lines, "Checksum value:   28,   Checksum Character: <"));
#ifdef TAVIMO_HAVE_FONTS
        // The face can be found in the PDF only if it was registered, so this is checked just in
        // builds with the fonts.
        QVERIFY(pdfTool("pdffonts", pdf).contains(QStringLiteral("StrivaneABhr")));
#endif
    }

    void sampleCommandCancelledOrFailing() {
        QTemporaryDir dir;
        QString target;
        bool accept = false;
        // Both variables are captured by reference, so the two steps below steer the same callback
        // by changing them.
        SamplePrintDialog::of(*d.form).choosePrinter = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(target);
            return accept;
        };
        d.make();
        const int beeps = d.fake.beeps;
        // Cancelled: nothing, not even a message.
        target = dir.filePath(QStringLiteral("cancelled.pdf"));
        // The callback has already set the output file when it declines, so the missing file shows
        // that printing was not started.
        d.click("sampleButton");
        QVERIFY(!QFile::exists(target));
        QVERIFY(d.fake.errors.isEmpty());
        QCOMPARE(d.fake.beeps, beeps);
        QVERIFY(d.form->hasBarCode());
        // A printer that cannot start: the standard error box.
        accept = true;
        // The folder does not exist, so the output file cannot be opened and the print job fails
        // at its start. The bar code made before must outlast the failure.
        target = dir.filePath(QStringLiteral("no/such/folder/page.pdf"));
        d.click("sampleButton");
        QCOMPARE(d.fake.errors, QStringList{"The printer could not be started"});
        QVERIFY(d.form->hasBarCode());
    }
};

int main(int argc, char** argv) {
    // The application object has to exist before the test object and the form driver in it, as
    // Qt's widgets and fonts depend on it; being declared first, it is also destroyed last.
    TavimoApplication app(argc, argv);
    SamplePageTest test;
    // The number of failed tests becomes the exit code, 0 when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "samplepage_test.moc"
