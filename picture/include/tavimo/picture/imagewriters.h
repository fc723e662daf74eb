// Writers for the picture formats of the export: BMP, GIF, JPEG and PNG.
// None of them writes a resolution value into the file.
#pragma once

#include <tavimo/picture/exportchoices.h>
#include <tavimo/picture/picture.h>

#include <string>

namespace tavimo {

class ReplacementGroup;

// Writes picture to path in the given format, replacing an existing file.
// - Bmp: 24-bit Windows bitmap, bottom-up, no pixels-per-metre values.
// - Gif: the picture's grey levels as its palette (never more than 256); no
//   transparent colour.
// - Jpeg: baseline colour, quality 90, JFIF without density units (1:1).
// - Png: greyscale at the least depth that keeps every level: 1 bit a pixel
//   for black and white alone, 2 for the renderer's four levels (multiples of
//   85), 4 for multiples of 17, else 8; not interlaced, deflate level 7 with
//   the run-length strategy (a 16 KB window, memory level 6), no pHYs chunk.
// Throws PictureError naming the file and the reason when it cannot be
// created or written; a partly written file is removed. With a group, the
// complete file is handed to it and replaces path at the group's commit().
void writeImage(const Picture& picture, const std::string& path, ImageFormat format,
                ReplacementGroup* group = nullptr);

} // namespace tavimo
