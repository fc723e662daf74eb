#include "outlinefaces.h"

#include <hb.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

namespace tavimo::outlines {

namespace {

std::mutex mutex;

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
    Cache& cache = caches()[face.shaper];
    std::map<unsigned, std::string>& paths = postScript ? cache.ps : cache.svg;
    const auto found = paths.find(glyph);
    if (found != paths.end())
        return found->second;
    PathWriter writer;
    writer.postScript = postScript;
    hb_font_get_glyph_shape(face.shaper, glyph, drawFuncs(), &writer);
    return paths.emplace(glyph, std::move(writer.out)).first->second;
}

} // namespace

std::string svgPath(const Face& face, unsigned glyph) {
    return pathOf(face, glyph, false);
}

std::string postScriptPath(const Face& face, unsigned glyph) {
    return pathOf(face, glyph, true);
}

std::string glyphName(const Face& face, unsigned glyph) {
    char name[64] = "";
    if (!hb_font_get_glyph_name(face.shaper, glyph, name, sizeof name))
        return std::string();
    return name;
}

double advanceOf(const Face& face, unsigned glyph) {
    return hb_font_get_glyph_h_advance(face.shaper, glyph);
}

void boxOf(const Face& face, unsigned glyph, int box[4]) {
    hb_glyph_extents_t e{};
    hb_font_get_glyph_extents(face.shaper, glyph, &e);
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
