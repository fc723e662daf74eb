#include "outlinefaces.h"

#include <tavimo/picture/exportrender.h>
#include <tavimo/picture/picture.h>

#include "facefiles.h"

#include <hb.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

namespace tavimo::outlines {

namespace {

std::mutex mutex;

int heightIndex(char height) {
    return height >= 'a' && height <= 'f' ? height - 'a' : 3;
}

int readShort(const char* at) {
    return int(std::int16_t(std::uint16_t((unsigned char)at[0] << 8 | (unsigned char)at[1])));
}

// A face on a blob of the font file's bytes, its metrics from hhea (as
// FreeType reports them, so every file places the line alike).
Face faceOf(hb_blob_t* blob) {
    Face face;
    hb_face_t* hbFace = hb_face_create(blob, 0);
    face.unitsPerEm = hb_face_get_upem(hbFace);
    hb_blob_t* hhea = hb_face_reference_table(hbFace, HB_TAG('h', 'h', 'e', 'a'));
    unsigned length = 0;
    const char* data = hb_blob_get_data(hhea, &length);
    if (data && length >= 8) {
        face.ascender = readShort(data + 4);
        face.descender = readShort(data + 6);
    }
    hb_blob_destroy(hhea);
    face.font = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    return face;
}

struct Cache {
    std::map<unsigned, std::string> svg;
    std::map<unsigned, std::string> ps;
};

std::map<const hb_font_t*, Cache>& caches() {
    static std::map<const hb_font_t*, Cache> all;
    return all;
}

// The outline drawn into path data: every point rounded to whole font units,
// each command relative to the rounded point before, so no error adds up.
struct PathWriter {
    bool postScript = false;
    std::string out;
    long x = 0; // the current point, rounded
    long y = 0;
    double fx = 0; // the current point, exact
    double fy = 0;
    long startX = 0; // the contour's first point, where closing returns
    long startY = 0;

    void number(long v) {
        char text[24];
        std::snprintf(text, sizeof text, "%ld", v);
        if (!postScript && !out.empty() && v >= 0) {
            const char last = out.back();
            if ((last >= '0' && last <= '9') || last == '.')
                out += ' ';
        } else if (postScript && !out.empty() && out.back() != ' ' && out.back() != '\n') {
            out += ' ';
        }
        out += text;
    }
    // Appends the point relative to the current one and moves there.
    void to(double px, double py) {
        const long rx = std::lround(px);
        const long ry = std::lround(py);
        number(rx - x);
        number(ry - y);
        x = rx;
        y = ry;
        fx = px;
        fy = py;
    }
    void command(const char* svg, const char* ps) {
        if (postScript) {
            if (*ps) {
                out += ' ';
                out += ps;
            }
        } else {
            out += svg;
        }
    }
};

constexpr float kGrid = float(kOutlineGrid);

void moveTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    auto* w = static_cast<PathWriter*>(data);
    x /= kGrid;
    y /= kGrid;
    // The first point is relative to the origin: in PostScript a moveto,
    // since a glyph's procedure starts without a current point.
    const bool first = w->out.empty();
    if (!w->postScript)
        w->command("m", "");
    w->to(x, y);
    w->startX = w->x;
    w->startY = w->y;
    if (w->postScript)
        w->command("", first ? "M" : "m");
}

void lineTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    auto* w = static_cast<PathWriter*>(data);
    x /= kGrid;
    y /= kGrid;
    if (!w->postScript)
        w->command("l", "");
    w->to(x, y);
    if (w->postScript)
        w->command("", "l");
}

void quadraticTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x,
                 float y, void*) {
    auto* w = static_cast<PathWriter*>(data);
    cx /= kGrid;
    cy /= kGrid;
    x /= kGrid;
    y /= kGrid;
    // Both relative to the start: the control point and the end point (the
    // EPS's q procedure takes them as SVG's q does).
    w->command("q", "");
    const long sx = w->x, sy = w->y;
    w->number(std::lround(cx) - sx);
    w->number(std::lround(cy) - sy);
    w->to(x, y);
    w->command("", "q");
}

void cubicTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
             float c2y, float x, float y, void*) {
    auto* w = static_cast<PathWriter*>(data);
    c1x /= kGrid;
    c1y /= kGrid;
    c2x /= kGrid;
    c2y /= kGrid;
    x /= kGrid;
    y /= kGrid;
    if (!w->postScript)
        w->command("c", "");
    const long sx = w->x, sy = w->y;
    w->number(std::lround(c1x) - sx);
    w->number(std::lround(c1y) - sy);
    w->number(std::lround(c2x) - sx);
    w->number(std::lround(c2y) - sy);
    w->to(x, y);
    if (w->postScript)
        w->command("", "c");
}

void closePath(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
    auto* w = static_cast<PathWriter*>(data);
    w->command("z", "h");
    w->x = w->startX;
    w->y = w->startY;
    w->fx = double(w->startX);
    w->fy = double(w->startY);
}

