#include <tavimo/picture/exportrender.h>

#include "facefiles.h"
#include "facegeometry.h"
#include <tavimo/units.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BITMAP_H
#include <hb-ft.h>
#include <hb.h>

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

// Darkens the picture under an antialiased coverage bitmap whose top-left
// pixel lands on (x0, y0); rows above minY are left out. The edges keep four
// levels (0, 85, 170, 255): at the sizes of the export's text that looks the
// same as 256, and a PNG holds the picture at 2 bits a pixel, which makes
// writing it several times faster.
void darken(Picture& picture, const unsigned char* buffer, int pitch, int width, int rows, int x0,
            int y0, int minY) {
    for (int r = 0; r < rows; ++r) {
        const int y = y0 + r;
        if (y < minY || y < 0 || y >= picture.height)
            continue;
        const unsigned char* in = buffer + std::ptrdiff_t(r) * pitch;
        bool inked = false;
        for (int c = 0; c < width && !inked; ++c)
            inked = in[c] != 0;
        if (!inked)
            continue;
        std::uint8_t* out = picture.ownRow(y);
        for (int c = 0; c < width; ++c) {
            const int x = x0 + c;
            if (x < 0 || x >= picture.width || in[c] == 0)
                continue;
            const int level = (255 - in[c] + 42) / 85 * 85;
            out[x] = std::min<std::uint8_t>(out[x], std::uint8_t(level));
        }
    }
}

// Blackens the picture under a 1-bit bitmap (FreeType's monochrome
// rendering, most significant bit first), as darken does.
void blacken(Picture& picture, const unsigned char* buffer, int pitch, int width, int rows,
             int x0, int y0, int minY) {
    for (int r = 0; r < rows; ++r) {
        const int y = y0 + r;
        if (y < minY || y < 0 || y >= picture.height)
            continue;
        const unsigned char* in = buffer + std::ptrdiff_t(r) * pitch;
        bool inked = false;
        for (int b = 0; b < (width + 7) / 8 && !inked; ++b)
            inked = in[b] != 0;
        if (!inked)
            continue;
        std::uint8_t* out = picture.ownRow(y);
        for (int c = 0; c < width; ++c) {
            const int x = x0 + c;
            if (x >= 0 && x < picture.width && (in[c >> 3] & (0x80 >> (c & 7))))
                out[x] = 0;
        }
    }
}

} // namespace

// The font library, the faces loaded so far and HarfBuzz's fonts on them.
struct ExportRenderer::Fonts {
    FT_Library library = nullptr;
    struct Loaded {
        FT_Face face = nullptr;
        hb_font_t* font = nullptr;
        long size = -1; // the size set last, to skip setting it again
    };
    Loaded hrFaces[12];
    Loaded line;
    hb_buffer_t* buffer = nullptr;
    std::vector<unsigned char> coverage;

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
    std::map<unsigned, MonoGlyph> monoLine;
    long monoLineSize = -1;

