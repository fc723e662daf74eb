// Writers for the picture formats of the export: BMP, GIF, JPEG and PNG.
// None of them writes a resolution value into the file.
#pragma once

#include <QImage>
#include <QString>

namespace tavimo {

enum class ImageFormat { Bmp, Gif, Jpeg, Png };

// Writes image to path in the given format, replacing an existing file.
// - Bmp: 24-bit Windows bitmap, bottom-up, no pixels-per-metre values.
// - Gif: at most 256 colours; the exact colours when the picture has no more,
//   otherwise an optimised palette; no transparent colour.
// - Jpeg: baseline, quality 90, JFIF without density units (1:1).
// - Png: 8-bit greyscale when every pixel is grey, else 8-bit RGB; not
//   interlaced, deflate level 7, no pHYs chunk.
// Throws UserError naming the file and the reason when it cannot be created or
// written; a partly written file is removed.
void writeImage(const QImage& image, const QString& path, ImageFormat format);

} // namespace tavimo