hb_draw_funcs_t* drawFuncs() {
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(f, moveTo, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(f, lineTo, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(f, quadraticTo, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(f, cubicTo, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(f, closePath, nullptr, nullptr);
        return f;
    }();
    return funcs;
}

std::string pathOf(const Face& face, unsigned glyph, bool postScript) {
    std::lock_guard lock(mutex);
    Cache& cache = caches()[face.font];
    std::map<unsigned, std::string>& paths = postScript ? cache.ps : cache.svg;
    const auto found = paths.find(glyph);
    if (found != paths.end())
        return found->second;
    PathWriter writer;
    writer.postScript = postScript;
    hb_font_get_glyph_shape(face.font, glyph, drawFuncs(), &writer);
    return paths.emplace(glyph, std::move(writer.out)).first->second;
}

} // namespace

const Face& lineFace() {
    std::lock_guard lock(mutex);
    static Face face;
    if (!face.font) {
        const faces::FaceFile& file = faces::lineFaceFile();
        hb_blob_t* blob =
            hb_blob_create(reinterpret_cast<const char*>(file.begin), unsigned(file.end - file.begin),
                           HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        face = faceOf(blob);
        hb_blob_destroy(blob);
    }
    return face;
}

const Face& hrFace(Family family, char height) {
    std::lock_guard lock(mutex);
    static std::array<Face, 12> faces;
    const std::size_t index = (family == Family::AB ? 0 : 6) + std::size_t(heightIndex(height));
    Face& face = faces[index];
    if (!face.font) {
        const faces::FaceFile& file = faces::hrFaceFiles()[index];
        hb_blob_t* blob =
            hb_blob_create(reinterpret_cast<const char*>(file.begin), unsigned(file.end - file.begin),
                           HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        face = faceOf(blob);
        hb_blob_destroy(blob);
    }
    return face;
}

std::vector<Glyph> shapeLine(const Face& face, std::u32string_view text, double* advance) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), int(text.size()),
                        0, int(text.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_buffer_set_language(buffer, hb_language_from_string("en", -1));
    hb_shape(face.font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    std::vector<Glyph> glyphs;
    glyphs.reserve(count);
    double pen = 0;
    for (unsigned g = 0; g < count; ++g) {
        Glyph glyph;
        glyph.id = infos[g].codepoint;
        glyph.x = pen + positions[g].x_offset;
        glyph.y = positions[g].y_offset;
        pen += positions[g].x_advance;
        // The characters of a cluster go with its last glyph (left to right:
        // clusters only grow).
        if (g + 1 == count || infos[g + 1].cluster != infos[g].cluster) {
            const std::size_t from = infos[g].cluster;
            const std::size_t to = g + 1 < count ? infos[g + 1].cluster : text.size();
            for (std::size_t i = from; i < to && i < text.size(); ++i)
                glyph.text += text[i];
        }
        glyphs.push_back(std::move(glyph));
    }
    hb_buffer_destroy(buffer);
    if (advance)
        *advance = pen;
    return glyphs;
}

unsigned glyphOf(const Face& face, char32_t c) {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(face.font, hb_codepoint_t(c), &glyph) ? unsigned(glyph) : 0;
}

std::string svgPath(const Face& face, unsigned glyph) {
    return pathOf(face, glyph, false);
}

std::string postScriptPath(const Face& face, unsigned glyph) {
    return pathOf(face, glyph, true);
}

std::string glyphName(const Face& face, unsigned glyph) {
    char name[64] = "";
    if (!hb_font_get_glyph_name(face.font, glyph, name, sizeof name))
        return std::string();
    return name;
}

double advanceOf(const Face& face, unsigned glyph) {
    return hb_font_get_glyph_h_advance(face.font, glyph);
}

void boxOf(const Face& face, unsigned glyph, int box[4]) {
    hb_glyph_extents_t e{};
    hb_font_get_glyph_extents(face.font, glyph, &e);
    box[0] = e.x_bearing;
    box[1] = e.y_bearing + e.height;
    box[2] = e.x_bearing + e.width;
    box[3] = e.y_bearing;
}

void appendNumber(std::string& out, double value) {
    char text[32];
    long long thousandths = std::llround(value * 1000);
    if (thousandths == 0) {
        out += '0';
        return;
    }
    const bool negative = thousandths < 0;
    if (negative)
        thousandths = -thousandths;
    int n = std::snprintf(text, sizeof text, "%s%lld.%03lld", negative ? "-" : "",
                          thousandths / 1000, thousandths % 1000);
    while (text[n - 1] == '0')
        --n;
    if (text[n - 1] == '.')
        --n;
    out.append(text, std::size_t(n));
}

void appendFactor(std::string& out, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", value);
    out += text;
}

} // namespace tavimo::outlines
