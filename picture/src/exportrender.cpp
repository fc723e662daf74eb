#include <tavimo/picture/exportrender.h>

#include "facegeometry.h"
#include "facetables.h"
#include "textface.h"
#include <tavimo/picture/text.h>
#include <tavimo/units.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace tavimo {

namespace {

constexpr int kLogicalDpi = 96;
std::string format(const char* pattern, auto... args) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

PictureError fontTooLarge(int pixels) {
    return PictureError(format("The bar code font would be %d pixels high, more than the %d "
                               "pixels this program can draw. Choose a smaller Width or "
                               "resolution.",
                               pixels, kMaxExportFontPixels));
}

int heightIndex(char height) {
    return height >= 'a' && height <= 'f' ? height - 'a' : 3;
}

// Inks the picture under a coverage bitmap whose top-left pixel lands on
// (x0, y0); rows above minY are left out. A grey bitmap (a byte a pixel)
// darkens it, its edges kept in four levels (0, 85, 170, 255): at the sizes
// of the export's text that looks the same as 256, and a PNG holds the
// picture at 2 bits a pixel, which makes writing it several times faster. A
// 1-bit bitmap (FreeType's monochrome rendering, most significant bit first)
// blackens it.
void ink(Picture& picture, const unsigned char* buffer, int pitch, int width, int rows, bool grey,
         int x0, int y0, int minY) {
    const int rowBytes = grey ? width : (width + 7) / 8;
    for (int r = 0; r < rows; ++r) {
        const int y = y0 + r;
        if (y < minY || y < 0 || y >= picture.height)
            continue;
        const unsigned char* in = buffer + std::ptrdiff_t(r) * pitch;
        bool inked = false;
        for (int b = 0; b < rowBytes && !inked; ++b)
            inked = in[b] != 0;
        if (!inked)
            continue;
        std::uint8_t* out = picture.ownRow(y);
        // The glyph's columns that fall on the picture.
        const int first = std::max(0, -x0);
        const int last = std::min(width, picture.width - x0);
        for (int c = first; c < last;) {
            if (!grey) {
                // Eight pixels a byte: an empty byte is passed whole.
                const unsigned bits = in[c >> 3];
                if (bits == 0) {
                    c = (c | 7) + 1;
                    continue;
                }
                if (bits & (0x80u >> (c & 7)))
                    out[x0 + c] = 0;
            } else if (in[c] != 0) {
                const int level = (255 - in[c] + 42) / 85 * 85;
                out[x0 + c] = std::min<std::uint8_t>(out[x0 + c], std::uint8_t(level));
            }
            ++c;
        }
    }
}

} // namespace

// The font library and this renderer's FreeType faces of the shaper's faces
// (text.h), each at the size set last: the glyphs are rendered here, the
// text shaped there.
struct ExportRenderer::Fonts {
    FT_Library library = nullptr;
    // The line's black-and-white glyphs at the line's size, rendered once
    // and drawn again in every picture of that size (a batch's digits recur).
    struct MonoGlyph {
        std::vector<unsigned char> bits;
        int pitch = 0;
        int width = 0;
        int rows = 0;
        int left = 0;
        int top = 0;
        bool drawn = false; // false: the glyph has no bitmap
    };
    struct Loaded {
        FT_Face face = nullptr;
        long size = -1; // the size set last, to skip setting it again
        std::map<unsigned, MonoGlyph> mono;
        long monoSize = -1;
    };
    std::map<const text::Face*, Loaded> loaded;
    std::vector<unsigned char> coverage;

    ~Fonts() {
        if (!library)
            return;
        for (auto& [face, l] : loaded)
            FT_Done_Face(l.face);
        FT_Done_FreeType(library);
    }

    // Started with the first face: a picture without text needs no font
    // library (a program may load it only then).
    Loaded& face(const text::Face& face) {
        Loaded& l = loaded[&face];
        if (!l.face) {
            if (!library && FT_Init_FreeType(&library) != 0)
                throw PictureError("The font library cannot be started.");
            l.face = text::openFreeTypeFace(library, face);
        }
        return l;
    }

    // Sets the size of a face: the em in 1/64 pixels.
    void setSize(Loaded& l, long em64) {
        if (l.size == em64)
            return;
        if (FT_Set_Char_Size(l.face, 0, em64, 72, 72) != 0)
            throw PictureError("The font cannot be set at this size.");
        l.size = em64;
    }

