/*
 * Turns encoded items into picture files. An item that encoded is laid out from its Encoding, then
 * either drawn into one working picture or described as a vector drawing, and written to the
 * single path or to a name made from its number. Numbered pictures collect in a replacement group
 * and take their final names in batches, so a failure may surface well after its item went
 * through. The list of waiting items runs in step with that group, and the caller must commit the
 * last batch before it flushes the error writer.
 */
#include "export.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <tavimo/picture/exportchoices.h>
#include <tavimo/picture/exportrender.h>
#include <tavimo/picture/imagewriters.h>
#include <tavimo/picture/vectorwriter.h>
#include <tavimo/replacefile.h>

#include <cctype>
#include <charconv>
#include <cstring>

namespace tavimo::cli {

bool IsPictureFileName(std::string_view path) {
    return formatOfFileName(path).has_value();
}

std::string NamePattern::name(std::size_t number) const {
    // Pads but does not cut: with digits 4, number 12 gives "0012" and 12345 stays whole; with
    // digits 0 nothing is added.
    std::string digitsText = std::to_string(number);
    if (int(digitsText.size()) < digits)
        digitsText.insert(0, std::size_t(digits) - digitsText.size(), '0');
    return before + digitsText + after;
}

std::optional<NamePattern> ParseNamePattern(std::string_view path, std::string& error) {
    const std::size_t open = path.find("{n");
    // A path without a placeholder is no failure: error stays untouched, so a caller passes an
    // empty string and tests it afterwards.
    if (open == std::string_view::npos)
        return std::nullopt;
    const std::size_t close = path.find('}', open);
    NamePattern pattern;
    const std::string_view inside = close == std::string_view::npos
                                        ? std::string_view()
                                        : path.substr(open + 2, close - open - 2);
    // An unclosed "{n" leaves inside empty just as a plain {n} does, so the missing brace is
    // tested first. "{n:4}" gives ":4" and passes; "{n:0}", "{n:12}" and "{name}" are refused.
    if (close == std::string_view::npos ||
        !(inside.empty() ||
          (inside.size() == 2 && inside[0] == ':' && inside[1] >= '1' && inside[1] <= '9'))) {
        error = "the picture name \"" + std::string(path) +
                "\" has a placeholder other than {n} or {n:W} (W a digit from 1 to 9)";
        return std::nullopt;
    }
    pattern.digits = inside.empty() ? 0 : inside[1] - '0';
    pattern.before = std::string(path.substr(0, open));
    pattern.after = std::string(path.substr(close + 1));
    // The split is at the first placeholder, so a slash in the rest means that the placeholder
    // belongs to a folder name.
    if (pattern.after.find('/') != std::string::npos) {
        error = "the placeholder of the picture name \"" + std::string(path) +
                "\" stands in its folder; it may stand in the file name only";
        return std::nullopt;
    }
    if (pattern.after.find("{n") != std::string::npos) {
        error = "the picture name \"" + std::string(path) + "\" has more than one placeholder";
        return std::nullopt;
    }
    return pattern;
}

// The group is made even without a pattern, so that consume() can ask for its size without a null
// test.
PictureSink::PictureSink(const PictureOptions& options, Mode mode,
                         std::optional<NamePattern> pattern, FdWriter& err)
    : options_(options), mode_(mode), pattern_(std::move(pattern)), err_(err),
      renderer_(std::make_unique<ExportRenderer>()), picture_(std::make_unique<Picture>()),
      group_(std::make_unique<ReplacementGroup>()) {}

// Defined here because the header only declares the types behind the unique_ptrs, and deleting
// them needs the complete types.
PictureSink::~PictureSink() = default;

VectorLayout PictureSink::vectorLayoutOf(const ExportInput& input, ImageFormat format) {
    if (options_.modulePoints <= 0) // the picture's drawing, in points
        return vectorLayout(renderer_->layout(input));
    // In real units; the height letter's bars without --bar-height.
    return vectorLayout(input, options_.modulePoints, options_.barHeightPoints,
                        options_.barReductionPoints, format);
}

void PictureSink::consume(const Item& item) {
    if (!item.error.empty())
        return; // reported by the batch; a failed item makes no picture
    const std::string path = pattern_ ? pattern_->name(item.number) : options_.path;
    ReplacementGroup* group = pattern_ ? group_.get() : nullptr;
    try {
        ExportInput input =
            makeExportInput(*item.encoding, mode_, options_.humanReadable, options_.height,
                            options_.widthPoints, options_.resolution);
        input.greyText = options_.greyText;
        const ImageFormat format = formatOfFileName(options_.path).value_or(ImageFormat::Png);
        // The size before and after writing tells whether the picture joined the group; only then
        // may waiting_ grow, since finish() matches the two by index.
        const std::size_t before = group_->size();
        if (isVectorFormat(format)) {
            // The same file as the export dialog's for the same bar code.
            writeVector(vectorLayoutOf(input, format), path, format, {}, group);
        } else {
            renderer_->render(input, *picture_);
            writeImage(*picture_, path, format, group);
        }
        if (group_->size() > before)
            waiting_.push_back({item.number, path});
        else
            ++written_; // in place already (a device written directly)
    } catch (const std::exception& e) {
        reportFailure(item.number, e.what());
    }
    if (group_->size() >= kGroupFiles)
        finish();
}

void PictureSink::finish() {
    // One result per waiting picture, in the order they joined: 0 for success, otherwise an errno
    // value.
    const std::vector<int> errors = group_->commit();
    for (std::size_t i = 0; i < errors.size(); ++i) {
        if (errors[i] == 0) {
            ++written_;
            continue;
        }
        reportFailure(waiting_[i].number, "Cannot write file \"" + waiting_[i].path + "\". " +
                                              std::strerror(errors[i]));
    }
    waiting_.clear();
}

void PictureSink::reportFailure(std::size_t number, std::string_view message) {
    // Counted apart from the batch's own failures, so the exit status has to look at both. The
    // message only enters the buffer here.
    ++failures_;
    std::string& err = err_.buffer();
    err.append("tavimo-encode: ");
    if (pattern_) {
        err.append("line ").append(std::to_string(number)).append(": ");
    }
    AppendVisible(err, message);
    err.push_back('\n');
}

} // namespace tavimo::cli
