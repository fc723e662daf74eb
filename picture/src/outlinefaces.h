// The glyphs of the program's own faces (textface.h) as outlines, read from
// their tables (facetables.h, measured at build time): each glyph's outline
// as SVG or PostScript path data in units of kOutlineGrid font units, its
// name, advance and ink box. The SVG and EPS writers draw with these; no font
// library is loaded for them.
#pragma once

#include "facetables.h"
#include "textface.h"

#include <string>

namespace tavimo::outlines {

using text::Face;
using faces::kOutlineGrid;

// A glyph's outline, y up: SVG path data with relative commands ("m", "l",
// "q", "c", "z"), or PostScript with the procedures M (moveto, the first
// point), m (rmoveto), l (rlineto), q (a quadratic curve: control and end
// point relative to the start) and c (rcurveto) from the origin, each
// contour closed with h (closepath). Empty for a glyph without ink, and for
// a face without a table.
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
