// The faces of the vector files as outlines, through HarfBuzz alone: the
// human-readable line's face and the "hr" bar code faces, their metrics, the
// line shaped into glyph positions, and each glyph's outline written once as
// SVG or PostScript path data in font units. The SVG and EPS writers draw
// with these; no FreeType, fontconfig or Cairo is needed for them.
#pragma once

#include <tavimo/encoder.h>

#include <string>
#include <string_view>
#include <vector>

typedef struct hb_font_t hb_font_t;

namespace tavimo::outlines {

struct Face {
    hb_font_t* font = nullptr; // at its units per em: positions in font units
    double unitsPerEm = 2048;
    double ascender = 0; // font units, from the face's hhea table
    double descender = 0;
};

// Loaded once a run and kept. Throw PictureError when the face is missing.
const Face& lineFace();
const Face& hrFace(Family family, char height);

// One shaped glyph: its id, its pen position in font units, and the text of
// the cluster it ends (empty for the glyphs before the last of a cluster).
struct Glyph {
    unsigned id = 0;
    double x = 0;
    double y = 0;
    std::u32string text;
};

// The line's text shaped in face (left to right, Latin), as PDF, SVG and EPS
// place it; advance is the pen position after the last glyph.
std::vector<Glyph> shapeLine(const Face& face, std::u32string_view text, double* advance = nullptr);

// The glyph of a character in face, 0 when it has none.
unsigned glyphOf(const Face& face, char32_t c);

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