    const MonoGlyph& monoGlyph(Loaded& l, unsigned glyph) {
        if (l.monoSize != l.size) {
            l.mono.clear();
            l.monoSize = l.size;
        }
        const auto found = l.mono.find(glyph);
        if (found != l.mono.end())
            return found->second;
        MonoGlyph& mono = l.mono[glyph];
        if (FT_Load_Glyph(l.face, glyph, FT_LOAD_TARGET_MONO | FT_LOAD_RENDER) != 0)
            return mono;
        const FT_GlyphSlot slot = l.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.pitch < 0)
            return mono;
        mono.pitch = bitmap.pitch;
        mono.width = int(bitmap.width);
        mono.rows = int(bitmap.rows);
        mono.left = slot->bitmap_left;
        mono.top = slot->bitmap_top;
        mono.bits.assign(bitmap.buffer, bitmap.buffer + std::size_t(bitmap.pitch) * bitmap.rows);
        mono.drawn = true;
        return mono;
    }
};

ExportRenderer::ExportRenderer() : fonts(std::make_unique<Fonts>()) {}
ExportRenderer::~ExportRenderer() = default;

namespace {

// The bar code font size in points at a resolution's factor. Widths far
// outside the Width's range (a caller that did not check it) give a size that
// is refused as too large or too small, never an overflow.
int fontSizeAt(int widthPoints, int factor, bool heightA) {
    long long size = (long long)widthPoints * factor;
    if (heightA)
        size /= 2;
    return int(std::clamp<long long>(size, -1'000'000, 1'000'000));
}

void checkPictureSize(long long width, long long height) {
    if (width > kMaxExportSide || height > kMaxExportSide)
        throw PictureError(format("The picture would be %lld x %lld pixels, larger than the %d "
                                  "pixels this program can export. Choose a smaller Width or "
                                  "resolution.",
                                  width, height, kMaxExportSide));
    if (width * height > kMaxExportPixels)
        throw PictureError(format("The picture would be %lld x %lld pixels, more than the %lld "
                                  "million pixels this program can export. Choose a smaller "
                                  "Width or resolution.",
                                  width, height, kMaxExportPixels / 1'000'000));
}

} // namespace

int exportFontSize(int widthPoints, int dpi, bool heightA) {
    return fontSizeAt(widthPoints, exportResolution(dpi).factor, heightA);
}

int exportPixels(int points) {
    // Multiply, then divide with rounding half away from zero.
    const long long scaled = (long long)points * kLogicalDpi;
    const long long half = 72 / 2;
    return int(scaled >= 0 ? (scaled + half) / 72 : (scaled - half) / 72);
}

