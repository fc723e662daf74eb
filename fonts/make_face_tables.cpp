// Build tool: measures the program's own faces with HarfBuzz and FreeType
// and writes the C++ tables of facetables.h.
//
//   make_face_tables OUTPUT.cpp LANGUAGE LINE_FACE.ttf HR_FACE.ttf...
//
// For every face: units per em, ascender and descender, the character map,
// and every glyph's advance, ink box, name and outline (commands on the grid
// of kOutlineGrid font units; of the "hr" faces only the mapped glyphs are
// outlined, as nothing shapes their text). For the line's face (the first):
// its height in pixels as FreeType gives it at ems of 1 to 4096 pixels, and,
// shaped in LANGUAGE as Latin text left to right as the text shaper shapes
// it, which characters HarfBuzz shapes as their own glyph at its own advance
// and the adjustment of every pair of them. The pairs are then checked on
// strings of up to twelve characters; where HarfBuzz would lay one out
// otherwise, the line's face gets no shaping table (its text is then shaped
// by HarfBuzz at run time) and the tool says so.
#include "facetables.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tavimo::faces::kOutlineGrid;

// The outline as commands (facetables.h): every point rounded to whole units
// of the grid, each command's numbers relative to the rounded point before,
// so no error adds up.
struct OutlineEncoder {
    std::string out;
    long x = 0; // the current point, rounded
    long y = 0;
    long startX = 0; // the contour's first point, where closing returns
    long startY = 0;

    // A number: zigzag, seven bits a byte, the last byte's high bit clear.
    void number(long v) {
        unsigned long z = v < 0 ? ((unsigned long)(-(v + 1)) << 1) | 1 : (unsigned long)v << 1;
        while (z >= 0x80) {
            out += char(0x80 | (z & 0x7f));
            z >>= 7;
        }
        out += char(z);
    }
    // The point relative to the current one; moves there.
    void to(double px, double py) {
        const long rx = std::lround(px);
        const long ry = std::lround(py);
        number(rx - x);
        number(ry - y);
        x = rx;
        y = ry;
    }
};

constexpr float kGrid = float(kOutlineGrid);

void moveTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    auto* w = static_cast<OutlineEncoder*>(data);
    w->out += 'm';
    w->to(x / kGrid, y / kGrid);
    w->startX = w->x;
    w->startY = w->y;
}

void lineTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    auto* w = static_cast<OutlineEncoder*>(data);
    w->out += 'l';
    w->to(x / kGrid, y / kGrid);
}

void quadraticTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x,
                 float y, void*) {
    auto* w = static_cast<OutlineEncoder*>(data);
    // Both relative to the start: the control point and the end point.
    w->out += 'q';
    const long sx = w->x, sy = w->y;
    w->number(std::lround(cx / kGrid) - sx);
    w->number(std::lround(cy / kGrid) - sy);
    w->to(x / kGrid, y / kGrid);
}

void cubicTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
             float c2y, float x, float y, void*) {
    auto* w = static_cast<OutlineEncoder*>(data);
    w->out += 'c';
    const long sx = w->x, sy = w->y;
    w->number(std::lround(c1x / kGrid) - sx);
    w->number(std::lround(c1y / kGrid) - sy);
    w->number(std::lround(c2x / kGrid) - sx);
    w->number(std::lround(c2y / kGrid) - sy);
    w->to(x / kGrid, y / kGrid);
}

void closePath(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
    auto* w = static_cast<OutlineEncoder*>(data);
    w->out += 'z';
    w->x = w->startX;
    w->y = w->startY;
}

