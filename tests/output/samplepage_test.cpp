// The sample page: its layout as data at several printer resolutions, the
// page printed to PDF and read back with poppler, and the Sample command.
#include "application.h"
#include "formdriver.h"
#include "samplepage.h"

#include <QComboBox>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#ifdef TAVIMO_HAVE_FONTS
#include "barcodefaces.h"
#endif

Q_DECLARE_METATYPE(tavimo::SampleInput)

using namespace tavimo;

namespace {

QString codes(std::initializer_list<int> list) {
    QString s;
    for (int c : list)
        s += QChar(c);
    return s;
}

const QString kArial = QStringLiteral("Arial");

// "Bar Code" in subset B, height D, as the window starts.
SampleInput subsetB() {
    SampleInput in;
    in.data = QStringLiteral("Bar Code");
    in.fontString = codes({124, 66, 97, 114, 228, 67, 111, 100, 101, 60, 126});
    in.previewText = in.fontString + QStringLiteral("  ");
    in.subsetB = true;
    in.humanReadable = true;
    in.faceName = QStringLiteral("StrivaneABhr d");
    in.checksumText = QStringLiteral("  28");
    in.checksumChar = QStringLiteral("<");
    return in;
}

// SCC-14 1234567890123; SSCC-18 01234567890123456.
SampleInput shipping(bool scc14, bool humanReadable) {
    SampleInput in;
    in.scc14 = scc14;
    in.sscc18 = !scc14;
    in.humanReadable = humanReadable;
    in.faceName = QStringLiteral("StrivaneC d");
    if (scc14) {
        in.data = QStringLiteral("1234567890123");
        in.fontString = codes({125, 206, 34, 45, 67, 89, 111, 194, 45, 64, 107, 126});
        in.checksumText = QStringLiteral("  74");
        in.checksumChar = QStringLiteral("k");
        in.mod10Digit = QStringLiteral("1");
        in.humanReadableText = QStringLiteral(" (01) 1 23 45678 90123 1");
    } else {
        in.data = QStringLiteral("01234567890123456");
        in.fontString = codes({125, 206, 33, 34, 56, 78, 100, 122, 34, 56, 78, 93, 200, 126});
        in.checksumText = QStringLiteral("  96");
        in.checksumChar = codes({200});
        in.mod10Digit = QStringLiteral("0");
        in.humanReadableText = QStringLiteral(" (00) 01234567890123456 0");
    }
    in.previewText = in.fontString + QStringLiteral("  ");
    if (humanReadable)
        in.previewText += QLatin1Char('\n') + in.humanReadableText;
    return in;
}

SampleInput withMode(SampleInput in, const QString& mode, bool ucc, QChar height) {
    in.subsetA = mode == QLatin1String("A");
    in.subsetB = mode == QLatin1String("B");
    in.subsetC = mode == QLatin1String("C");
    in.uccEan = ucc;
    in.fontE = height == u'E';
    in.fontF = height == u'F';
    return in;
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
    double xMin, yMin;
};
struct PdfLine {
    QString text;
    double xMin, yMin, yMax;
    std::vector<PdfWord> words;
};

QString poppler(const char* tool) {
    return QStringLiteral(TAVIMO_POPPLER_DIR "/") + QLatin1String(tool);
}

std::vector<PdfLine> pdfLines(const QString& pdf) {
    QProcess p;
    p.start(poppler("pdftotext"), {QStringLiteral("-bbox-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("pdftotext failed");
    QXmlStreamReader xml(p.readAllStandardOutput());
    std::vector<PdfLine> lines;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("line")) {
            lines.push_back({QString(),
                             a.value("xMin").toDouble(),
                             a.value("yMin").toDouble(),
                             a.value("yMax").toDouble(),
                             {}});
        } else if (xml.name() == QLatin1String("word") && !lines.empty()) {
            const double x = a.value("xMin").toDouble(), y = a.value("yMin").toDouble();
            const QString word = xml.readElementText();
            QString& text = lines.back().text;
            text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + word;
            lines.back().words.push_back({word, x, y});
        }
    }
    return lines;
}

const PdfLine* findLine(const std::vector<PdfLine>& lines, const QString& start) {
    for (const PdfLine& l : lines) {
        // poppler joins words with one blank.
        if (l.text.startsWith(start.simplified()))
            return &l;
    }
    return nullptr;
}

QString pdfTool(const char* tool, const QString& pdf) {
    QProcess p;
    p.start(poppler(tool), {pdf});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class SamplePageTest : public QObject {
    Q_OBJECT

    test::FormDriver d;

private slots:
    void initTestCase() {
#ifdef TAVIMO_HAVE_FONTS
        registerBarCodeFaces();
#endif
    }

    void metrics_data() {
        QTest::addColumn<int>("dpiX");
        QTest::addColumn<int>("dpiY");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("L");
        QTest::addColumn<int>("C");
        QTest::newRow("600") << 600 << 600 << 100 << 120 << 60;
        QTest::newRow("300") << 300 << 300 << 50 << 60 << 30;
        QTest::newRow("1200") << 1200 << 1200 << 200 << 240 << 120;
        QTest::newRow("203 rounds up") << 203 << 203 << 34 << 40 << 20;
        QTest::newRow("96") << 96 << 96 << 16 << 19 << 9;
        QTest::newRow("half rounds away") << 3 << 3 << 1 << 1 << 0;
        QTest::newRow("x and y differ") << 360 << 720 << 120 << 144 << 36;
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
        const int lines[] = {22, 25, 28, 32, 36, 41};
        for (int k = 0; k < 6; ++k) {
            const int P = 16 + 4 * k;
            expected.push_back({QString::number(P) + " points:", kArial, 10, T, lines[k] * L});
            expected.push_back({in.previewText, "StrivaneABhr d", P, B, lines[k] * L});
        }
        const auto page = layoutSamplePage(in, 600, 600);
        QCOMPARE(page.size(), expected.size());
        for (size_t i = 0; i < page.size(); ++i) {
            QCOMPARE(page[i].text, expected[i].text);
            QVERIFY2(page[i] == expected[i], qPrintable(page[i].text));
        }
    }

    void lines_data() {
        QTest::addColumn<SampleInput>("in");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("line11");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("checksum");
        QTest::addColumn<QString>("modeLine");
        QTest::addColumn<QList<int>>("samples");
        QTest::addColumn<QList<int>>("hrPoints"); // empty: no human-readable lines

        const QList<int> dLines = {22, 25, 28, 32, 36, 41};
        const QList<int> efLines = {22, 26, 30, 35, 40, 46};
        const QList<int> shipLines = {23, 25, 27, 30, 33, 37};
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
        QTest::newRow("SCC-14 human readable")
            << shipping(true, true) << 600
            << "SCC-14 is a Shipping Container Code and is used on cartons, cases, and pallets."
            << "SCC-14 Bar Code"
            << "Checksum value:  1  74,   Checksum Character: k"
            << "Bar Code 128, SCC-14" << shipLines << QList<int>{4, 5, 7, 8, 9, 10};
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
        QFETCH(QList<int>, samples);
        QFETCH(QList<int>, hrPoints);
        const SampleMetrics m = sampleMetrics(dpi, dpi);
        const int L = m.L;
        const bool ship = in.scc14 || in.sscc18;
        const int w = ship ? 13 : 12;

        // The text column, line by line.
        std::map<int, SampleText> column;
        std::vector<SampleText> bars, hr;
        for (const SampleText& t : layoutSamplePage(in, dpi, dpi)) {
            if (t.x == 5 * m.C) {
                QCOMPARE(t.y % L, 0);
                QVERIFY2(!column.count(t.y / L), qPrintable(t.text));
                column[t.y / L] = t;
            } else {
                QCOMPARE(t.x, 15 * m.C);
                (t.family == kArial ? hr : bars).push_back(t);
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
        for (int k = 0; k < 6; ++k)
            texts[samples[k]] = QString::number(16 + 4 * k) + " points:";
        QStringList got, want;
        for (const auto& [n, text] : texts)
            want << QStringLiteral("%1: %2").arg(n).arg(text);
        for (const auto& [n, t] : column) {
            got << QStringLiteral("%1: %2").arg(n).arg(t.text);
            const int points = n == 2 ? 24 : n == 4 ? 14 : n >= w + 10 ? 10 : 12;
            QCOMPARE(t.points, points);
            QCOMPARE(t.family, kArial);
        }
        QCOMPARE(got, want);

        // The bar codes beside their labels, and the human-readable lines.
        QCOMPARE(int(bars.size()), 6);
        QCOMPARE(int(hr.size()), int(hrPoints.size()));
        const int offsets[] = {L, L + L / 5, L + L / 3, L + L / 2, L + 3 * L / 4, 2 * L};
        for (int k = 0; k < 6; ++k) {
            QCOMPARE(bars[k].y, samples[k] * L);
            QCOMPARE(bars[k].points, 16 + 4 * k);
            QCOMPARE(bars[k].family, in.faceName);
            QCOMPARE(bars[k].text, ship ? in.fontString : in.previewText);
            if (!hrPoints.isEmpty()) {
                QCOMPARE(hr[k].text, in.humanReadableText);
                QCOMPARE(hr[k].points, hrPoints[k]);
                QCOMPARE(hr[k].y, samples[k] * L + offsets[k]);
            }
        }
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
        printer.setDocName(QStringLiteral("left over"));
        const SampleInput in = shipping(true, true);
        printSamplePage(printer, in);
        QCOMPARE(printer.logicalDpiY(), dpi);

        const auto lines = pdfLines(pdf);
        const QRectF area = printer.pageRect(QPrinter::Point);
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
            {"24 points:", 27},
            {"36 points:", 37},
        };
        for (const auto& e : expected) {
            const PdfLine* l = findLine(lines, QString::fromLatin1(e.start));
            QVERIFY2(l, e.start);
            QVERIFY2(qAbs(l->xMin - (area.left() + 36)) < 0.5, e.start);
            QVERIFY2(qAbs(l->yMin - (area.top() + e.line * L)) < 1.5,
                     qPrintable(QStringLiteral("%1: %2").arg(e.start).arg(l->yMin)));
        }
        // Each bar code in the bar code column, beside its label.
        for (const char* label : {"16 points:", "28 points:", "36 points:"}) {
            const double y = findLine(lines, QString::fromLatin1(label))->yMin;
            bool found = false;
            for (const PdfLine& l : lines) {
                for (const PdfWord& word : l.words)
                    found = found || (word.text == in.fontString && qAbs(word.yMin - y) < 2 &&
                                      qAbs(word.xMin - (area.left() + 108)) < 0.5);
            }
            QVERIFY2(found, label);
        }
        // 24 points over 12: twice the height.
        const double big =
            findLine(lines, "Quenlar Fonts")->yMax - findLine(lines, "Quenlar")->yMin;
        const PdfLine* small = findLine(lines, "SCC-14 Bar Code");
        QVERIFY(qAbs(big / (small->yMax - small->yMin) - 2) < 0.05);
        // The human-readable text of the 36 point sample: Arial 10, 2 L below
        // the bar code's line, in the bar code column.
        const PdfLine* hr = nullptr;
        for (const PdfLine& l : lines) {
            if (l.text.contains(QStringLiteral("(01) 1 23 45678 90123 1")) &&
                (!hr || l.yMin > hr->yMin))
                hr = &l;
        }
        QVERIFY(hr);
        QVERIFY(qAbs(hr->yMin - (area.top() + 37 * L + 2 * L)) < 1.0);
        // Its text starts with a blank, which poppler does not count.
        const double blank = 10 * 0.278;
        QVERIFY2(qAbs(hr->xMin - (area.left() + 108 + blank)) < 0.5, qPrintable(hr->text));
        QVERIFY(qAbs((hr->yMax - hr->yMin) - (small->yMax - small->yMin) * 10 / 12) < 0.5);
        // The job has no title.
        const QString info = pdfTool("pdfinfo", pdf);
        QVERIFY2(!info.contains(QStringLiteral("left over")), qPrintable(info));
    }

    void init() {
        d.open();
    }
    void cleanup() {
        d.form.reset();
    }

    // The Sample button with the printer chosen by the test.
    void sampleCommand() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        int asked = 0;
        SamplePrintDialog::of(*d.form).choosePrinter = [&](QPrinter& printer) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setResolution(600);
            return true;
        };
        QCOMPARE(&SamplePrintDialog::of(*d.form), &SamplePrintDialog::of(*d.form));
        QCOMPARE(SamplePrintDialog::of(*d.form).objectName(), QStringLiteral("PrintDialog1"));

        // Refused before a Make: no printer is asked for.
        d.click("PrintBarCodeClick");
        QCOMPARE(d.preview()->toPlainText(),
                 QStringLiteral("Error: Click the \"Make\" button before printing a sample page"));
        QCOMPARE(d.fake.beeps, 1);
        QCOMPARE(asked, 0);
        QVERIFY(!QFile::exists(pdf));

        d.make();
        d.setData(QStringLiteral("Edited"));
        d.click("PrintBarCodeClick");
        QCOMPARE(asked, 1);
        QVERIFY(d.fake.errors.isEmpty());
        QCOMPARE(d.focused(), d.w("BarTextInput"));
        const auto lines = pdfLines(pdf);
        // The data as it is now, the bar codes as last made.
        QVERIFY(findLine(lines, "Bar code data: Edited"));
        QVERIFY(findLine(lines, "Bar code data encoded: |Bar" + codes({228}) + "Code<~"));
        QVERIFY(findLine(lines, "Font name: StrivaneABhr d"));
        QVERIFY(findLine(lines, "Checksum value:   28,   Checksum Character: <"));
#ifdef TAVIMO_HAVE_FONTS
        QVERIFY(pdfTool("pdffonts", pdf).contains(QStringLiteral("StrivaneABhr")));
#endif
    }

    void sampleCommandCancelledOrFailing() {
        QTemporaryDir dir;
        QString target;
        bool accept = false;
        SamplePrintDialog::of(*d.form).choosePrinter = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(target);
            return accept;
        };
        d.make();
        const int beeps = d.fake.beeps;
        // Cancelled: nothing, not even a message.
        target = dir.filePath(QStringLiteral("cancelled.pdf"));
        d.click("PrintBarCodeClick");
        QVERIFY(!QFile::exists(target));
        QVERIFY(d.fake.errors.isEmpty());
        QCOMPARE(d.fake.beeps, beeps);
        QVERIFY(d.form->barCodeMade);
        // A printer that cannot start: the standard error box.
        accept = true;
        target = dir.filePath(QStringLiteral("no/such/folder/page.pdf"));
        d.click("PrintBarCodeClick");
        QCOMPARE(d.fake.errors, QStringList{"The printer could not be started"});
        QVERIFY(d.form->barCodeMade);
    }
};

int main(int argc, char** argv) {
    TavimoApplication app(argc, argv);
    SamplePageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "samplepage_test.moc"
