// The picture export of tavimo-encode: the bar code of one item saved as a
// BMP, GIF, JPEG or PNG file, drawn as the main window's export dialog draws
// it. This header is free of Qt: the batch path includes it without creating
// any Qt object; only ExportPicture starts the GUI application it needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <tavimo/encoder.h>

#include "batch.h"

namespace tavimo::cli {

struct PictureOptions {
    std::string path;
    int resolution = 600; // 300, 600, 900 or 1200 dpi
    char height = 'd';    // 'a' to 'f'
    int widthPoints = 22; // the Width box value
    bool humanReadable = false;
};

// Whether the extension of path names a picture format (.bmp, .gif, .jpg,
// .jpeg or .png, in any case).
bool IsPictureFileName(std::string_view path);

// Keeps the result of the one item that is exported.
class PictureSink : public ItemSink {
public:
    void consume(const Item& item) override;
    // The encoding of the last item, when it succeeded.
    const std::optional<Encoding>& encoding() const { return encoding_; }

private:
    std::optional<Encoding> encoding_;
};

// Draws the bar code of encoding (made in mode) and writes it to
// options.path in the format of its extension. Creates the GUI application
// (on the offscreen platform when there is no display) and registers the
// bar code faces first. Returns the empty text on success, otherwise the
// reason.
std::string ExportPicture(const PictureOptions& options, Mode mode, const Encoding& encoding);

} // namespace tavimo::cli
