/*
 * Fills label sheets with records, one page at a time. The constructor checks the options and
 * compiles the templates, so bad options throw before a record is read. nextPage then pulls
 * records on demand, has makeLabel draw each one once and copies that drawing into as many
 * positions as copies are asked for. The next position, the copies still owed and the current
 * drawing stay in the object between calls, so the copies of one record can run on to the next
 * page.
 */
#include <tavimo/labels/run.h>

#include <tavimo/escapes.h>
#include <tavimo/labels/render.h>
#include <tavimo/picture/text.h>

namespace tavimo::labels {

namespace {

// "=TEXT" is TEXT on every label as written; anything else a template.
FieldTemplate compileTemplate(const std::string& text, const std::vector<std::string>& names,
                              bool keepUnknown) {
    // Only the first character is dropped, so "==A" gives the constant "=A".
    if (text.starts_with(kConstantMark))
        return FieldTemplate::constant(std::string_view(text).substr(1));
    return FieldTemplate(text, names, keepUnknown);
}

} // namespace

LabelRun::LabelRun(const Product& product, RecordSource& source, RunOptions options)
    : product_(product), source_(source), options_(std::move(options)) {
    if (!product_.supported())
        throw LabelsError("the sheet " + product_.name() + " has " +
                          std::string(shapeName(product_.shape)) +
                          " labels; free-form labels are not supported");
    positions_ = product_.labels();
    // Positions count from 1. On a sheet of 30 labels 1 to 30 pass; 0 needs the first test, as the
    // comparison with the size would let it through. A sheet without positions fails here for
    // every value.
    if (options_.firstPosition < 1 || std::size_t(options_.firstPosition) > positions_.size())
        throw LabelsError("the first position " + std::to_string(options_.firstPosition) +
                          " is not on the sheet (" + product_.name() + " has " +
                          std::to_string(positions_.size()) + " labels)");
    // nextPage fetches a record only when copiesLeft_ is exactly 0 and decrements it after each
    // slot; a count of 0 would step past that value.
    if (options_.copies < 1)
        throw LabelsError("--copies must be at least 1");
    if (options_.text.size() > kMaxTextLines)
        throw LabelsError("at most " + std::to_string(kMaxTextLines) + " text lines a label");
    const auto& names = source_.fieldNames();
    barcode_ = compileTemplate(options_.barcode, names, options_.escapes);
    for (const std::string& t : options_.text)
        text_.push_back(compileTemplate(t, names, false));
    if (options_.escapes) {
        // The template's own escapes are the same for every record: a bad
        // one is the options' fault, said once.
        Record empty;
        // One empty value for each field name, so that only the template's own text is put to the
        // test.
        empty.fields.resize(names.size());
        barcode_.fill(empty, data_);
        std::u32string_view translated;
        // Text that does not decode is passed over here; makeLabel reports it for the record
        // concerned.
        if (DecodeUtf8(data_, decoded_) &&
            !TranslateEscapes(decoded_, options_.encoder.mode, scratch_, translated,
                              escapeError_))
            throw LabelsError("--barcode \"" + options_.barcode + "\": " + escapeError_);
    }
    // The human-readable text takes a line of its own: three text lines with it switched on are
    // checked as four.
    checkLabelRoom(product_, options_.style,
                   options_.text.size() + (options_.humanReadable ? 1 : 0));
    nextPosition_ = std::size_t(options_.firstPosition - 1);
}

// Takes one record through template, decoding, escapes, encoder and layout, and stops at the first
// step that fails. The buffers are members that the next call overwrites.
LabelStatus LabelRun::makeLabel(const Record& record, const LabelRect& rect, LabelDrawing& out) {
    out.rect = rect;
    out.blank = true;
    if (!record.error.empty())
        return LabelStatus::failed(record.error);
    barcode_.fill(record, data_);
    if (!DecodeUtf8(data_, decoded_))
        return LabelStatus::failed("the bar code data is not valid text");
    // A view, not a copy: decoded_ and scratch_ must stay untouched until Encode has read it.
    std::u32string_view data = decoded_;
    if (options_.escapes &&
        !TranslateEscapes(decoded_, options_.encoder.mode, scratch_, data, escapeError_))
        return LabelStatus::failed(escapeError_);
    Encode(data, options_.encoder, encoding_);
    if (!encoding_.ok)
        return LabelStatus::failed(encoding_.error);
    lines_.clear();
    if (options_.humanReadable)
        lines_.push_back(encoding_.humanReadableText.empty() ? data_
                                                             : ToUtf8(encoding_.humanReadableText));
    for (const FieldTemplate& t : text_) {
        lines_.emplace_back();
        t.fill(record, lines_.back());
    }
    // A character no installed face has would print as nothing: the record
    // is reported instead.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::u32string missing = missingCharacters(lines_[i], options_.style.textSize);
        if (!missing.empty())
            return LabelStatus::failed("no installed font has " +
                                       text::describeCharacters(missing) + " (text line " +
                                       std::to_string(i + 1) + ")");
    }
    return layoutLabel(product_, options_.style, rect, encoding_, lines_, out);
}

