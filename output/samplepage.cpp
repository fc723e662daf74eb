#include "samplepage.h"

#include "usererror.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tavimo {

namespace {

// a × b / c rounded to the nearest whole number, halves away from zero.
int mulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(static_cast<long long>(c)) / 2;
    const long long rounded = (product < 0) == (c < 0)
                                  ? (std::llabs(product) + half) / std::llabs(c)
                                  : -((std::llabs(product) + half) / std::llabs(c));
    return static_cast<int>(rounded);
}

const QString kArial = QStringLiteral("Arial");

const QString kPublisher[] = {
    QStringLiteral("Quenlar Fonts"),
    QStringLiteral("41 Larkspur Row, Fenwick, OR 97000"),
    QStringLiteral("Telephone (541) 555-0142   Fax (541) 555-0143"),
    QStringLiteral("https://www.quenlar.example   https://tavimo.quenlar.example"),
};

QString subsetText(Mode mode) {
    switch (mode) {
    case Mode::SubsetA:
        return QStringLiteral("Subset A");
    case Mode::SubsetB:
        return QStringLiteral("Subset B");
    case Mode::SubsetC:
        return QStringLiteral("Subset C");
    default:
        return QString();
    }
}

bool shippingCode(Mode mode) {
    return mode == Mode::SCC14 || mode == Mode::SSCC18;
}

QString heading(const SampleInput& in) {
    if (in.mode == Mode::SCC14)
        return QStringLiteral("SCC-14 Bar Code");
    if (in.mode == Mode::SSCC18)
        return QStringLiteral("SSCC-18 Bar Code");
    const QString subset = subsetText(in.mode);
    QString text = subset.isEmpty() ? QString() : QStringLiteral("Bar Code 128, ") + subset;
    if (in.uccEan)
        text += QStringLiteral(", UCC/EAN");
    return text;
}

QString checksumLine(const SampleInput& in) {
    QString line = QStringLiteral("Checksum value: ");
    if (shippingCode(in.mode))
        line += QLatin1Char(' ') + in.mod10Digit;
    return line + in.checksumText + QStringLiteral(",   Checksum Character: ") + in.checksumChar;
}

QString modeLine(const SampleInput& in) {
    QString line = QStringLiteral("Bar Code 128, ");
    if (in.mode == Mode::SCC14)
        line += QStringLiteral("SCC-14");
    else if (in.mode == Mode::SSCC18)
        line += QStringLiteral("SSCC-18");
    else
        line += subsetText(in.mode);
    if (in.uccEan && !shippingCode(in.mode))
        line += QStringLiteral(" UCC/EAN");
    return line;
}

} // namespace

SampleInput sampleInput(const BarCodeSnapshot& snapshot) {
    SampleInput in;
    in.data = snapshot.data;
    in.humanReadable = snapshot.humanReadable;
    in.faceName = snapshot.faceName;
    in.mode = snapshot.options.mode;
    in.uccEan = snapshot.options.uccEan;
    if (!snapshot.made)
        return in;
    const MadeBarCode& made = *snapshot.made;
    in.fontString = qs(made.boxText());
    in.barCode = qs(made.fontString);
    in.mode = made.options.mode;
    in.uccEan = made.options.uccEan;
    in.checksumText = qs(made.checksumText);
    in.checksumChar = qs(made.checksumChar);
    in.mod10Digit = qs(made.mod10Digit);
    in.humanReadableText = qs(made.humanReadableText);
    return in;
}

FaceExtent fontExtent(const QString& family) {
    // Measured at a large size so that the rounding to whole pixels is lost.
    constexpr int kPixels = 2048;
    QFont font(family);
    font.setPixelSize(kPixels);
    const QFontMetricsF metrics(font);
    return {metrics.ascent() / kPixels, metrics.descent() / kPixels};
}

double fontAdvance(const QString& family, const QString& text) {
    constexpr int kPixels = 2048;
    QFont font(family);
    font.setPixelSize(kPixels);
    return QFontMetricsF(font).horizontalAdvance(text) / kPixels;
}

double emDots(int points, int dpiY) {
    return points * std::abs(dpiY) / 72.0;
}

SampleMetrics sampleMetrics(int dpiX, int dpiY) {
    SampleMetrics m;
    m.h = std::abs(mulDiv(12, dpiY, 72));
    m.L = m.h * 12 / 10; // 1.2 h, truncated
    m.C = std::abs(dpiX / 10);
    return m;
}

