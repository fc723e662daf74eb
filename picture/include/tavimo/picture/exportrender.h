// The picture of a bar code for the export: its size and margins, and its
// drawing. Plain C++ without any GUI library: the export dialog and
// tavimo-encode make the same pixels from the same ExportInput.
//
// The bars are drawn from the Code 128 patterns and the faces' geometry
// (facegeometry.h, the table the faces are generated from), every module the
// same whole number of pixels, with hard edges. The lettering of the "hr"
// faces comes from the face files, the human-readable line from the program's
// own cut of Liberation Sans (the program's "Arial", embedded: no font search),
// both through FreeType and HarfBuzz, in black and white (hinted for the size:
// every picture is 1-bit) or, when asked, antialiased in greys.
#pragma once

#include <tavimo/picture/barcodedrawing.h>
#include <tavimo/picture/exportchoices.h>
#include <tavimo/picture/picture.h>

#include <memory>
#include <string>

namespace tavimo {

// The bar code font size in points: the Width value times the resolution's
// factor, halved (integer division) for height A.
int exportFontSize(int widthPoints, int dpi, bool heightA);

// Converts a point size to the em height in pixels at the export's logical
// 96 pixels per inch, rounded.
int exportPixels(int points);

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct ExportLayout {
    int width = 0; // the picture
    int height = 0;
    Point barCodeAt;       // top-left of the bar code's cell (its quiet zone included)
    Point humanReadableAt; // top-left of the human-readable line's cell
    bool hasHumanReadable = false;
    int fontPixels = 0;   // em of the bar code font at ExportFontSize
    int module = 0;       // pixels of one module: the font's module, rounded, at least 1
    int modules = 0;      // modules of the font string, quiet zones included
    int barHeight = 0;    // pixels of the bars
    int W = 0;            // width of the bar code: modules x module
    int H = 0;            // height of the bar code's cell: bars and the face's descent
    int hrFontPixels = 0; // em of the human-readable line's font
    int Hh = 0;           // height of the human-readable line's cell
    int gap = 0;          // between the bar code's cell and the line's cell
    int dpi = 0;          // the resolution the picture stands for
    // Everything above as the renderer draws it, in pixels: the bars as runs
    // of modules, the lettering and the line with their texts.
    BarCodeDrawing drawing;
};

// Limits of the picture: a side within what every writer takes, an area that
// keeps the working picture and the writers' copies within a few hundred
// megabytes, and a bar code font em the font engine draws.
inline constexpr int kMaxExportSide = 32000;
inline constexpr long long kMaxExportPixels = 100'000'000;
inline constexpr int kMaxExportFontPixels = 12000;

// Draws pictures; keeps the font files it has loaded for the next picture.
class ExportRenderer {
public:
    ExportRenderer();
    ~ExportRenderer();
    ExportRenderer(const ExportRenderer&) = delete;
    ExportRenderer& operator=(const ExportRenderer&) = delete;

    // The picture's size and the positions of its parts, resolved once from
    // the choices. Throws PictureError, before anything is drawn, when the
    // Width gives no font, the font string holds a character no face draws,
    // or the picture would pass a limit.
    ExportLayout layout(const ExportInput& input);
    // White, the bars in black, the lettering and the human-readable line in
    // black, or with input.greyText antialiased in two greys (85 and 170).
    Picture render(const ExportInput& input);
    // The same into picture, whose memory is used again.
    void render(const ExportInput& input, Picture& picture);
    // Draws a layout made by layout() into picture.
    void draw(const ExportLayout& layout, Picture& picture);

private:
    struct Fonts;
    class RasterSurface;
    std::unique_ptr<Fonts> fonts;
};

// With one renderer kept for the program's run.
ExportLayout layoutExport(const ExportInput& input);
Picture renderExport(const ExportInput& input);


} // namespace tavimo
