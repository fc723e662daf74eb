// Text drawn into Cairo: a line of UTF-8 shaped by HarfBuzz on FreeType faces
// that fontconfig finds, and drawn as glyphs with the text attached (a PDF's
// words can be searched and copied). Right-to-left scripts are laid out right
// to left, combining marks stay on their base, and a character the asked face
// lacks comes from the next face fontconfig offers for the pattern; a
// character no installed face has is left out of the drawing and named in the
// shaped line's `missing`, for the caller to report. Plain C++ without Qt,
// shared by every part that puts text on a Cairo surface (the vector files'
// human-readable line, label sheets and label designs).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace tavimo::text {

// What fontconfig is asked for.
struct FontSpec {
    std::string family = "Sans";
    // A face file to use first (the face a drawing was measured with); the
    // family's faces give what it lacks. Empty: the family's best face.
    std::string file;
    double size = 10; // points (em)
    bool bold = false;
    bool italic = false;
    // Every glyph's advance and offset rounded to a whole point, as Pango
    // lays text out (gLabels' designs are measured that way).
    bool wholePointAdvances = false;
};

struct Face; // a loaded face, owned by the shaper

// One glyph, its origin from the line's start on the baseline, in points.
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

struct ShapedLine {
    double size = 0;    // points
    double width = 0;   // advance of the whole line, points
    double ascent = 0;  // of the first face asked for, points
    double descent = 0; // positive, points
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

    // Shapes one line (no line breaks; control characters are skipped).
    // Text that is not UTF-8 is read with U+FFFD for its bad bytes.
    ShapedLine shape(std::string_view utf8, const FontSpec& font);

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
