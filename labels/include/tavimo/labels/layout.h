// Where a label's bar code and text lines go: the bar code centred in the
// label's printable area (the label less a margin) with its text lines under
// it, its module (X dimension) the largest that fits the width with the quiet
// zones (10 modules each side), or the one asked for, a whole number of printer dots when the
// printer's resolution is known. Plain values: what to draw, not the drawing.
#pragma once

#include <tavimo/encoder.h>
#include <tavimo/labels/sheets.h>
#include <tavimo/picture/vectorwriter.h>

#include <string>
#include <vector>

namespace tavimo::labels {

// How the bar code (with its text lines) is turned on the label: clockwise
// degrees, or Auto: turned by 90 when that gives it a larger module (narrow
// labels).
enum class Rotation { None = 0, Quarter = 90, ThreeQuarters = 270, Auto = -1 };

struct LabelStyle {
    double margin = -1;                     // points; negative: the template's or 1.5 mm
    double module = 0;                      // points; 0: the largest that fits
    double minModule = 0.25 * kPointsPerMm; // the smallest module a fitted bar code may get
    double maxModule = 0;                   // the largest module a fitted bar code gets; 0: any
    int dpi = 0;                            // printer dots per inch; 0: any module
    double barHeight = 0;                   // points; 0: the room left, at most one inch
    double textSize = 8;                    // points, of the text lines
    bool bold = false;                      // the text lines in bold
    Rotation rotation = Rotation::None;
    int quietModules = 10;                  // white modules each side of the bars
    bool outlines = false;                  // draw the labels' outlines (test prints)
};

inline constexpr double kDefaultMargin = 1.5 * kPointsPerMm;
// The narrowest module a label takes (--module, --min-module): 0.05 mm, about
// 2 mil, below what printers and scanners resolve.
inline constexpr double kMinPrintableModule = 0.05 * kPointsPerMm;
inline constexpr std::size_t kMaxTextLines = 4;

// One line of text: centred on centreX, its baseline at baselineY, set in
// size points and shrunk when it is wider than maxWidth.
struct TextLine {
    std::string text; // UTF-8
    double centreX = 0;
    double baselineY = 0;
    double size = 0;
    double maxWidth = 0;
    bool bold = false;
};

// One label of a page: blank, or a bar code and its text lines.
struct LabelDrawing {
    LabelRect rect;
    bool blank = true;
    // The bar code as the vector writer draws it (its page: the symbol with
    // its quiet zones, the bars from the top), its page's top-left at x, y.
    VectorLayout barCode;
    double x = 0;
    double y = 0;
    std::vector<TextLine> lines;
    // Turned by 90 or 270 degrees clockwise: x, y and the lines are then in
    // the turned frame of area (the printable rectangle on the page), whose
    // top-left corner is at rect's: they are drawn through frameTransform().
    int rotation = 0;
    LabelRect area;

    // Moves the label's drawing by dx, dy.
    void move(double dx, double dy);
    // Moves the bar code and text (not the label's rectangle) by less than
    // half a dot so that the bar code's corner sits on the grid of dots of
    // size dot measured from the page's origin, its bottom-left corner in a
    // PDF (pageHeight above the top edge used here).
    void snapToDots(double dot, double pageHeight);
};

// The printable rectangle of a label at rect: the label less the margin, or
// for round, elliptic and CD labels the largest rectangle inside the shape
// less the margin (beside the hole of a CD).
LabelRect printableArea(const Product& product, const LabelStyle& style, const LabelRect& rect);

struct PageDrawing {
    double width = 0;
    double height = 0;
    LabelShape shape = LabelShape::Rectangle; // for the outlines
    double holeRadius = 0;
    std::vector<LabelDrawing> labels; // every position of the sheet, in reading order
    bool outlines = false;
};

// Whether a label was made, in the encoder's style: ok, or why not (a
// message ready to show).
struct LabelStatus {
    bool ok = true;
    std::string error;
    static LabelStatus failed(std::string why) { return {false, std::move(why)}; }
};

// The margin that applies to a product's labels.
double labelMargin(const Product& product, const LabelStyle& style);

// Checks what does not depend on a record: that the style's margin, module,
// bar height and text size with lineCount text lines leave room for a bar
// code on the product's labels. Throws LabelsError saying what to change.
void checkLabelRoom(const Product& product, const LabelStyle& style, std::size_t lineCount);

// Lays out one label. lines are the text lines to go under the bars (the
// human-readable line first when there is one). Fails when the bar code does
// not fit (the width it would need at the smallest module, or too little
// height).
LabelStatus layoutLabel(const Product& product, const LabelStyle& style, const LabelRect& rect,
                        const Encoding& encoding, const std::vector<std::string>& lines,
                        LabelDrawing& out);

} // namespace tavimo::labels
