// The picture of a bar code for the export: its size, margins and drawing,
// and the file name and format rules of the save dialog. Free of dialogs, so
// that the export dialog and the tests share one implementation.
#pragma once

#include "imagewriters.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

namespace tavimo {

enum class ExportResolution { R300, R600, R900, R1200 };

// Scale factor and margins in pixels of one resolution.
struct ExportMargins {
    int dpi;
    int factor;     // Width box points times factor = bar code font points
    int left;       // c: left margin; the right margin is E - c
    int extraWidth; // E: added to the text's advance width
    int top;        // b: top margin (height A: b / 2)
    int bottom;     // a: bottom allowance
    int extraDepth; // added below for height A with the human-readable line
};

const ExportMargins& exportMargins(ExportResolution r);

// The bar code font size in points: the Width value times the resolution's
// factor, halved (integer division) for height A.
int exportFontSize(int widthPoints, ExportResolution r, bool heightA);

// Converts a point size to the em height in pixels at the export's logical
// 96 pixels per inch, rounded.
int exportPixels(int points);

struct ExportInput {
    QString fontString;  // the text of BarTextOut
    QString faceName;    // the bar code face
    int widthPoints = 0; // the Width box value
    ExportResolution resolution = ExportResolution::R600;
    bool heightA = false;       // height option A
    bool humanReadable = false; // SCC-14 or SSCC-18 with "Human readable" on
    QString humanReadableText;
};

struct ExportLayout {
    QSize size;             // the picture
    QPoint barCodeAt;       // top-left of the font string's text cell
    QPoint humanReadableAt; // top-left of the human-readable line's text cell
    bool hasHumanReadable = false;
    int fontPixels = 0;   // em of the bar code font
    int hrFontPixels = 0; // em of the "Arial" font of the human-readable line
    int W = 0;            // advance width of the font string
    int H = 0;            // text cell height of the bar code font
    int Hh = 0;           // text cell height of the human-readable font
};

// Limits of the picture. A side stays under the 32767 pixels that QPainter's
// raster engine can address; the area keeps the working image (4 bytes a
// pixel) and the writers' copies within a few hundred megabytes; and the font
// em stays well below 16384 pixels, where the font engine's ascent overflows.
inline constexpr int kMaxExportSide = 32000;
inline constexpr qint64 kMaxExportPixels = 100'000'000;
inline constexpr int kMaxExportFontPixels = 12000;

// Measures the texts and computes the picture's size and the text positions.
// Throws UserError, before anything is drawn, when the Width gives no font or
// the picture would pass one of the limits above.
ExportLayout layoutExport(const ExportInput& input);

// Renders the picture: white, the font string in black on its white text cell,
// and the human-readable line under it when asked for.
QImage renderExport(const ExportInput& input);

// The save dialog's filter as written in the program's resources, and in the
// form Qt's file dialog takes ("Windows BMP file (*.bmp);;...").
inline constexpr const char* kExportFilter =
    "Windows BMP file|*.bmp|Windows GIF file|*.gif|Windows JPG file|*.jpg|Windows PNG file|*.png";
QString exportQtFilter();
// Converts a "name|pattern|name|pattern" filter to Qt's form.
QString toQtFilter(const QString& pipeFilter);

inline constexpr int kExportInitialFilterIndex = 2; // GIF
inline constexpr const char* kExportDefaultSuffix = "gif";

// The 1-based filter index of a Qt filter entry of exportQtFilter(), 0 when
// it is none of them.
int exportFilterIndex(const QString& qtFilterEntry);

// The chosen file name with the extension of the selected filter: the part of
// the file name from its last dot on is replaced, or the extension appended.
// Filter 1 ".bmp", 2 ".gif", 3 ".jpg", any other ".png".
QString exportFileName(const QString& chosen, int filterIndex);

ImageFormat formatForFilter(int filterIndex);

} // namespace tavimo