std::vector<SampleText> layoutSamplePage(const SampleInput& in, int dpiX, int dpiY, int pageHeight,
                                         int pageWidth, const FaceExtents& extents,
                                         const TextAdvance& advance) {
    const SampleMetrics m = sampleMetrics(dpiX, dpiY);
    const int L = m.L;
    const int textX = 5 * m.C;
    const int barX = 15 * m.C;
    const bool shipping = shippingCode(in.mode);
    const int w = shipping ? 13 : 12;

    std::vector<SampleText> page;
    auto line = [&](int n, const QString& text, int points) {
        page.push_back({text, kArial, points, textX, n * L});
    };
    line(2, kPublisher[0], 24);
    line(4, kPublisher[1], 14);
    line(5, kPublisher[2], 12);
    line(6, kPublisher[3], 12);
    line(8,
         QStringLiteral("Bar code 128 is a high density alpha-numeric bar code. It can encode any "
                        "ASCII character, and "),
         12);
    line(9,
         QStringLiteral("includes a high density numeric subset. SCC-14 and SSCC-18 shipping codes "
                        "are part of 128."),
         12);
    line(10,
         QStringLiteral("All Code 128 bar codes must have a checksum, calculated based on the data "
                        "in that bar code."),
         12);
    if (in.mode == Mode::SCC14)
        line(11,
             QStringLiteral("SCC-14 is a Shipping Container Code and is used on cartons, cases, "
                            "and pallets."),
             12);
    else if (in.mode == Mode::SSCC18)
        line(11,
             QStringLiteral("SSCC-18 is a Serial Shipping Container Code and is used on cartons, "
                            "cases, and pallets."),
             12);
    line(w + 3, heading(in), 12);
    line(w + 4, QStringLiteral("Bar code data: ") + in.data, 12);
    line(w + 5, QStringLiteral("Bar code data encoded: ") + in.fontString, 12);
    line(w + 6, QStringLiteral("Font name: ") + in.faceName, 12);
    line(w + 7, checksumLine(in), 12);
    line(w + 8, modeLine(in), 12);

    // The samples. Each one's label stands on the line of the sample's top;
    // its bar code beside it, set from that top; below the bars the face's
    // own lettering (the "hr" faces) or, for the shipping codes, their
    // human-readable line in Arial, centred under the bars. A sample printed
    // smaller than its size, to fit the page's width, has a line under it
    // that says so; a sample left out has that line in place of its bars.
    // Each sample reaches as deep as all that does, and the next one starts
    // a gap further down.
    struct Sample {
        int points;        // the size it stands for
        int printedPoints; // the size its bars are printed at; 0: left out
        int height;        // dots from the sample's top to its lowest text
        int hrDrop;        // dots from the top to the shipping codes' Arial line
        int hrPoints;
        int hrX;
        QString note; // why it is smaller, or left out
        int noteDrop; // dots from the top to the note
    };
    const FaceExtent bars = extents(in.faceName);
    const FaceExtent arial = extents(kArial);
    const auto arialHeight = [&](int points) {
        return int(std::ceil((arial.ascent + arial.descent) * emDots(points, dpiY)));
    };
    const int labelHeight = arialHeight(10);
    const bool hrLine = shipping && in.humanReadable;
    // Widths in dots: the bar code's advance, its quiet zones included.
    const double barEms = in.barCode.isEmpty() ? 0 : advance(in.faceName, in.barCode);
    const double hrEms = hrLine ? advance(kArial, in.humanReadableText) : 0;
    const auto wide = [&](double ems, int points) { return ems * emDots(points, dpiX); };
    const auto fits = [&](int points) {
        return pageWidth <= 0 || std::ceil(wide(barEms, points)) <= pageWidth - barX;
    };
    const auto largestFitting = [&](int points) {
        int p = points;
        while (p > 0 && !fits(p))
            --p;
        return p;
    };
    Sample samples[6];
    int total = 0;
    int printedBefore = 0;
    for (int k = 0; k < 6; ++k) {
        Sample& s = samples[k];
        s.points = 16 + 4 * k;
        s.printedPoints = largestFitting(s.points);
        if (s.printedPoints < s.points &&
            (s.printedPoints < kSmallestSamplePoints || s.printedPoints <= printedBefore)) {
            s.note = s.printedPoints < kSmallestSamplePoints
                         ? QStringLiteral("Left out: at %1 points this bar code is wider than "
                                          "the page, and below %2 points its bars are too thin "
                                          "to scan.")
                               .arg(s.points)
                               .arg(kSmallestSamplePoints)
                         : QStringLiteral("Left out: at %1 points this bar code is wider than "
                                          "the page; the largest size that fits is printed "
                                          "above.")
                               .arg(s.points);
            s.printedPoints = 0;
            s.height = labelHeight;
            total += s.height;
            continue;
        }
        printedBefore = s.printedPoints;
        const double em = emDots(s.printedPoints, dpiY);
        s.hrPoints = s.printedPoints * 7 / 24;
        s.hrDrop = int(std::ceil((bars.ascent + bars.descent) * em));
        s.height = s.hrDrop;
        if (hrLine) {
            s.height += arialHeight(s.hrPoints);
            s.hrX = barX +
                    std::max(0, int((wide(barEms, s.printedPoints) - wide(hrEms, s.hrPoints)) / 2));
        }
        if (s.printedPoints < s.points) {
            s.note = QStringLiteral("Printed at %1 points: at %2 points this bar code is wider "
                                    "than the page.")
                         .arg(s.printedPoints)
                         .arg(s.points);
            s.noteDrop = s.height;
            s.height += labelHeight;
        }
        s.height = std::max(s.height, labelHeight);
        total += s.height;
    }
    // Half a line between samples, and the first one two lines under the
    // mode line. Where the page is too short for that, the gaps shrink to a
    // tenth of a line, then the samples move up by as much as a line.
    int gap = L / 2;
    int top = (w + 10) * L;
    if (pageHeight > 0 && top + total + 5 * gap > pageHeight) {
        const int minGap = std::max(1, L / 10);
        gap = std::max(minGap, (pageHeight - top - total) / 5);
        top = std::max((w + 9) * L, std::min(top, pageHeight - total - 5 * gap));
    }
    int y = top;
    for (const Sample& s : samples) {
        page.push_back({QStringLiteral("%1 points:").arg(s.points), kArial, 10, textX, y});
        if (s.printedPoints == 0) {
            page.push_back({s.note, kArial, 10, barX, y});
        } else {
            page.push_back({in.barCode, in.faceName, s.printedPoints, barX, y});
            if (hrLine)
                page.push_back({in.humanReadableText, kArial, s.hrPoints, s.hrX, y + s.hrDrop});
            if (!s.note.isEmpty())
                page.push_back({s.note, kArial, 10, barX, y + s.noteDrop});
        }
        y += s.height + gap;
    }
    return page;
}

