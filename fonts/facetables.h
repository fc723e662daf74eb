// What the program needs to know of its own faces (the "hr" faces and the
// human-readable line's face), measured at build time by make_face_tables
// with HarfBuzz: metrics, character map, every glyph's advance, ink box, name
// and outline, and for the line's face how HarfBuzz spaces every
// pair of its characters. A picture, SVG or EPS file drawn in these faces then
// needs no font library to lay out or outline its text. Plain data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavimo::faces {

// The unit of the outlines' path data: this many font units (a 256-unit em
// for a 2048-unit face: 0.4 % of the em, 0.03 pt at the line's usual 8 pt).
inline constexpr int kOutlineGrid = 8;

// A text of a face's table: offset and length in FaceTable::text. (Offsets,
// not pointers: the tables are constant data the loader never relocates.)
struct TableText {
    std::uint32_t offset;
    std::uint32_t length;
};

struct GlyphEntry {
    int advance;         // horizontal, font units
    std::int16_t box[4]; // ink box: x min, y min, x max, y max, font units (y up)
    TableText name;      // "zero", "parenleft"; empty when the face names none
    // The outline as commands in units of kOutlineGrid font units, y up:
    // 'm' (move), 'l' (line), 'q' (quadratic curve), 'c' (cubic curve), each
    // followed by its numbers (2, 2, 4 and 6: the points relative to the
    // start, every point rounded and each command starting at the rounded
    // end of the one before), and 'z' (close: back to the contour's first
    // point). A number is zigzag coded (0, -1, 1, -2 … as 0, 1, 2, 3 …) in
    // bytes of seven bits, low bits first, each but the last with its high
    // bit set. Empty for a glyph without ink.
    TableText outline;
};

struct MappedCharacter {
    char32_t character;
    std::uint16_t glyph;
    // HarfBuzz shapes the character, alone and beside every other simple
    // character, as its glyph at its advance plus the pair's adjustment
    // (FaceTable::pairs), without offsets or substitutions.
    bool simple;
};

// HarfBuzz's adjustment of the first glyph's advance when second follows it.
struct GlyphPair {
    std::uint16_t first;
    std::uint16_t second;
    std::int16_t adjustment; // font units
};

struct FaceTable {
    int unitsPerEm;
    double ascender;                   // font units
    double descender;                  // font units, positive
    const MappedCharacter* characters; // by character
    std::size_t characterCount;
    const GlyphEntry* glyphs; // by glyph index
    std::size_t glyphCount;
    const GlyphPair* pairs; // by first, then second; only those not zero
    std::size_t pairCount;
    const char* text; // the glyphs' names and outlines
    // The script and language the pairs were measured in: text of simple
    // characters shaped in them is laid out from the table alone.
    std::string_view language; // "en"; empty: the pairs were not measured
    // The line's height in whole pixels as FreeType gives it at an em of
    // n + 1 pixels (its size's ascender less its descender, rounded up), for
    // ems of 1 to lineHeightCount pixels; none for a face that is not the
    // line's.
    const std::uint16_t* lineHeights;
    std::size_t lineHeightCount;
};

inline std::string_view textOf(const FaceTable& table, TableText text) {
    return {table.text + text.offset, text.length};
}

// The character's entry, or null when the face does not map it.
const MappedCharacter* findCharacter(const FaceTable& table, char32_t c);

// The adjustment of the pair of glyphs (0 for most pairs).
int pairAdjustment(const FaceTable& table, unsigned first, unsigned second);

// The tables of the program's faces (facefiles.h), in the same order.
const FaceTable& lineFaceTable();
const FaceTable& hrFaceTable(std::size_t index); // StrivaneABhr-a … StrivaneChr-f

} // namespace tavimo::faces
