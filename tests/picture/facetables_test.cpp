// The program's faces' tables, measured at build time, against HarfBuzz
// reading the same face files now: the character maps and metrics, and the
// line's layout from the table against HarfBuzz's shaping of the same text
// at the same sizes and grids, to the last bit.
#include "facefiles.h"
#include "facetables.h"

#include <tavimo/encoder.h>
#include <tavimo/picture/text.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <hb.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tavimo;

// The blob only points at the file's bytes, with no copy and no release callback, so those bytes
// must outlive the font. The font keeps its own reference to the face and the face to the blob,
// which is why both can be let go here. The caller destroys the font. No scale is set, so HarfBuzz
// answers in the face's own units.
hb_font_t* fontOf(const faces::FaceFile& file) {
    hb_blob_t* blob =
        hb_blob_create(reinterpret_cast<const char*>(file.begin), unsigned(file.end - file.begin),
                       HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return font;
}

std::vector<const faces::FaceFile*> allFaces() {
    std::vector<const faces::FaceFile*> all{&faces::lineFaceFile()};
    for (const faces::FaceFile& file : faces::hrFaceFiles())
        all.push_back(&file);
    return all;
}

TEST(FaceTables, MapsAndMetricsAreHarfBuzzs) {
    for (const faces::FaceFile* file : allFaces()) {
        SCOPED_TRACE(std::string(file->fileName));
        const faces::FaceTable& table = *file->table;
        hb_font_t* font = fontOf(*file);
        hb_face_t* face = hb_font_get_face(font);
        EXPECT_EQ(table.unitsPerEm, int(hb_face_get_upem(face)));
        hb_font_extents_t extents{};
        ASSERT_TRUE(hb_font_get_h_extents(font, &extents));
        EXPECT_EQ(table.ascender, extents.ascender);
        // HarfBuzz gives a descender below the baseline as a negative number, while the table
        // holds the distance: -200 there is 200 here.
        EXPECT_EQ(table.descender, -extents.descender);
        // Asserted, not just expected, because the loop below indexes the table and asks the font
        // by the same glyph numbers.
        ASSERT_EQ(table.glyphCount, std::size_t(hb_face_get_glyph_count(face)));
        for (unsigned g = 0; g < table.glyphCount; ++g)
            ASSERT_EQ(table.glyphs[g].advance, hb_font_get_glyph_h_advance(font, g)) << g;
        // Presence is compared both ways: a character the font maps must be in the table, and one
        // it lacks must not be. Characters from U+3000 up are not compared.
        for (char32_t c = 0; c < 0x3000; ++c) {
            hb_codepoint_t glyph = 0;
            const bool mapped = hb_font_get_nominal_glyph(font, c, &glyph);
            const faces::MappedCharacter* entry = faces::findCharacter(table, c);
            ASSERT_EQ(entry != nullptr, mapped) << unsigned(c);
            if (entry) {
                ASSERT_EQ(entry->glyph, glyph) << unsigned(c);
            }
        }
        hb_font_destroy(font);
    }
}

// Every character a line of Latin-1 text holds is laid out from the table
// but the soft hyphen, which HarfBuzz hides.
TEST(FaceTables, LineCharactersAreSimple) {
    const faces::FaceTable& table = faces::lineFaceTable();
    EXPECT_EQ(table.language, "en");
    for (char32_t c = 0x20; c <= 0xFF; ++c) {
        // DEL and the control characters U+0080 to U+009F are left out.
        if (c >= 0x7F && c < 0xA0)
            continue;
        const faces::MappedCharacter* entry = faces::findCharacter(table, c);
        ASSERT_NE(entry, nullptr) << unsigned(c);
        EXPECT_EQ(entry->simple, c != 0xAD) << unsigned(c);
    }
}

// The line's heights, measured at build time, are FreeType's now at every em
// the table keeps; the other faces keep none.
TEST(FaceTables, LineHeightsAreFreeTypes) {
    const faces::FaceFile& file = faces::lineFaceFile();
    const faces::FaceTable& table = *file.table;
    ASSERT_EQ(table.lineHeightCount, 4096u);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    // FreeType reads from the given bytes without copying them, so they must stay in place until
    // FT_Done_Face.
    ASSERT_EQ(FT_New_Memory_Face(library, file.begin, FT_Long(file.end - file.begin), 0, &face), 0);
    for (std::size_t em = 1; em <= table.lineHeightCount; ++em) {
        // The size is in 64ths of a point, and at 72 dpi a point is a pixel, so this sets an em of
        // exactly that many pixels. The width of 0 means the same as the height.
        ASSERT_EQ(FT_Set_Char_Size(face, 0, FT_F26Dot6(em) * 64, 72, 72), 0);
        const FT_Size_Metrics& metrics = face->size->metrics;
        // The entry for an em stands at em - 1, as there is no em of 0. FreeType's descender is
        // negative, so subtracting it adds the depth, and the 26.6 sum is rounded up to whole
        // pixels: 1184 gives 1247 / 64 = 19, and 1152, exactly 18 pixels, stays 18.
        ASSERT_EQ(table.lineHeights[em - 1], (metrics.ascender - metrics.descender + 63) / 64)
            << em;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    for (const faces::FaceFile& hr : faces::hrFaceFiles())
        EXPECT_EQ(hr.table->lineHeightCount, 0u) << hr.fileName;
}

// HarfBuzz's layout of the text, as the shaper places HarfBuzz's glyphs.
std::vector<text::PlacedGlyph> harfBuzzLayout(hb_font_t* face, std::u32string_view text,
                                              const text::FontSpec& lineFont, double& width) {
    // A second font on the same face, so that the scale set below doesn't stay on the caller's
    // font, which serves every size in turn.
    hb_font_t* font = hb_font_create(hb_font_get_face(face));
    const double upem = hb_face_get_upem(hb_font_get_face(face));
    // Without subdivisions the text is shaped in font units and only the results are scaled: at
    // size 8 and 1000 units per em, a unit is 0.008.
    double scale = lineFont.size / upem;
    if (lineFont.subdivisions > 0) {
        // With subdivisions the em is a whole number of grid steps: 13.3 at 16 is 212.8, so 213
        // steps, each 1/16.
        const long units = std::lround(lineFont.size * lineFont.subdivisions);
        // Size 0.004 at 64 comes to 0.256 and rounds to 0. The font then keeps its units per em as
        // its scale, while the results are still divided by 64.
        if (units > 0)
            hb_font_set_scale(font, int(units), int(units));
        scale = 1.0 / lineFont.subdivisions;
    }
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), int(text.size()), 0,
                        int(text.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_buffer_set_language(buffer, hb_language_from_string(lineFont.language.c_str(), -1));
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    const auto points = [&lineFont](double v) {
        // Each advance is rounded by itself, not the sum: two advances of 4.4 move the pen by 8,
        // not 9.
        return lineFont.wholePointAdvances ? std::round(v) : v;
    };
    std::vector<text::PlacedGlyph> glyphs;
    double pen = 0;
    for (unsigned g = 0; g < count; ++g) {
        // After shaping, the codepoint field holds a glyph index. HarfBuzz's y grows upwards,
        // hence the minus. An offset moves its own glyph alone and leaves the pen where it is.
        glyphs.push_back({infos[g].codepoint, pen + points(positions[g].x_offset * scale),
                          -points(positions[g].y_offset * scale)});
        pen += points(positions[g].x_advance * scale);
    }
    width = pen;
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    return glyphs;
}

TEST(FaceTables, LineLayoutIsHarfBuzzs) {
    std::vector<char32_t> simple;
    const faces::FaceTable& table = faces::lineFaceTable();
    for (std::size_t i = 0; i < table.characterCount; ++i)
        if (table.characters[i].simple)
            simple.push_back(table.characters[i].character);
    std::vector<std::u32string> texts = {U"(00) 012345678901234560",
                                         U"AVAWAY Tavimo To Yo LT",
                                         U"Wolf Vaya fi fl T.,",
                                         U"ÄÖÜ äöü ß © « » ¿",
                                         U"",
                                         U"r,"};
    // The fixed seed gives the same texts on each run with the same standard library. They draw on
    // simple characters only.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, simple.size() - 1);
    std::uniform_int_distribution<int> length(1, 30);
    for (int n = 0; n < 300; ++n) {
        std::u32string text;
        for (int i = length(random); i > 0; --i)
            text += simple[pick(random)];
        texts.push_back(text);
    }
    // Zero subdivisions means font units scaled afterwards. The grid cases run from an em that
    // rounds to 0 steps (0.004) to one of 26688 (417 * 64).
    const struct {
        double size;
        int subdivisions;
        bool wholePoints;
    } sizes[] = {{8, 0, false},     {2048, 0, false}, {9.5, 0, true},     {35, 64, false},
                 {1, 64, false},    {150, 64, false}, {0.004, 64, false}, {32, 64, false},
                 {13.3, 16, false}, {417, 64, false}};
    hb_font_t* face = fontOf(faces::lineFaceFile());
    for (const auto& size : sizes) {
        // The human-readable line's font.
        text::FontSpec lineFont;
        lineFont.face = &text::builtInLineFace();
        lineFont.language = "en";
        lineFont.size = size.size;
        lineFont.subdivisions = size.subdivisions;
        lineFont.wholePointAdvances = size.wholePoints;
        for (const std::u32string& text : texts) {
            SCOPED_TRACE(ToUtf8(text) + " at " + std::to_string(size.size) + " / " +
                         std::to_string(size.subdivisions));
            const text::ShapedLine line = text::TextShaper::shared().shape(text, lineFont);
            double width = 0;
            const std::vector<text::PlacedGlyph> expected =
                harfBuzzLayout(face, text, lineFont, width);
            // Compared as exact doubles, so the shaper must do the same arithmetic in the same
            // order as harfBuzzLayout.
            EXPECT_EQ(line.width, width);
            // An empty text has no run at all. Any other text here must be one run, and the
            // assertion guards the access to runs[0].
            ASSERT_EQ(line.runs.size(), text.empty() ? 0u : 1u);
            if (text.empty())
                continue;
            const text::ShapedRun& run = line.runs[0];
            ASSERT_EQ(run.glyphs.size(), expected.size());
            for (std::size_t g = 0; g < expected.size(); ++g) {
                EXPECT_EQ(run.glyphs[g].index, expected[g].index) << g;
                EXPECT_EQ(run.glyphs[g].x, expected[g].x) << g;
                EXPECT_EQ(run.glyphs[g].y, expected[g].y) << g;
            }
            EXPECT_EQ(run.text, ToUtf8(text));
            // Clusters are counted in characters, not in UTF-8 bytes: "ä" takes two bytes in
            // run.text but adds one cluster.
            EXPECT_EQ(run.clusters.size(), text.size());
        }
    }
    hb_font_destroy(face);
}

} // namespace