ExportLayout ExportRenderer::layout(const ExportInput& input) {
    // The resolution's row, looked up once: everything below is plain values.
    const ExportResolutionChoice& m = exportResolution(input.dpi);
    const bool heightA = input.height == 'a';
    if (input.widthPoints > kMaxWidth)
        throw PictureError(
            format("The Width %d is too large to export a picture. Choose a Width of at most %d.",
                   input.widthPoints, kMaxWidth));
    const int points = fontSizeAt(input.widthPoints, m.factor, heightA);

    ExportLayout layout;
    layout.dpi = m.dpi;
    layout.fontPixels = exportPixels(points);
    if (layout.fontPixels < 1)
        throw PictureError(
            format("The Width %d is too small to export a picture. Choose a larger Width.",
                   input.widthPoints));
    if (layout.fontPixels > kMaxExportFontPixels)
        throw fontTooLarge(layout.fontPixels);

    // Every module is the same whole number of pixels: the face's module at
    // this em, rounded.
    layout.module =
        std::max(1, (layout.fontPixels * faces::k_module_units + faces::k_units_per_em / 2) /
                        faces::k_units_per_em);
    SymbolModules symbol = symbolModulesOf(input);
    layout.modules = symbol.modules;
    const int barModules = faces::k_height_modules[std::size_t(heightIndex(input.height))];
    const int descent =
        input.lettering ? faces::k_hr_descent_modules : faces::k_bars_descent_modules;
    layout.W = layout.modules * layout.module;
    layout.barHeight = barModules * layout.module;
    layout.H = (barModules + descent) * layout.module;
    layout.barCodeAt = {m.left, heightA ? m.top / 2 : m.top};
    const int X = heightA ? 0 : m.top;

    layout.hasHumanReadable = input.humanReadableLine;
    long long height = 0;
    if (layout.hasHumanReadable) {
        // A very small Width gives 0 points; the line is then one pixel high.
        layout.hrFontPixels = std::max(1, exportPixels(points * 7 / 24));
        // FreeType's height of the line at its em: measured at build time up
        // to the table's largest em, beyond any the picture's size limit
        // lets through (a layout alone, as a vector file's, then loads no
        // font library); asked of FreeType should a larger em come.
        const faces::FaceTable& table = *text::builtInLineFace().table;
        if (std::size_t(layout.hrFontPixels) <= table.lineHeightCount) {
            layout.Hh = table.lineHeights[layout.hrFontPixels - 1];
        } else {
            Fonts::Loaded& line = fonts->face(text::builtInLineFace());
            fonts->setSize(line, long(layout.hrFontPixels) * 64);
            const FT_Size_Metrics& metrics = line.face->size->metrics;
            layout.Hh = int((metrics.ascender - metrics.descender + 63) / 64);
        }
        // The line stands under the bar code's cell, from the first bar on.
        layout.gap = layout.module;
        layout.humanReadableAt = {m.left + faces::k_quiet_modules * layout.module,
                                  layout.barCodeAt.y + layout.H + layout.gap};
        height =
            (long long)layout.H + layout.Hh + layout.gap + 2 * X + (heightA ? m.extraDepth : 0);
    } else {
        height = (long long)layout.H + X + m.bottom;
    }
    const long long width = (long long)layout.W + m.extraWidth;
    checkPictureSize(width, height);
    layout.width = int(width);
    layout.height = int(height);

    BarCodeDrawing& d = layout.drawing;
    d.width = layout.width;
    d.height = layout.height;
    d.x = layout.barCodeAt.x;
    d.y = layout.barCodeAt.y;
    d.module = layout.module;
    d.barHeight = layout.barHeight;
    d.modules = layout.modules;
    d.bars = std::move(symbol.bars);
    d.lettering = input.lettering && input.fontString.size() >= 3;
    d.greyText = input.greyText;
    d.family = input.family;
    d.heightLetter = input.height;
    d.letteringDepth = faces::k_hr_descent_modules * layout.module;
    if (d.lettering) {
        d.fontString = input.fontString;
        d.glyphStart = std::move(symbol.glyphStart);
        d.lettered = std::move(symbol.lettered);
    }
    d.line = layout.hasHumanReadable && !input.humanReadableText.empty();
    if (d.line) {
        d.text = input.humanReadableText;
        d.lineX = layout.humanReadableAt.x;
        d.lineTop = layout.humanReadableAt.y;
        d.lineEm = layout.hrFontPixels;
        d.lineHeight = layout.Hh;
    }
    return layout;
}

namespace {

int whole(double pixels) {
    return int(std::lround(pixels));
}

} // namespace

// Draws into a Picture: hard-edged bars in whole pixels, the lettering and the
// line through FreeType in black and white (a 1-bit picture), or antialiased
// in four levels when greys are asked for.
class ExportRenderer::RasterSurface : public BarCodeSurface {
public:
    RasterSurface(Fonts& fonts, Picture& picture) : fonts(fonts), picture(picture) {}

    void page(const BarCodeDrawing& d) override {
        picture.width = whole(d.width);
        picture.height = whole(d.height);
        // Two shared rows: white, and the bars. Rows with lettering or text
        // get their own as they are drawn on.
        const std::size_t lettered = std::size_t(picture.height - whole(d.y) - whole(d.barHeight));
        picture.pixels.reserve(std::size_t(picture.width) * (2 + lettered));
        picture.pixels.assign(std::size_t(picture.width) * 2, 255);
        picture.sharedRows = 2;
        picture.rows.assign(std::size_t(picture.height), 0);
    }

    void bars(const BarCodeDrawing& d) override {
        // One row drawn from the runs, repeated down the bars' height. Bars
        // and spaces are whole modules, so every edge is sharp.
        const int module = whole(d.module);
        const int top = whole(d.y);
        for (int y = 0; y < whole(d.barHeight); ++y)
            picture.rows[std::size_t(top + y)] = 1;
        std::uint8_t* row = picture.pixels.data() + std::size_t(picture.width) + whole(d.x);
        for (const BarRun& run : d.bars)
            std::memset(row + std::size_t(run.start) * std::size_t(module), 0,
                        std::size_t(run.modules) * std::size_t(module));
    }

