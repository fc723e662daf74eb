// Stand-in until the picture module's vector writer is merged.
#include "bars.h"

#include <facegeometry.h>

#include <cairo.h>

namespace tavimo::labels {

namespace {

// Maps a character of the bar code font to its symbol value, which drawBars uses as the index into
// the pattern table. The two families are one apart: 'A' (65) gives 33 for Family::AB and 32
// otherwise. A character outside the ranges gives -1.
int symbolValue(char32_t c, Family family) {
    if (c >= kStartA && c <= kStartC)
        return int(c - kStartA) + 103;
    if (family == Family::AB) {
        if (c == 228)
            return 0;
        if (c == kAltQuote)
            return 2;
        if (c >= 33 && c <= 122)
            return int(c) - 32;
        if (c >= 194 && c <= 205)
            return int(c) - 103;
    } else {
        if (c == kAltQuote)
            return 1;
        if (c >= 33 && c <= 122)
            return int(c) - 33;
        if (c >= 194 && c <= 206)
            return int(c) - 104;
    }
    return -1;
}

} // namespace

// Reads each pattern as digits that are widths in modules, bar and gap in turn, starting with a
// bar: '2' at a module of 1.5 is 3 points. Unknown characters take no room.
void drawBars(cairo_t* cr, const LabelDrawing& label) {
    double x = label.x;
    for (char32_t c : label.fontString) {
        std::string_view pattern;
        if (c == kStop) {
            pattern = faces::k_stop_pattern;
        } else {
            const int value = symbolValue(c, label.family);
            if (value < 0)
                continue;
            pattern = faces::k_patterns[std::size_t(value)];
        }
        bool bar = true;
        for (char w : pattern) {
            const double width = (w - '0') * label.module;
            if (bar)
                cairo_rectangle(cr, x, label.y, width, label.barHeight);
            x += width;
            bar = !bar;
        }
    }
    cairo_fill(cr);
}

} // namespace tavimo::labels