void drawSamplePage(QPainter& painter, const std::vector<SampleText>& texts) {
    for (const SampleText& t : texts) {
        QFont font(t.family);
        font.setPointSize(t.points > 0 ? t.points : 1);
        painter.setFont(font);
        if (t.text.isEmpty())
            continue;
        // The text cell's top is the baseline less the ascent on this device.
        const QFontMetrics metrics(painter.font(), painter.device());
        painter.drawText(QPoint(t.x, t.y + metrics.ascent()), t.text);
    }
}

void printSamplePage(QPrinter& printer, const SampleInput& in) {
    printer.setDocName(QString());
    const QRect printable = printer.pageRect(QPrinter::DevicePixel).toRect();
    const std::vector<SampleText> page = layoutSamplePage(
        in, printer.logicalDpiX(), printer.logicalDpiY(), printable.height(), printable.width());
    QPainter painter;
    if (!painter.begin(&printer))
        throw UserError(QStringLiteral("The printer could not be started"));
    try {
        drawSamplePage(painter, page);
        if (printer.printerState() == QPrinter::Error)
            throw UserError(QStringLiteral("The printer failed while printing the sample page"));
    } catch (...) {
        printer.abort();
        painter.end();
        throw;
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw UserError(QStringLiteral("The printer could not finish the sample page"));
}

SamplePrintDialog::SamplePrintDialog(QWidget& mainWindow)
    : QObject(&mainWindow), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("samplePrintDialog"));
    choosePrinter = [window = &mainWindow](QPrinter& printer) {
        QPrintDialog dialog(&printer, window);
        return dialog.exec() == QDialog::Accepted;
    };
}

SamplePrintDialog::~SamplePrintDialog() = default;

SamplePrintDialog& SamplePrintDialog::of(QWidget& mainWindow) {
    auto* found = mainWindow.findChild<SamplePrintDialog*>(QString(), Qt::FindDirectChildrenOnly);
    return found ? *found : *new SamplePrintDialog(mainWindow);
}

} // namespace tavimo