    void lettering(const BarCodeDrawing& d) override {
        // The part of each glyph below the bars, from the face file at the em
        // that makes its module ours. The checksum character carries none:
        // the text under the bars is the data alone.
        const int module = whole(d.module);
        const int left = whole(d.x);
        const int baseline = whole(d.y) + whole(d.barHeight);
        const std::size_t n = d.fontString.size();
        const text::Face& lettering = text::letteringFace(d.family, d.heightLetter);
        Fonts::Loaded& face = fonts.face(lettering);
        const long em64 = (long(module) * faces::k_units_per_em * 64 + faces::k_module_units / 2) /
                          faces::k_module_units;
        fonts.setSize(face, em64);
        const int cellWidth = faces::k_symbol_modules * module;
        const int rows = faces::k_hr_descent_modules * module;
        // Start, checksum and stop are not lettered.
        for (std::size_t index = 1; index + 2 < n; ++index) {
            const unsigned glyph = text::glyphOf(lettering, d.fontString[index]);
            if (glyph == 0)
                continue;
            if (FT_Load_Glyph(face.face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
                face.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
                continue;
            // Render only the rows under the baseline: the outline is moved up
            // by their height into a bitmap that ends at the baseline.
            FT_Outline* outline = &face.face->glyph->outline;
            FT_Outline_Translate(outline, 0, FT_Pos(rows) * 64);
            // Black and white, or antialiased when greys are asked for.
            const int pitch = d.greyText ? cellWidth : (cellWidth + 7) / 8;
            fonts.coverage.assign(std::size_t(pitch) * std::size_t(rows), 0);
            FT_Bitmap target;
            FT_Bitmap_Init(&target);
            target.rows = unsigned(rows);
            target.width = unsigned(cellWidth);
            target.pitch = pitch;
            target.buffer = fonts.coverage.data();
            target.num_grays = d.greyText ? 256 : 2;
            target.pixel_mode = d.greyText ? FT_PIXEL_MODE_GRAY : FT_PIXEL_MODE_MONO;
            if (FT_Outline_Get_Bitmap(fonts.library, outline, &target) != 0)
                continue;
            ink(picture, target.buffer, target.pitch, cellWidth, rows, d.greyText,
                left + d.glyphStart[index] * module, baseline, baseline);
        }
    }

    void line(const BarCodeDrawing& d) override {
        // Shaped in the program's own face at the line's em in pixels, on
        // FreeType's grid of 1/64 pixel.
        text::FontSpec font = text::humanReadableLineFont(whole(d.lineEm));
        font.subdivisions = 64;
        const text::ShapedLine shaped = text::TextShaper::shared().shape(d.text, font);
        const int left = whole(d.lineX);
        const int top = whole(d.lineTop);
        Fonts::Loaded& line = fonts.face(*font.face);
        fonts.setSize(line, long(font.size) * 64);
        const int lineBaseline = top + int((line.face->size->metrics.ascender + 63) / 64);
        for (const text::ShapedRun& run : shaped.runs) {
            Fonts::Loaded& face = fonts.face(*run.face);
            fonts.setSize(face, long(font.size) * 64);
            for (const text::PlacedGlyph& g : run.glyphs) {
                const long at = std::lround(g.x * 64); // 1/64 pixels
                if (!d.greyText) {
                    // Black and white: the face's hinting for this size, each
                    // glyph on the whole pixel nearest its pen position.
                    const Fonts::MonoGlyph& mono = fonts.monoGlyph(face, unsigned(g.index));
                    if (mono.drawn)
                        ink(picture, mono.bits.data(), mono.pitch, mono.width, mono.rows, false,
                            left + int((at + 32) >> 6) + mono.left, lineBaseline - mono.top, top);
                    continue;
                }
                FT_Vector shift{FT_Pos(at & 63), 0};
                FT_Set_Transform(face.face, nullptr, &shift);
                const FT_Error error =
                    FT_Load_Glyph(face.face, FT_UInt(g.index), FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
                FT_Set_Transform(face.face, nullptr, nullptr);
                if (error != 0)
                    continue;
                const FT_GlyphSlot slot = face.face->glyph;
                const FT_Bitmap& bitmap = slot->bitmap;
                if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
                    continue;
                ink(picture, bitmap.buffer, bitmap.pitch, int(bitmap.width), int(bitmap.rows), true,
                    left + int(at >> 6) + slot->bitmap_left, lineBaseline - slot->bitmap_top, top);
            }
        }
    }

private:
    Fonts& fonts;
    Picture& picture;
};

Picture ExportRenderer::render(const ExportInput& input) {
    Picture picture;
    render(input, picture);
    return picture;
}

void ExportRenderer::render(const ExportInput& input, Picture& picture) {
    draw(layout(input), picture);
}

void ExportRenderer::draw(const ExportLayout& layout, Picture& picture) {
    RasterSurface surface(*fonts, picture);
    drawBarCode(layout.drawing, surface);
}

namespace {
ExportRenderer& sharedRenderer() {
    static ExportRenderer renderer;
    return renderer;
}
} // namespace

ExportLayout layoutExport(const ExportInput& input) {
    return sharedRenderer().layout(input);
}

Picture renderExport(const ExportInput& input) {
    return sharedRenderer().render(input);
}

} // namespace tavimo
