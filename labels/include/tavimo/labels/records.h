// The data of a label run: records read one at a time from a CSV file or
// standard input, or made from a number sequence, and the templates that
// make a label's bar code data and text lines from a record's fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavimo::labels {

// One record: its fields as UTF-8 and the line of the input it starts on.
struct Record {
    std::size_t line = 0;
    std::vector<std::string> fields;
    std::string error; // set when the record could not be read (an unclosed quote)
};

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // The field names: the header row, or "1", "2", ... without one.
    virtual const std::vector<std::string>& fieldNames() const = 0;
    // The next record; false at the end. Throws LabelsError when the input
    // cannot be read.
    virtual bool next(Record& record) = 0;
};

struct CsvOptions {
    char delimiter = 0; // ',', ';' or '\t'; 0: found from the first line
    bool header = true;
};

// Records of a CSV file as RFC 4180 has them: fields in double quotes may hold
// the delimiter, line ends and doubled quotes. Lines end in LF or CRLF;
// empty lines are skipped. Text is UTF-8 (a byte order mark at the start is
// skipped); a field that is not valid UTF-8 is read as Windows-1252. The file
// is read in blocks, so memory stays the same however long it is.
// fd is read, not closed; name is used in messages.
std::unique_ptr<RecordSource> openCsv(int fd, std::string name, const CsvOptions& options);
// The same for a file, which the source opens and closes. Throws LabelsError
// when it cannot be opened or read.
std::unique_ptr<RecordSource> openCsvFile(const std::string& path, const CsvOptions& options);

// Records of one field, named "n" (and "1"): START, START + STEP, ... COUNT
// numbers, each as wide as START was written, so "0001:3" gives 0001, 0002,
// 0003. The line of record k is k.
struct Sequence {
    std::int64_t start = 1;
    std::int64_t count = 0;
    std::int64_t step = 1;
    int width = 1; // digits of START as written, its zero padding
};
// Parses "START:COUNT[:STEP]". Throws LabelsError.
Sequence parseSequence(std::string_view text);
std::unique_ptr<RecordSource> openSequence(const Sequence& sequence);

// What starts a constant text ("=FRAGILE") where a template is expected.
inline constexpr char kConstantMark = '=';

// A template of fields: "{sku}-{lot}", "{1}" by number, "{{" and "}}" for a
// brace. A text without braces that names a field is that field. Compiled
// against the field names once, filled for every record.
class FieldTemplate {
public:
    FieldTemplate() = default;
    // Throws LabelsError for an unknown field, unless keepUnknown is set: then
    // "{NAME}" of no field stays as written (the bar code's escapes, {FNC1}).
    FieldTemplate(std::string_view text, const std::vector<std::string>& names,
                  bool keepUnknown = false);
    // The text for a record; a field the record lacks is empty.
    void fill(const Record& record, std::string& out) const;
    bool empty() const { return parts_.empty(); }
    // A text that holds no field: the same on every label, braces and all.
    static FieldTemplate constant(std::string_view text);

private:
    struct Part {
        std::string literal;
        int field = -1; // index, or -1 for a literal
    };
    std::vector<Part> parts_;
};

} // namespace tavimo::labels
