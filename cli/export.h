// The picture export of tavimo-encode: the bar code of each item saved as a
// BMP, GIF, JPEG or PNG file, drawn by the export dialog's renderer, or as a
// PDF, SVG or EPS file of the same drawing. Plain C++: no GUI library is
// started, whatever the display.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavimo/encoder.h>

#include "batch.h"

namespace tavimo {
class ExportRenderer;
class ReplacementGroup;
struct Picture;
struct ExportInput;
struct BarCodeDrawing;
enum class ImageFormat;
} // namespace tavimo

namespace tavimo::cli {

struct PictureOptions {
    std::string path;     // the --export FILE or PATTERN
    int resolution = 600; // 300, 600, 900 or 1200 dpi
    char height = 'd';    // 'a' to 'f'
    int widthPoints = 22; // the Width box value
    bool humanReadable = false;
    bool greyText = false; // --grey-text: the text antialiased in greys
    // Vector files in real units (points; 0: not given): --module, --bar-height
    // and --bar-reduction.
    double modulePoints = 0;
    double barHeightPoints = 0;
    double barReductionPoints = 0;
};

// Whether the extension of path names a picture format (.bmp, .gif, .jpg,
// .jpeg, .png, .pdf, .svg or .eps, in any case).
bool IsPictureFileName(std::string_view path);

// A picture name with the item number in it: "{n}" stands for the number,
// "{n:W}" for the number zero-padded to W digits (1 to 9). The placeholder
// stands in the file name only, never in its folder, so every name stays in
// the folder the pattern names.
struct NamePattern {
    std::string before; // folder and the file name up to the placeholder
    std::string after;  // the rest of the file name
    int digits = 0;     // zero padding: the least number of digits
    std::string name(std::size_t number) const;
};

// The pattern in path, if it holds a placeholder. Sets error (and returns
// nothing) when the placeholder is malformed or stands in the folder.
std::optional<NamePattern> ParseNamePattern(std::string_view path, std::string& error);

// Writes the picture of every successful item: to the one file of options
// (for a single item), or to the name the pattern gives for the item's
// number. A picture that cannot be made or written is reported on err as
// "tavimo-encode: line N: MESSAGE" (single: "tavimo-encode: MESSAGE").
//
// The pictures of a pattern are committed in groups of kGroupFiles: made
// durable by one sync of their file system, then renamed over their names
// (ReplacementGroup), so a failure to put one in place is reported when its
// group is committed, after the items that followed it. finish() commits the
// last group; pictures not committed when the sink goes away are removed.
class PictureSink : public ItemSink {
public:
    static constexpr std::size_t kGroupFiles = 64;

    PictureSink(const PictureOptions& options, Mode mode, std::optional<NamePattern> pattern,
                FdWriter& err);
    ~PictureSink() override;
    void consume(const Item& item) override;
    // Commits the pictures waiting in the group.
    void finish();
    std::size_t failures() const { return failures_; }
    std::size_t written() const { return written_; }

private:
    BarCodeDrawing vectorLayoutOf(const ExportInput& input, ImageFormat format);
    void reportFailure(std::size_t number, std::string_view message);

    PictureOptions options_;
    Mode mode_;
    std::optional<NamePattern> pattern_;
    FdWriter& err_;
    std::unique_ptr<ExportRenderer> renderer_;
    std::unique_ptr<Picture> picture_; // the working picture, used again for every item
    std::size_t failures_ = 0;
    std::size_t written_ = 0;
    // The pictures of a pattern waiting for their group's commit, and the
    // numbers and names of their items.
    std::unique_ptr<ReplacementGroup> group_;
    struct Waiting {
        std::size_t number;
        std::string path;
    };
    std::vector<Waiting> waiting_;
};

} // namespace tavimo::cli