hb_draw_funcs_t* drawFuncs() {
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(f, moveTo, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(f, lineTo, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(f, quadraticTo, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(f, cubicTo, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(f, closePath, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

std::string outline(hb_font_t* font, unsigned glyph) {
    OutlineEncoder encoder;
    hb_font_get_glyph_shape(font, glyph, drawFuncs(), &encoder);
    return encoder.out;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "make_face_tables: %s\n", message.c_str());
    std::exit(1);
}

struct Shaped {
    std::vector<unsigned> glyphs;
    std::vector<hb_glyph_position_t> positions;
    std::vector<unsigned> clusters;
};

// Shapes text as the text shaper shapes a line of one face: left to right,
// Latin, in the language.
Shaped shape(hb_font_t* font, hb_buffer_t* buffer, const std::u32string& text,
             hb_language_t language) {
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), int(text.size()), 0,
                        int(text.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_buffer_set_language(buffer, language);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    Shaped shaped;
    for (unsigned i = 0; i < count; ++i) {
        shaped.glyphs.push_back(infos[i].codepoint);
        shaped.positions.push_back(positions[i]);
        shaped.clusters.push_back(infos[i].cluster);
    }
    return shaped;
}

struct Face {
    std::string symbol; // the tables' C++ names
    hb_font_t* font = nullptr;
    std::map<char32_t, unsigned> characters;
    std::map<char32_t, bool> simple;
    std::map<std::pair<unsigned, unsigned>, int> pairs;
    bool pairsMeasured = false;
    bool shaped = false;          // the line's face
    std::vector<int> lineHeights; // FreeType's, at ems of 1, 2 … pixels
};

// The largest em in pixels whose line height the table keeps: more than the
// picture's size limit lets any line have (FreeType would give the others).
constexpr int kLineHeightEms = 4096;

// The line's height in pixels, as the picture renderer takes it from
// FreeType, at every em the table keeps.
void measureLineHeights(Face& face, const std::string& file) {
    FT_Library library = nullptr;
    FT_Face ft = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file.c_str(), 0, &ft) != 0)
        fail("FreeType cannot read " + file);
    for (int em = 1; em <= kLineHeightEms; ++em) {
        if (FT_Set_Char_Size(ft, 0, FT_F26Dot6(em) * 64, 72, 72) != 0)
            fail("FreeType cannot set " + file + " at " + std::to_string(em) + " pixels");
        const FT_Size_Metrics& metrics = ft->size->metrics;
        face.lineHeights.push_back(int((metrics.ascender - metrics.descender + 63) / 64));
    }
    FT_Done_Face(ft);
    FT_Done_FreeType(library);
}

Face load(const std::string& file, const std::string& symbol) {
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
    if (!blob)
        fail("cannot read " + file);
    hb_face_t* hbFace = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    if (hb_face_get_glyph_count(hbFace) == 0)
        fail(file + " is no face");
    Face face;
    face.symbol = symbol;
    face.font = hb_font_create(hbFace);
    hb_set_t* unicodes = hb_set_create();
    hb_face_collect_unicodes(hbFace, unicodes);
    hb_codepoint_t c = HB_SET_VALUE_INVALID;
    while (hb_set_next(unicodes, &c)) {
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(face.font, c, &glyph))
            face.characters[char32_t(c)] = glyph;
    }
    hb_set_destroy(unicodes);
    hb_face_destroy(hbFace);
    return face;
}

// The table's layout of text of simple characters: each glyph's advance in
// font units, its pair's adjustment added.
std::vector<int> tableAdvances(const Face& face, const std::u32string& text) {
    std::vector<int> advances;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned glyph = face.characters.at(text[i]);
        int advance = hb_font_get_glyph_h_advance(face.font, glyph);
        if (i + 1 < text.size()) {
            const auto found = face.pairs.find({glyph, face.characters.at(text[i + 1])});
            if (found != face.pairs.end())
                advance += found->second;
        }
        advances.push_back(advance);
    }
    return advances;
}

bool laidOutAsTable(const Face& face, const Shaped& shaped, const std::u32string& text) {
    if (shaped.glyphs.size() != text.size())
        return false;
    const std::vector<int> advances = tableAdvances(face, text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const hb_glyph_position_t& p = shaped.positions[i];
        if (shaped.glyphs[i] != face.characters.at(text[i]) || shaped.clusters[i] != i ||
            p.x_offset != 0 || p.y_offset != 0 || p.y_advance != 0 || p.x_advance != advances[i])
            return false;
    }
    return true;
}

// The simple characters and their pairs, checked on random strings.
void measurePairs(Face& face, hb_language_t language) {
    hb_buffer_t* buffer = hb_buffer_create();
    for (const auto& [c, glyph] : face.characters) {
        const Shaped alone = shape(face.font, buffer, std::u32string(1, c), language);
        face.simple[c] =
            alone.glyphs.size() == 1 && alone.glyphs[0] == glyph &&
            alone.positions[0].x_advance == hb_font_get_glyph_h_advance(face.font, glyph) &&
            alone.positions[0].x_offset == 0 && alone.positions[0].y_offset == 0 &&
            alone.positions[0].y_advance == 0;
    }
    std::vector<char32_t> simple;
    for (const auto& [c, is] : face.simple)
        if (is)
            simple.push_back(c);
    for (const char32_t a : simple)
        for (const char32_t b : simple) {
            const std::u32string text{a, b};
            const Shaped pair = shape(face.font, buffer, text, language);
            const unsigned ga = face.characters.at(a), gb = face.characters.at(b);
            if (pair.glyphs.size() != 2 || pair.glyphs[0] != ga || pair.glyphs[1] != gb ||
                pair.positions[1].x_advance != hb_font_get_glyph_h_advance(face.font, gb)) {
                std::fprintf(stderr,
                             "make_face_tables: U+%04X U+%04X are not a plain pair; the line's "
                             "face is shaped at run time\n",
                             unsigned(a), unsigned(b));
                face.pairs.clear();
                hb_buffer_destroy(buffer);
                return;
            }
            const int adjustment =
                pair.positions[0].x_advance - hb_font_get_glyph_h_advance(face.font, ga);
            if (adjustment != 0)
                face.pairs[{ga, gb}] = adjustment;
        }
    std::mt19937 random(128);
    std::uniform_int_distribution<std::size_t> pick(0, simple.size() - 1);
    std::uniform_int_distribution<int> length(1, 12);
    for (int n = 0; n < 50000; ++n) {
        std::u32string text;
        for (int i = length(random); i > 0; --i)
            text += simple[pick(random)];
        if (!laidOutAsTable(face, shape(face.font, buffer, text, language), text)) {
            std::fprintf(stderr, "make_face_tables: HarfBuzz lays out a string otherwise than "
                                 "its pairs; the line's face is shaped at run time\n");
            face.pairs.clear();
            hb_buffer_destroy(buffer);
            return;
        }
    }
    face.pairsMeasured = true;
    hb_buffer_destroy(buffer);
}

// A C++ string literal of bytes, in lines of about 100 characters: printable
// ASCII as itself, other bytes as three-digit octal escapes.
std::string literal(const std::string& bytes) {
    std::string out = "\"";
    std::size_t line = 0;
    for (const char c : bytes) {
        if (line >= 100) {
            out += "\"\n    \"";
            line = 0;
        }
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '"' && c != '\\' && c != '?') {
            out += c;
            ++line;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", u);
            out += escape;
            line += 4;
        }
    }
    return out + "\"";
}

