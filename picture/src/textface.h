// The faces of the text shaper (tavimo/picture/text.h) as its renderers see
// them: HarfBuzz's font for shaping, metrics and outlines, and on demand a
// FreeType face (the pictures' raster glyphs) or a Cairo face (PDF pages).
// Every face is read by HarfBuzz from its bytes: the program's own faces from
// memory, fontconfig's from their files; FreeType and Cairo are loaded only
// when a renderer asks for them.
#pragma once

#include <tavimo/encoder.h>
#include <tavimo/picture/text.h>

#include <cstddef>
#include <string>

typedef struct hb_font_t hb_font_t;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct _cairo_font_face cairo_font_face_t;

namespace tavimo::text {

struct Face {
    hb_font_t* shaper = nullptr; // HarfBuzz's own functions at the face's units per em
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

// The glyph of a character in a face, 0 when it has none.
unsigned glyphOf(const Face& face, char32_t c);

// A new FreeType face on the face's bytes, for a renderer that sets its own
// sizes (the caller closes it). Throws PictureError when it cannot be read.
FT_Face openFreeTypeFace(FT_Library library, const Face& face);

// Cairo's face of the face (unhinted outlines), made once and kept.
cairo_font_face_t* cairoFace(const Face& face);

} // namespace tavimo::text
