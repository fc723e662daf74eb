// A label run: records in, pages of labels out, one page at a time. Each
// record makes a bar code (and its text lines) on the next free position of
// the sheet, as many copies as asked; a record that makes no bar code is
// reported and its positions are left blank.
//
// Errors come in two kinds, each in one style. What stops a run before or
// outside its records (options, files, the sheet, writing the PDF) is thrown
// as LabelsError, once. What one record does wrong is a value, in the
// encoder's style: a Record read with its error, a LabelStatus from the
// layout (which turns the picture module's PictureError into one), a
// RecordError handed to onError; the run goes on.
#pragma once

#include <tavimo/encoder.h>
#include <tavimo/labels/layout.h>
#include <tavimo/labels/records.h>
#include <tavimo/labels/sheets.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavimo::labels {

struct RunOptions {
    std::string barcode = "1";     // a field's name or number, or a template
    std::vector<std::string> text; // up to kMaxTextLines templates
    Options encoder;               // mode and the encoder's options
    bool escapes = false;          // read {FNC1}, {Tab} ... in the bar code's data
    bool humanReadable = false;    // the human-readable line under the bars
    int copies = 1;                // labels per record
    int firstPosition = 1;         // first label used on the first sheet, from 1
    LabelStyle style;
};

// A sheet with every position blank (a preview before any data, with the
// style's outlines).
PageDrawing blankPage(const Product& product, const LabelStyle& style);

// A record that made no label: its first line in the input and why.
struct RecordError {
    std::size_t line = 0;
    std::string message;
};

class LabelRun {
public:
    // Compiles the templates against the source's field names. Throws
    // LabelsError for what no record can mend: an unknown field or escape, a
    // product that is not supported, a first position beyond the sheet, more
    // than four text lines, a margin, module, bar height or text size that
    // leave no room for a bar code.
    LabelRun(const Product& product, RecordSource& source, RunOptions options);

    // Called for every failed record; returning false stops the run (the
    // page then being made is dropped, nextPage returns false).
    std::function<bool(const RecordError&)> onError;

    // The next page, every position of the sheet in reading order (blank
    // where nothing goes). False when the records are used up (or the run
    // was stopped) and no label is left for another page.
    bool nextPage(PageDrawing& page);

    std::size_t records() const { return records_; }
    std::size_t failures() const { return failures_; }
    // Labels drawn so far (copies counted).
    std::size_t labels() const { return labels_; }
    bool stopped() const { return stopped_; }

    // One label's drawing for a record alone, for a preview of one label.
    LabelStatus makeLabel(const Record& record, const LabelRect& rect, LabelDrawing& out);

private:
    const Product& product_;
    RecordSource& source_;
    RunOptions options_;
    std::vector<LabelRect> positions_;
    FieldTemplate barcode_;
    std::vector<FieldTemplate> text_;
    std::size_t nextPosition_ = 0;
    int copiesLeft_ = 0; // of the current record
    bool currentOk_ = false;
    LabelDrawing current_;
    bool exhausted_ = false;
    bool stopped_ = false;
    std::size_t records_ = 0;
    std::size_t failures_ = 0;
    std::size_t labels_ = 0;
    Record record_;
    // Reused for every record.
    std::string data_;
    std::u32string decoded_;
    std::u32string scratch_;
    std::string escapeError_;
    Encoding encoding_;
    std::vector<std::string> lines_;
};

} // namespace tavimo::labels