PageDrawing blankPage(const Product& product, const LabelStyle& style) {
    PageDrawing page;
    page.width = product.pageWidth;
    page.height = product.pageHeight;
    page.outlines = style.outlines;
    page.shape = product.shape;
    page.holeRadius = product.holeRadius;
    for (const LabelRect& rect : product.labels()) {
        page.labels.emplace_back();
        page.labels.back().rect = rect;
    }
    return page;
}

// Returns true if a slot was used, even by a failed record, which leaves one blank slot for each
// copy. With 30 positions, firstPosition 29 and 3 copies, the first record fills indexes 28 and
// 29, then index 0 of the next page.
bool LabelRun::nextPage(PageDrawing& page) {
    page.width = product_.pageWidth;
    page.height = product_.pageHeight;
    page.outlines = options_.style.outlines;
    page.shape = product_.shape;
    page.holeRadius = product_.holeRadius;
    page.labels.resize(positions_.size());
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        page.labels[i].rect = positions_[i];
        // The caller may pass the previous page again, so each slot is reset.
        page.labels[i].blank = true;
    }
    bool any = false;
    while (!stopped_ && nextPosition_ < positions_.size()) {
        if (copiesLeft_ == 0) {
            if (exhausted_ || !source_.next(record_)) {
                exhausted_ = true;
                break;
            }
            ++records_;
            copiesLeft_ = options_.copies;
            const LabelStatus status = makeLabel(record_, positions_[nextPosition_], current_);
            currentOk_ = status.ok;
            if (!currentOk_) {
                ++failures_;
                // Without a handler the run goes on. A handler returning false gives up this page,
                // filled slots included, and later calls return false too.
                if (onError && !onError({record_.line, status.error})) {
                    stopped_ = true;
                    return false;
                }
            }
        }
        LabelDrawing& slot = page.labels[nextPosition_];
        if (currentOk_) {
            // Copies and later positions: the same drawing moved to the slot.
            slot = current_;
            // current_ lies where its record began: drawn at x 10 for a slot at x 200, it moves by
            // 190.
            slot.move(positions_[nextPosition_].x - current_.rect.x,
                      positions_[nextPosition_].y - current_.rect.y);
            // Snapping follows the move, because each position falls differently on the dot grid.
            // At 300 dpi one dot is 0.24 points.
            if (options_.style.dpi > 0)
                slot.snapToDots(kPointsPerInch / options_.style.dpi, product_.pageHeight);
            ++labels_;
        }
        any = true;
        --copiesLeft_;
        ++nextPosition_;
    }
    if (nextPosition_ >= positions_.size())
        nextPosition_ = 0;
    return any;
}

} // namespace tavimo::labels