void write(std::ostream& out, const Face& face, const std::string& language) {
    hb_face_t* hbFace = hb_font_get_face(face.font);
    const unsigned glyphCount = hb_face_get_glyph_count(hbFace);
    std::string text;
    const auto span = [&text](const std::string& part) {
        std::ostringstream entry;
        entry << '{' << text.size() << ", " << part.size() << '}';
        text += part;
        return entry.str();
    };
    // The outlines of every glyph of a face that is shaped (its features may
    // give glyphs no character maps), of the mapped glyphs of the others.
    std::set<unsigned> mapped{0};
    for (const auto& [c, glyph] : face.characters)
        mapped.insert(glyph);
    const auto outlined = [&](unsigned glyph) { return face.shaped || mapped.count(glyph) > 0; };
    out << "const GlyphEntry " << face.symbol << "_glyphs[] = {\n";
    for (unsigned g = 0; g < glyphCount; ++g) {
        char name[64] = "";
        if (!hb_font_get_glyph_name(face.font, g, name, sizeof name))
            name[0] = '\0';
        hb_glyph_extents_t e{};
        hb_font_get_glyph_extents(face.font, g, &e);
        out << "    {" << hb_font_get_glyph_h_advance(face.font, g) << ", {" << e.x_bearing << ", "
            << e.y_bearing + e.height << ", " << e.x_bearing + e.width << ", " << e.y_bearing
            << "}, " << span(name) << ", " << span(outlined(g) ? outline(face.font, g) : "")
            << "},\n";
    }
    out << "};\n\nconst char " << face.symbol << "_text[] =\n    " << literal(text) << ";\n";
    out << "\nconst MappedCharacter " << face.symbol << "_characters[] = {\n";
    for (const auto& [c, glyph] : face.characters) {
        const auto simple = face.simple.find(c);
        const bool isSimple = face.pairsMeasured && simple != face.simple.end() && simple->second;
        out << "    {0x" << std::hex << unsigned(c) << std::dec << ", " << glyph << ", "
            << (isSimple ? "true" : "false") << "},\n";
    }
    out << "};\n\n";
    if (!face.pairs.empty()) {
        out << "const GlyphPair " << face.symbol << "_pairs[] = {\n";
        for (const auto& [glyphs, adjustment] : face.pairs)
            out << "    {" << glyphs.first << ", " << glyphs.second << ", " << adjustment << "},\n";
        out << "};\n\n";
    }
    const unsigned upem = hb_face_get_upem(hbFace);
    hb_font_extents_t extents{};
    double ascender = 0.8 * upem, descender = 0.2 * upem;
    if (hb_font_get_h_extents(face.font, &extents)) {
        ascender = extents.ascender;
        descender = -extents.descender;
    }
    std::ostringstream numbers;
    numbers.precision(17);
    numbers << ascender << ", " << descender;
    if (!face.lineHeights.empty()) {
        out << "const std::uint16_t " << face.symbol << "_line_heights[] = {";
        for (std::size_t i = 0; i < face.lineHeights.size(); ++i)
            out << (i % 16 == 0 ? "\n    " : " ") << face.lineHeights[i] << ",";
        out << "\n};\n\n";
    }
    out << "const FaceTable " << face.symbol << "_table{" << upem << ", " << numbers.str() << ", "
        << face.symbol << "_characters, " << face.characters.size() << ", " << face.symbol
        << "_glyphs, " << glyphCount << ", "
        << (face.pairs.empty() ? std::string("nullptr") : face.symbol + "_pairs") << ", "
        << face.pairs.size() << ", " << face.symbol << "_text, "
        << quoted(face.pairsMeasured ? language : "") << ", "
        << (face.lineHeights.empty() ? std::string("nullptr") : face.symbol + "_line_heights")
        << ", " << face.lineHeights.size() << "};\n\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        fail("usage: make_face_tables OUTPUT.cpp LANGUAGE LINE_FACE.ttf [HR_FACE.ttf...]");
    const std::string language = argv[2];
    std::vector<Face> faces;
    faces.push_back(load(argv[3], "line"));
    faces.front().shaped = true;
    measureLineHeights(faces.front(), argv[3]);
    measurePairs(faces.front(), hb_language_from_string(language.c_str(), -1));
    for (int i = 4; i < argc; ++i)
        faces.push_back(load(argv[i], "hr" + std::to_string(i - 4)));

    std::ostringstream out;
    out << "// Generated by make_face_tables from the program's faces. Do not edit.\n"
           "#include \"facetables.h\"\n\nnamespace tavimo::faces {\n\nnamespace {\n\n";
    for (const Face& face : faces)
        write(out, face, language);
    out << "} // namespace\n\nconst FaceTable& lineFaceTable() {\n    return line_table;\n}\n\n"
           "const FaceTable& hrFaceTable(std::size_t index) {\n"
           "    static const FaceTable* const tables[] = {";
    for (std::size_t i = 1; i < faces.size(); ++i)
        out << (i > 1 ? ", " : "") << "&" << faces[i].symbol << "_table";
    out << "};\n    return *tables[index];\n}\n\n} // namespace tavimo::faces\n";
    for (Face& face : faces)
        hb_font_destroy(face.font);

    // Written only when changed, so that what depends on it is not rebuilt.
    std::ifstream old(argv[1], std::ios::binary);
    std::ostringstream oldText;
    oldText << old.rdbuf();
    if (oldText.str() != out.str()) {
        std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file.flush())
            fail(std::string("cannot write ") + argv[1]);
    }
    return 0;
}
