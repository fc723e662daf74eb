// The one text shaper: a line shaped by HarfBuzz into one value (glyphs,
// positions, clusters, missing characters) that every renderer draws — Cairo
// (label sheets, label designs, the PDF's human-readable line) with draw()
// below, the pictures' raster glyphs (exportrender.cpp) and the SVG and EPS
// outlines (svgeps.cpp). The faces are fontconfig's, for a family asked by
// name, or the program's own face of the human-readable line, built in and
// found without fontconfig (a picture loads no fontconfig: its configuration
// costs a process about 10 ms). A line of that face's plain characters (all
// of printable ASCII and Latin-1 but the soft hyphen) is laid out from the
// face's table, HarfBuzz's layout measured at build time, without loading
// HarfBuzz (facetables.h); the same glyphs at the same positions, to the
// bit, as HarfBuzz gives. Right-to-left scripts are laid out right to
// left, combining marks stay on their base, and a character the asked face
// lacks comes from the next face fontconfig offers for the pattern; a
// character no installed face has is left out of the drawing and named in the
// shaped line's `missing`, for the caller to report. Plain C++ without Qt.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace tavimo::text {

struct Face; // a loaded face, owned by the shaper

// The program's own face of the human-readable line ("Tavimo Line Sans":
// Liberation Sans cut down to printable ASCII and Latin-1), loaded once
// without a font library: HarfBuzz reads it only when text needs shaping
// beyond its table (then a PictureError is thrown should it be unreadable).
const Face& builtInLineFace();

// What fontconfig is asked for, or the face to use.
struct FontSpec {
    // A face of the program's own (builtInLineFace()): the text is shaped in
    // it alone, without fontconfig; a character it lacks is drawn as its
    // missing-character glyph and named in `missing`. Null: fontconfig's.
    const Face* face = nullptr;
    std::string family = "Sans";
    // A face file to use first (the face a drawing was measured with); the
    // family's faces give what it lacks. Empty: the family's best face.
    std::string file;
    // The em, in the unit the shaped line's positions come in: points for a
    // page, pixels for a picture, the face's units per em for font units.
    double size = 10;
    // The text's language (a BCP 47 tag, "en"); empty: the process's locale's.
    std::string language;
    bool bold = false;
    bool italic = false;
    // Every glyph's advance and offset rounded to a whole point, as Pango
    // lays text out (gLabels' designs are measured that way).
    bool wholePointAdvances = false;
    // Positions on a grid of 1/subdivisions of the size's unit: the face
    // scaled to size x subdivisions (taken as a whole number) and every
    // advance and offset rounded there, as FreeType places a picture's glyphs
    // at 1/64 pixel. 0: exact.
    int subdivisions = 0;
};

// One glyph, its origin from the line's start on the baseline (y down), in
// the unit of the font's size.
struct PlacedGlyph {
    unsigned long index = 0;
    double x = 0;
    double y = 0;
};

// Glyphs of one face and direction, in visual order, with the text they show
// (logical order) and the clusters that tie them to it.
struct ShapedRun {
    const Face* face = nullptr;
    std::vector<PlacedGlyph> glyphs;
    std::string text;                          // UTF-8
    std::vector<std::pair<int, int>> clusters; // bytes of text, glyphs
    bool backward = false;                     // right to left: clusters from the end
};

// The characters each glyph of a run ends: for each glyph in visual order,
// the text of its cluster on the cluster's last glyph, empty on the others.
std::vector<std::u32string> glyphTexts(const ShapedRun& run);

struct ShapedLine {
    double size = 0;    // the font's size
    double width = 0;   // advance of the whole line, in the size's unit
    double ascent = 0;  // of the first face asked for, in the size's unit
    double descent = 0; // positive, in the size's unit
    std::vector<ShapedRun> runs;
    std::u32string missing; // characters no installed face has, each once
};

class TextShaper {
public:
    TextShaper();
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    // The process's shaper. Its faces live as long as the process (Cairo
    // surfaces may hold on to them), and its calls may come from any thread.
    static TextShaper& shared();

    // Shapes one line (no line breaks; control characters are skipped,
    // except in a face of the program's own). Text that is not UTF-8 is read
    // with U+FFFD for its bad bytes. A run of characters of no script of
    // their own (digits, spaces, punctuation) is shaped as Latin.
    ShapedLine shape(std::string_view utf8, const FontSpec& font);
    ShapedLine shape(std::u32string_view text, const FontSpec& font);

    // The characters of utf8 that no installed face has (each once), without
    // shaping: a check made before a record's labels are drawn.
    std::u32string missingCharacters(std::string_view utf8, const FontSpec& font);

    // Draws a shaped line with its start at x and its baseline at y, scaled
    // by scale (a line shrunk to fit), in cr's current source.
    void draw(cairo_t* cr, const ShapedLine& line, double x, double y, double scale = 1) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "U+05D0 (א), U+1F600 (😀)": characters named for a message.
std::string describeCharacters(std::u32string_view characters);

} // namespace tavimo::text
