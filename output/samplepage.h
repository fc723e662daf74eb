// The sample page: the bar code of the last Make at six sizes from 16 to 36
// points, with a short description of Code 128, the data, the font string,
// the face, the checksum and the mode. The page is first laid out as a list
// of texts in printer dots, then drawn. The text lines stand on a grid of
// lines; the samples below them are placed from the faces' real heights, so
// that no text runs into a bar and no sample into the next, on one page.
#pragma once

#include "snapshot.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QWidget;

namespace tavimo {

// Everything the page shows, taken from the main window when printing.
struct SampleInput {
    QString data;       // the data box, as it is now
    QString fontString; // the made bar code's font string box text (with its checksum report)
    QString barCode;    // the made bar code's font string alone: what the samples print
    Mode mode = Mode::SubsetB;
    bool uccEan = false;
    bool humanReadable = false;
    QString faceName; // the bar code face for the current options
    // The made bar code's checksum, check digit and line.
    QString checksumText;
    QString checksumChar;
    QString mod10Digit;
    QString humanReadableText;
};

// The page's input from a snapshot of the main window: its made bar code and
// the options now.
SampleInput sampleInput(const BarCodeSnapshot& snapshot);

// One text of the page with the top-left corner of its text cell at (x, y)
// in dots from the top-left corner of the printable area.
struct SampleText {
    QString text;
    QString family;
    int points = 0;
    int x = 0;
    int y = 0;
    bool operator==(const SampleText&) const = default;
};

// How far a face reaches above and below its baseline, in ems. The bar code
// faces' bars fill the ascent; the descent holds the lettering of the "hr"
// faces.
struct FaceExtent {
    double ascent = 0;
    double descent = 0;
};
using FaceExtents = std::function<FaceExtent(const QString& family)>;

// The extent of the face the font database gives for family.
FaceExtent fontExtent(const QString& family);

// The distances of the page, in dots.
struct SampleMetrics {
    int h = 0; // 12 points
    int L = 0; // the line pitch
    int C = 0; // a tenth of an inch
};
SampleMetrics sampleMetrics(int dpiX, int dpiY);

// How far a text advances in a face, in ems.
using TextAdvance = std::function<double(const QString& family, const QString& text)>;

// The advance of text in the face the font database gives for family.
double fontAdvance(const QString& family, const QString& text);

// The smallest size a sample is printed at: below it the bars grow too thin
// for many scanners.
inline constexpr int kSmallestSamplePoints = 16;

// The texts of the page in drawing order. pageHeight and pageWidth are the
// size of the printable area in dots (0: no limit). The gaps between the
// samples shrink to keep them on the page's height. A sample whose bar code
// would run past the page's right edge is printed at the largest whole size
// that fits, with a line under it that says so, or, when that size is below
// kSmallestSamplePoints or not above the sample before it, left out with a
// line that says why; no bar code is ever cut. The shipping codes' line
// stands centred under its bars.
std::vector<SampleText> layoutSamplePage(const SampleInput& in, int dpiX, int dpiY,
                                         int pageHeight = 0, int pageWidth = 0,
                                         const FaceExtents& extents = fontExtent,
                                         const TextAdvance& advance = fontAdvance);

// The size of an em of a font of so many points, in dots.
double emDots(int points, int dpiY);

// Draws each text in its face at its size in points of the painter's device.
void drawSamplePage(QPainter& painter, const std::vector<SampleText>& texts);

// Prints the page on printer as one document without a title, laid out at
// the printer's resolution. Throws UserError when the printer cannot start
// or fails while drawing; a job that has begun is then aborted.
void printSamplePage(QPrinter& printer, const SampleInput& in);

// The printer dialog of the main window: the printer the sample page goes to, kept
// with its settings for the run, and the dialog that chooses it. Made on first
// use as a child of the window.
class SamplePrintDialog : public QObject {
    Q_OBJECT

public:
    static SamplePrintDialog& of(QWidget& mainWindow);
    ~SamplePrintDialog() override;

    QPrinter& printer() { return *printer_; }
    // Lets the user choose the printer and its settings; false when the user
    // cancelled. The standard print dialog unless replaced (tests do).
    std::function<bool(QPrinter&)> choosePrinter;
    bool exec() { return choosePrinter(*printer_); }

private:
    explicit SamplePrintDialog(QWidget& mainWindow);
    std::unique_ptr<QPrinter> printer_;
};

} // namespace tavimo
