// The "hr" face files and the human-readable line's face, embedded in the
// program without Qt: the picture renderer draws the lettering and the line
// from them.
#pragma once

#include <array>
#include <string_view>

namespace tavimo::faces {

struct FaceTable; // facetables.h

struct FaceFile {
    std::string_view fileName; // "StrivaneABhr-a.ttf"
    const unsigned char* begin;
    const unsigned char* end;
    const FaceTable* table; // the face measured at build time
};

// StrivaneABhr-a to -f, then StrivaneChr-a to -f.
const std::array<FaceFile, 12>& hrFaceFiles();

// "Tavimo Line Sans": Liberation Sans Regular cut down to printable ASCII and
// Latin-1 (subset_line_face.py), the face of the human-readable line.
const FaceFile& lineFaceFile();

} // namespace tavimo::faces
