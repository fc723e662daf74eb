// The faces of the text shaper (tavimo/picture/text.h) as its renderers see
// them: the program's own faces carry their tables, measured at build time
// (facetables.h: metrics, character map, outlines, the line face's pairs);
// HarfBuzz's font serves shaping and metrics where no table does, and on
// demand a FreeType face (the pictures' raster glyphs) or a Cairo face (PDF
// pages). Every face is read by HarfBuzz from its bytes, the program's own
// from memory and only when first needed, fontconfig's from their files;
// FreeType and Cairo are loaded only when a renderer asks for them.
#pragma once

#include <tavimo/encoder.h>
#include <tavimo/picture/text.h>

#include <cstddef>
#include <string>

typedef struct hb_font_t hb_font_t;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct _cairo_font_face cairo_font_face_t;

namespace tavimo::faces {
struct FaceTable;
}

namespace tavimo::text {

struct Face {
    const faces::FaceTable* table = nullptr; // a face of the program's own
    // HarfBuzz's own functions at the face's units per em; for a face of the
    // program's own made when first needed (hbFont()).
    mutable hb_font_t* shaper = nullptr;
    double unitsPerEm = 1000;
    double ascender = 0;  // font units
    double descender = 0; // font units, positive
    // Where the face's bytes are: in the program, or in a file.
    const unsigned char* bytes = nullptr;
    std::size_t length = 0;
    std::string file;
    int index = 0;
    std::string name;                           // for messages: the file's name
    mutable cairo_font_face_t* cairo = nullptr; // made by cairoFace()
};

// The "hr" bar code face of a family and height letter ('a' to 'f'), built
// into the program: the lettering under the bars. Throws PictureError when it
// cannot be read.
const Face& letteringFace(Family family, char height);

// The human-readable line's font: the program's own face at an em of size,
// the text taken as English, positions exact.
FontSpec humanReadableLineFont(double size);

// HarfBuzz's font of the face, made on first use.
hb_font_t* hbFont(const Face& face);

// The glyph of a character in a face, 0 when it has none.
unsigned glyphOf(const Face& face, char32_t c);

// A new FreeType face on the face's bytes, for a renderer that sets its own
// sizes (the caller closes it). Throws PictureError when it cannot be read.
FT_Face openFreeTypeFace(FT_Library library, const Face& face);

// Cairo's face of the face (unhinted outlines), made once and kept.
cairo_font_face_t* cairoFace(const Face& face);

} // namespace tavimo::text
