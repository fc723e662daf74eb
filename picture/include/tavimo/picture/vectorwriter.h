// Vector bar codes: the geometry of the raster pictures drawn into PDF files
// (with Cairo), SVG and EPS files (written directly), or into any cairo_t (a
// label sheet's page). The bars are filled rectangles on the exact module
// grid; in a PDF the human-readable line is real text in an embedded subset of
// Liberation Sans, and the lettering of the "hr" faces real text in a subset of
// the face, so a PDF's text can be searched and copied. An SVG or EPS file
// draws the bars as one path and each glyph's outline once, placed where it
// recurs, with the text kept beside them (SVG <text>, the EPS font's named
// characters). Quiet zones are part of the page.
#pragma once

#include <tavimo/picture/barcodedrawing.h>
#include <tavimo/picture/exportchoices.h>
#include <tavimo/picture/exportrender.h>
#include <tavimo/units.h>

#include <optional>
#include <string>
#include <string_view>

typedef struct _cairo cairo_t;

namespace tavimo {

class ReplacementGroup;

// A drawing in points (1/72 inch).
using VectorLayout = BarCodeDrawing;

// The layout of a bar code in real units: the module (X dimension) and the
// bar height in points, and a bar-width reduction for ink spread taken off
// every bar (half on either side, the bar's centre kept). The page is the
// symbol with its quiet zones (10 modules either side), the bars from its
// top; under them the lettering of the "hr" face (input.lettering) or the
// human-readable line (input.humanReadableLine), in proportion to the module
// as in the pictures. A bar height of 0 takes the height letter's bars (D:
// 48 modules); input's Width and resolution are not used. Throws PictureError for a font string no
// face draws, a module or bar height that is not a positive size of at most a metre, or a reduction
// of a whole module or more, and for a page larger than 200 inches (what PDF readers take; the
// message names format, the file's).
VectorLayout vectorLayout(const ExportInput& input, double modulePt, double barHeightPt,
                          double barReductionPt = 0, ImageFormat format = ImageFormat::Pdf);

// The same for a bar code made in mode, with or without the human-readable
// option (as the window's "Human readable": lettering for subsets A, B and C,
// the line for SCC-14, SSCC-18 and GS1-128).
VectorLayout vectorLayout(const Encoding& made, Mode mode, bool humanReadable, double modulePt,
                          double barHeightPt, double barReductionPt = 0);

// The picture of the export choices as a vector page: the same drawing, each
// pixel 72/dpi points, so it has the picture's proportions and its size at
// the chosen resolution.
VectorLayout vectorLayout(const ExportLayout& picture);

// Draws the bar code with the top-left of its page at (xPt, yPt) of cr's user
// space (points on Cairo's PDF, SVG and PS surfaces): black bars and text. The
// page is not painted: put the bar code on white. cr's state is kept.
void drawBarCodeVector(cairo_t* cr, const VectorLayout& layout, double xPt, double yPt);

// What the file says about itself: its title (the data) and the sizes, put
// into the PDF's metadata, an SVG <desc> and the EPS's comments.
struct VectorFileInfo {
    std::string title; // UTF-8
};

// The file's bytes (format Pdf, Svg or Eps): one page of the layout's size, white, with the bar
// code. The same layout gives the same bytes: no dates, no run-dependent names.
std::string vectorFileBytes(const VectorLayout& layout, ImageFormat format,
                            const VectorFileInfo& info = {});

// Writes the file at path through a temporary file in the same folder, renamed
// over path when complete, so path never holds half a file. Throws
// PictureError naming the file and the reason. With a group, the complete file
// is handed to it and replaces path at the group's commit().
void writeVector(const VectorLayout& layout, const std::string& path, ImageFormat format,
                 const VectorFileInfo& info = {}, ReplacementGroup* group = nullptr);

// Saves the export of input (the window's choices) in format: a vector file of
// the picture's drawing, or the pixels of picture, its rendering.
void writeExport(const ExportInput& input, const Picture& picture, const std::string& path,
                 ImageFormat format);

// The sizes of a layout as the files state them: "page 44.62 x 15.84 mm,
// module 0.330 mm, quiet zone 3.30 mm, bar height 15.00 mm". The quiet zone
// is the white before the bars as drawn: 10 modules, and for a picture's
// layout the picture's margin too.
std::string vectorSizesText(const VectorLayout& layout);

} // namespace tavimo
