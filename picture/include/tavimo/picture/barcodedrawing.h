// What a bar code picture is made of, resolved once from the export choices or
// from sizes in real units: the page, the bars as runs of modules, the
// lettering of the "hr" faces and the human-readable line, in the unit of the
// surface that draws it (pixels for a raster picture, points for a vector
// file). One geometry, several kinds of surface.
#pragma once

#include <tavimo/encoder.h>
#include <tavimo/picture/exportchoices.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavimo {

// One bar: its first module from the symbol's left edge (the quiet zone
// included) and its width in modules. Adjacent black modules are one run.
struct BarRun {
    int start = 0;
    int modules = 0;
    bool operator==(const BarRun&) const = default;
};

// One lettered glyph of an "hr" face: the symbol (and font string character)
// under which it stands, its left edge in modules and the text it shows ("A", "07").
struct LetteredGlyph {
    std::size_t index = 0;
    int module = 0;
    std::u32string text;
};

// The modules of a bar code's symbols drawn by the faces of family.
struct SymbolModules {
    int modules = 0;                     // quiet zones included
    std::vector<BarRun> bars;            // left to right
    std::vector<int> glyphStart;         // left edge, in modules, of each character's glyph
    std::vector<LetteredGlyph> lettered; // the data glyphs with lettering in an "hr" face
};

// The modules of symbol values, start to stop (a made bar code's symbols).
// Throws PictureError for a value no glyph draws (above 106).
SymbolModules symbolModules(std::span<const std::uint8_t> symbols, Family family);

// The modules of an export's symbols. Throws PictureError when its font string
// is not one character a symbol (the lettering stands under the symbols), or
// for a symbol value no glyph draws.
SymbolModules symbolModulesOf(const ExportInput& input);

// The whole drawing, in the surface's unit.
struct BarCodeDrawing {
    double width = 0; // the page or picture
    double height = 0;
    double x = 0; // top-left of the symbol: its left quiet zone, the bars' top
    double y = 0;
    double module = 0;       // one module
    double barHeight = 0;    // the bars
    double barReduction = 0; // taken off every bar's width, half on either side
    int modules = 0;
    std::vector<BarRun> bars;

    // The lettering of an "hr" face under the bars (the part of its glyphs
    // below the bars), at the em that makes the face's module ours.
    bool lettering = false;
    Family family = Family::AB;
    char heightLetter = 'd';
    std::u32string fontString;
    std::vector<int> glyphStart; // left edge, in modules, of each character's glyph
    std::vector<LetteredGlyph> lettered;
    double letteringDepth = 0; // below the bars: the face's descent

    // The human-readable line in Liberation Sans: its cell's top-left and em.
    bool line = false;
    std::u32string text;
    double lineX = 0;
    double lineTop = 0;
    double lineEm = 0;
    double lineHeight = 0; // the cell: ascender to descender

    // Raster pictures: the lettering and the line antialiased in greys
    // rather than black and white.
    bool greyText = false;

    // The same drawing in another unit: every length times factor.
    BarCodeDrawing scaled(double factor) const;
};

// Something a bar code is drawn on: a raster picture or a vector page.
class BarCodeSurface {
public:
    virtual ~BarCodeSurface() = default;
    // The page, white.
    virtual void page(const BarCodeDrawing& d) = 0;
    // Every run of d.bars a black rectangle of d.barHeight from (d.x, d.y).
    virtual void bars(const BarCodeDrawing& d) = 0;
    // The lettering of the "hr" face under the bars.
    virtual void lettering(const BarCodeDrawing& d) = 0;
    // The human-readable line.
    virtual void line(const BarCodeDrawing& d) = 0;
};

// Draws d on surface: page, bars, lettering (if any), line (if any).
void drawBarCode(const BarCodeDrawing& d, BarCodeSurface& surface);

} // namespace tavimo
