// The "hr" face files, embedded in the program without Qt: the picture
// renderer draws their lettering from them.
#pragma once

#include <array>
#include <string_view>

namespace tavimo::faces {

struct FaceFile {
    std::string_view fileName; // "StrivaneABhr-a.ttf"
    const unsigned char* begin;
    const unsigned char* end;
};

// StrivaneABhr-a to -f, then StrivaneChr-a to -f.
const std::array<FaceFile, 12>& hrFaceFiles();

} // namespace tavimo::faces
