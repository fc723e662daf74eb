// The glyphs of the shaper's faces (textface.h) as outlines, through
// HarfBuzz alone: each glyph's outline written once as SVG or PostScript path
// data in font units, its name, advance and ink box. The SVG and EPS writers
// draw with these; no FreeType, fontconfig or Cairo is needed for them.
#pragma once

#include "textface.h"

#include <string>

namespace tavimo::outlines {

using text::Face;

// The unit of the outlines' path data: this many font units (a 256-unit em
// for a 2048-unit face: 0.4 % of the em, 0.03 pt at the line's usual 8 pt).
inline constexpr int kOutlineGrid = 8;

// A glyph's outline in units of kOutlineGrid font units, y up: SVG path data
// with relative commands ("m", "l", "q", "c", "z"), or PostScript with the
// procedures M (moveto, the first point), m (rmoveto), l (rlineto), q (a quadratic curve: control and end
// point relative to the start) and c (rcurveto) from the origin, each contour
// closed with h (closepath). Computed once per glyph and kept.
std::string svgPath(const Face& face, unsigned glyph);
std::string postScriptPath(const Face& face, unsigned glyph);

// The glyph's name in the face ("zero", "parenleft"), empty when it has none.
std::string glyphName(const Face& face, unsigned glyph);

// The glyph's horizontal advance and its ink box (x min, y min, x max, y max)
// in font units.
double advanceOf(const Face& face, unsigned glyph);
void boxOf(const Face& face, unsigned glyph, int box[4]);

// A number in the files: at most three decimals, no trailing zeros.
void appendNumber(std::string& out, double value);
// A factor: seven significant digits.
void appendFactor(std::string& out, double value);

} // namespace tavimo::outlines