    const MonoGlyph& monoLineGlyph(unsigned glyph) {
        if (monoLineSize != line.size) {
            monoLine.clear();
            monoLineSize = line.size;
        }
        const auto found = monoLine.find(glyph);
        if (found != monoLine.end())
            return found->second;
        MonoGlyph& mono = monoLine[glyph];
        if (FT_Load_Glyph(line.face, glyph, FT_LOAD_TARGET_MONO | FT_LOAD_RENDER) != 0)
            return mono;
        const FT_GlyphSlot slot = line.face->glyph;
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

    // Started with the first face: a picture without text needs neither
    // library (a program may load them only then).
    void start() {
        if (library)
            return;
        if (FT_Init_FreeType(&library) != 0)
            throw PictureError("The font library cannot be started.");
        buffer = hb_buffer_create();
    }
    ~Fonts() {
        if (!library)
            return;
        hb_buffer_destroy(buffer);
        for (Loaded* l : all()) {
            if (l->font)
                hb_font_destroy(l->font);
            if (l->face)
                FT_Done_Face(l->face);
        }
        FT_Done_FreeType(library);
    }
    std::vector<Loaded*> all() {
        std::vector<Loaded*> list{&line};
        for (Loaded& l : hrFaces)
            list.push_back(&l);
        return list;
    }

    Loaded& hrFace(Family family, char height) {
        const std::size_t index = (family == Family::AB ? 0 : 6) + std::size_t(heightIndex(height));
        Loaded& l = hrFaces[index];
        if (!l.face) {
            start();
            const faces::FaceFile& file = faces::hrFaceFiles()[index];
            if (FT_New_Memory_Face(library, file.begin, FT_Long(file.end - file.begin), 0,
                                   &l.face) != 0)
                throw PictureError("The bar code face " + std::string(file.fileName) +
                                   " cannot be read.");
            l.font = hb_ft_font_create_referenced(l.face);
        }
        return l;
    }

    Loaded& lineFace() {
        if (!line.face) {
            start();
            // The program's own cut of Liberation Sans: no font search.
            const faces::FaceFile& file = faces::lineFaceFile();
            if (FT_New_Memory_Face(library, file.begin, FT_Long(file.end - file.begin), 0,
                                   &line.face) != 0)
                throw PictureError("The face of the human-readable line cannot be read.");
            line.font = hb_ft_font_create_referenced(line.face);
        }
        return line;
    }

    // Sets the size of a face: the em in 1/64 pixels.
    void setSize(Loaded& l, long em64) {
        if (l.size == em64)
            return;
        if (FT_Set_Char_Size(l.face, 0, em64, 72, 72) != 0)
            throw PictureError("The font cannot be set at this size.");
        hb_ft_font_changed(l.font);
        l.size = em64;
    }

    // Shapes text in a face with HarfBuzz; glyph clusters are indices of text.
    unsigned shape(Loaded& l, std::u32string_view text) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()),
                            int(text.size()), 0, int(text.size()));
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
        hb_buffer_set_language(buffer, hb_language_from_string("en", -1));
        hb_shape(l.font, buffer, nullptr, 0);
        return hb_buffer_get_length(buffer);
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
    SymbolModules symbol = symbolModules(input.fontString, input.family);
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
        Fonts::Loaded& line = fonts->lineFace();
        fonts->setSize(line, long(layout.hrFontPixels) * 64);
        const FT_Size_Metrics& metrics = line.face->size->metrics;
        layout.Hh = int((metrics.ascender - metrics.descender + 63) / 64);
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
        Fonts::Loaded& face = fonts.hrFace(d.family, d.heightLetter);
        const long em64 = (long(module) * faces::k_units_per_em * 64 + faces::k_module_units / 2) /
                          faces::k_module_units;
        fonts.setSize(face, em64);
        const unsigned count = fonts.shape(face, d.fontString);
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(fonts.buffer, nullptr);
        const int cellWidth = faces::k_symbol_modules * module;
        const int rows = faces::k_hr_descent_modules * module;
        for (unsigned g = 0; g < count; ++g) {
            const std::size_t index = infos[g].cluster;
            if (index == 0 || index + 2 >= n) // start, checksum and stop
                continue;
            if (FT_Load_Glyph(face.face, infos[g].codepoint,
                              FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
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
            (d.greyText ? darken : blacken)(picture, target.buffer, target.pitch, cellWidth, rows,
                                            left + d.glyphStart[index] * module, baseline,
                                            baseline);
        }
    }

    void line(const BarCodeDrawing& d) override {
        Fonts::Loaded& line = fonts.lineFace();
        fonts.setSize(line, long(whole(d.lineEm)) * 64);
        const int left = whole(d.lineX);
        const int top = whole(d.lineTop);
        const int lineBaseline = top + int((line.face->size->metrics.ascender + 63) / 64);
        const unsigned count = fonts.shape(line, d.text);
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(fonts.buffer, nullptr);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(fonts.buffer, nullptr);
        long pen = 0; // 1/64 pixels
        for (unsigned g = 0; g < count; ++g) {
            const long at = pen + positions[g].x_offset;
            pen += positions[g].x_advance;
            if (!d.greyText) {
                // Black and white: the face's hinting for this size, each
                // glyph on the whole pixel nearest its pen position.
                const Fonts::MonoGlyph& mono = fonts.monoLineGlyph(infos[g].codepoint);
                if (mono.drawn)
                    blacken(picture, mono.bits.data(), mono.pitch, mono.width, mono.rows,
                            left + int((at + 32) >> 6) + mono.left, lineBaseline - mono.top, top);
                continue;
            }
            FT_Vector shift{FT_Pos(at & 63), 0};
            FT_Set_Transform(line.face, nullptr, &shift);
            const FT_Error error =
                FT_Load_Glyph(line.face, infos[g].codepoint, FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
            FT_Set_Transform(line.face, nullptr, nullptr);
            if (error != 0)
                continue;
            const FT_GlyphSlot slot = line.face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
                continue;
            darken(picture, bitmap.buffer, bitmap.pitch, int(bitmap.width), int(bitmap.rows),
                   left + int(at >> 6) + slot->bitmap_left, lineBaseline - slot->bitmap_top, top);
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
