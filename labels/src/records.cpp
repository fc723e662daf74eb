/*
 * Turns CSV files and number sequences into records, and fills label texts from those records. A
 * CSV source pulls bytes through one buffer, which holds UTF-8 even when the file is UTF-16, and
 * splits them into rows as next() is called. Its constructor has an order to keep: the encoding is
 * settled first, then the delimiter, then the header or first row, since each step reads what the
 * one before prepared. A malformed row is still returned, with its error text set, so the caller
 * decides whether to go on. Templates look up field positions once, when they are built, and then
 * just index into each record.
 */
#include <tavimo/labels/records.h>
#include <tavimo/labels/sheets.h>

#include <tavimo/encoder.h>
#include <tavimo/windows1252.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace tavimo::labels {

namespace {

// Gives the field as UTF-8. Pure ASCII returns unchanged; the first byte from 0x80 up makes the
// whole field be tested, and a field that is not valid UTF-8 is read as Windows-1252. A lone byte
// E9, for example, is invalid UTF-8 and becomes "é". The choice is made per field, so one file may
// mix both encodings.
std::string decodeField(std::string&& bytes) {
    std::u32string scratch;
    for (unsigned char c : bytes)
        if (c >= 0x80)
            return tavimo::DecodeUtf8(bytes, scratch) ? std::move(bytes) : tavimo::Windows1252ToUtf8(bytes);
    return std::move(bytes);
}

class CsvSource final : public RecordSource {
public:
    CsvSource(int fd, std::string name, const CsvOptions& options)
        : fd_(fd), name_(std::move(name)), delimiter_(options.delimiter), buffer_(1 << 16) {
        detectEncoding();
        // Asked after detectEncoding, so a file holding just a byte order mark counts as empty
        // too.
        if (peek() < 0)
            throw LabelsError(name_ + " is empty");
        if (delimiter_ == 0)
            delimiter_ = detectDelimiter();
        if (options.header) {
            Record header;
            // expected_ is still 0 here, so next() does not check the header's own field count. An
            // error in the header throws, unlike one in a later row, because the field names would
            // be unreliable. When the file has blank lines alone, names_ stays empty and expected_
            // stays 0.
            if (next(header)) {
                if (!header.error.empty())
                    throw LabelsError(name_ + ": line " + std::to_string(header.line) + ": " +
                                      header.error);
                names_ = std::move(header.fields);
            }
            expected_ = names_.size();
            fromHeader_ = true;
        } else {
            // Without a header the first row sets how many fields a row has;
            // it is read ahead and given out first.
            ahead_ = next(first_);
            expected_ = ahead_ ? first_.fields.size() : 0;
            for (std::size_t i = 0; i < expected_; ++i)
                names_.push_back(std::to_string(i + 1));
        }
    }

    const std::vector<std::string>& fieldNames() const override { return names_; }

    bool next(Record& record) override {
        if (ahead_) {
            ahead_ = false;
            record = std::move(first_);
            return true;
        }
        // The caller may pass the same record again and again, so what the last row left has to
        // go; a stale error would also block a new one, as the first message is kept.
        record.fields.clear();
        record.error.clear();
        for (;;) {
            int c = peek();
            if (c < 0)
                return false;
            // Empty lines give no record but are counted, so line numbers in messages match the
            // file. A row that consists of "" is not empty: it gives one empty field.
            if (c == '\n' || c == '\r') { // an empty line
                get();
                if (c == '\r' && peek() == '\n')
                    get();
                ++line_;
                continue;
            }
            break;
        }
        // A quoted field can span lines, so the row's number is taken before its first character
        // is read.
        record.line = line_;
        std::string field;
        bool quoted = false;
        bool wasQuoted = false;
        bool afterQuote = false; // the last character closed a quoted field
        std::size_t quoteLine = 0;
        // Keeps the first message for the row. A stray quote often changes the number of fields as
        // well, and the later count message would hide the cause.
        const auto fault = [&record](std::string message) {
            if (record.error.empty())
                record.error = std::move(message);
        };
        for (;;) {
            const int c = get();
            if (c < 0) {
                if (quoted)
                    fault("the quote opened on line " + std::to_string(quoteLine) +
                          " has no closing quote: the file ends inside it");
                break;
            }
            if (quoted) {
                if (c == '"') {
                    // Inside quotes a doubled quote stands for one, and a single one closes the
                    // field. The row "a""b",c therefore gives the fields a"b and c.
                    if (peek() == '"') {
                        get();
                        field += '"';
                    } else {
                        quoted = false;
                        afterQuote = true;
                    }
                } else {
                    // Line breaks inside quotes belong to the field but still advance line_. A CR
                    // followed by LF is not counted at the CR, so the pair counts once, at the LF.
                    if (c == '\n' || (c == '\r' && peek() != '\n'))
                        ++line_;
                    field += char(c);
                }
                continue;
            }
            // Remembers the closing quote for exactly one character: a delimiter or a line end may
            // follow it, other text sets an error. That text is still added to the field, and the
            // row is read on to its end.
            const bool closedJustBefore = afterQuote;
            afterQuote = false;
            // A quote opens a quoted field only as the field's first character; in ab"c it is
            // plain text. wasQuoted keeps a field that was closed while empty from being opened a
            // second time.
            if (c == '"' && field.empty() && !wasQuoted) {
                quoted = wasQuoted = true;
                quoteLine = line_;
                continue;
            }
            if (c == delimiter_) {
                record.fields.push_back(decodeField(std::move(field)));
                // The move does not promise an empty string, since decodeField may just have read
                // from it, so the field is cleared before the next one starts.
                field.clear();
                wasQuoted = false;
                continue;
            }
            if (c == '\r' || c == '\n') {
                if (c == '\r' && peek() == '\n')
                    get();
                ++line_;
                break;
            }
            if (closedJustBefore)
                fault("the quote opened on line " + std::to_string(quoteLine) +
                      " closes on line " + std::to_string(line_) +
                      " with text after it (a quote inside a quoted field is written twice)");
            field += char(c);
        }
        // The last field has no delimiter after it, so it is added here, also when the file ends
        // without a line break. A row "a," thus has two fields, the second one empty.
        record.fields.push_back(decodeField(std::move(field)));
        if (expected_ > 0 && record.fields.size() != expected_)
            fault("the row has " + std::to_string(record.fields.size()) + " field" +
                  (record.fields.size() == 1 ? "" : "s") + ", " +
                  (fromHeader_ ? "the header has " : "the first row has ") +
                  std::to_string(expected_));
        return true;
    }

private:
    // Reads the next block of the file into the buffer, as UTF-8.
    bool fill() {
        if (eof_)
            return false;
        // With all bytes consumed the buffer starts over at the front, which saves moving
        // anything.
        if (begin_ > 0 && begin_ == end_)
            begin_ = end_ = 0;
        // Unread bytes are moved to the front before the buffer is enlarged. Doubling is needed
        // just when unread data fills it, as when detectDelimiter looks ahead through a very long
        // first line. Positions in the buffer taken before a call are not valid after it.
        if (buffer_.size() - end_ < 16) {
            if (begin_ > 0) {
                std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
                end_ -= begin_;
                begin_ = 0;
            }
            if (buffer_.size() - end_ < 16)
                buffer_.resize(buffer_.size() * 2);
        }
        for (;;) {
            // UTF-16 grows by at most half when it becomes UTF-8 (and a
            // few bytes of what waited from the block before).
            std::size_t room = buffer_.size() - end_;
            char* into = buffer_.data() + end_;
            if (utf16_ != Utf16::None) {
                // With 65536 bytes of room this reads at most 43685 bytes, which become at most
                // 65527 bytes of UTF-8. The 8 bytes held back cover a surrogate or half unit left
                // from the block before. appendUtf8 does not check for space, so it depends on
                // this bound.
                raw_.resize((room - 8) * 2 / 3);
                into = raw_.data();
                room = raw_.size();
            }
            const ssize_t n = ::read(fd_, into, room);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw LabelsError("cannot read " + name_ + ": " + std::strerror(errno));
            if (n == 0) {
                eof_ = true;
                // The file ended in the middle of a character. What is pending becomes a single
                // U+FFFD, and true is returned because there is now a character to read; the next
                // call sees eof_ and returns false.
                if (utf16_ != Utf16::None && (carry_ >= 0 || high_ != 0)) {
                    carry_ = -1;
                    high_ = 0;
                    appendUtf8(0xFFFD);
                    return true;
                }
                return false;
            }
            if (utf16_ == Utf16::None) {
                end_ += std::size_t(n);
                return true;
            }
            // A block can decode to nothing, for example when it is a single byte that goes into
            // carry_. Returning true then would let peek() read past the valid data, so the loop
            // reads again until end_ has moved.
            const std::size_t before = end_;
            decodeUtf16(raw_.data(), std::size_t(n));
            if (end_ > before)
                return true;
        }
    }

    void appendUtf8(char32_t c) {
        char* out = buffer_.data() + end_;
        if (c < 0x80) {
            *out = char(c);
            end_ += 1;
        } else if (c < 0x800) {
            out[0] = char(0xC0 | (c >> 6));
            out[1] = char(0x80 | (c & 0x3F));
            end_ += 2;
        } else if (c < 0x10000) {
            out[0] = char(0xE0 | (c >> 12));
            out[1] = char(0x80 | ((c >> 6) & 0x3F));
            out[2] = char(0x80 | (c & 0x3F));
            end_ += 3;
        } else {
            out[0] = char(0xF0 | (c >> 18));
            out[1] = char(0x80 | ((c >> 12) & 0x3F));
            out[2] = char(0x80 | ((c >> 6) & 0x3F));
            out[3] = char(0x80 | (c & 0x3F));
            end_ += 4;
        }
    }

    // Turns UTF-16 bytes into UTF-8 at the buffer's end; a byte or a high
    // surrogate that ends the block waits for the next one. Unpaired
    // surrogates become U+FFFD.
    void decodeUtf16(const char* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const int byte = static_cast<unsigned char>(bytes[i]);
            if (carry_ < 0) {
                carry_ = byte;
                continue;
            }
            // The bytes 41 00 make 0x0041 in little-endian order, and 00 41 make the same unit in
            // big-endian order.
            const char32_t unit = utf16_ == Utf16::Little ? char32_t(carry_ | byte << 8)
                                                           : char32_t(carry_ << 8 | byte);
            carry_ = -1;
            if (high_ != 0) {
                if (unit >= 0xDC00 && unit < 0xE000) {
                    // Each surrogate carries ten bits. D83D and DE00 give 0x10000 + 0xF400 +
                    // 0x200, which is U+1F600.
                    appendUtf8(0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
                    high_ = 0;
                    continue;
                }
                // The waiting high surrogate found no partner. It is replaced, and the unit just
                // read is then handled on its own below, so it is not lost and may itself start a
                // new pair.
                appendUtf8(0xFFFD);
                high_ = 0;
            }
            if (unit >= 0xD800 && unit < 0xDC00)
                high_ = unit;
            else if (unit >= 0xDC00 && unit < 0xE000)
                appendUtf8(0xFFFD);
            else
                appendUtf8(unit);
        }
    }

    // Returns the next byte as 0 to 255, or -1 at the end of the file. The unsigned cast matters:
    // with a signed char, byte 0xFF would look like the end.
    int peek() {
        if (begin_ == end_ && !fill())
            return -1;
        return static_cast<unsigned char>(buffer_[begin_]);
    }
    int get() {
        const int c = peek();
        if (c >= 0)
            ++begin_;
        return c;
    }

    // Skips a byte order mark: UTF-8's, or UTF-16's (as spreadsheets save
    // "Unicode text"), from which the file is read as UTF-16. A file without
    // one whose first character has a zero byte is UTF-16 too.
    void detectEncoding() {
        // A pipe may deliver fewer bytes than a mark needs, so blocks are added until four are
        // there or the file ends. utf16_ is still None, so these are the raw bytes.
        while (end_ < 4 && fill()) {
        }
        const auto at = [&](std::size_t i) { return static_cast<unsigned char>(buffer_[i]); };
        if (end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) {
            begin_ = 3;
            return;
        }
        std::size_t skip = 0;
        if (end_ >= 2 && at(0) == 0xFF && at(1) == 0xFE)
            utf16_ = Utf16::Little, skip = 2;
        else if (end_ >= 2 && at(0) == 0xFE && at(1) == 0xFF)
            utf16_ = Utf16::Big, skip = 2;
        else if (end_ >= 2 && at(0) != 0 && at(1) == 0)
            utf16_ = Utf16::Little;
        else if (end_ >= 2 && at(0) == 0 && at(1) != 0)
            utf16_ = Utf16::Big;
        if (utf16_ == Utf16::None)
            return;
        const std::string read(buffer_.data() + skip, end_ - skip);
        begin_ = end_ = 0;
        decodeUtf16(read.data(), read.size());
    }

    // The most frequent of comma, semicolon and tab outside quotes in the
    // first line (read ahead without consuming); a comma when none occurs.
    char detectDelimiter() {
        for (;;) {
            const auto lineEnd = [&] {
                bool quoted = false;
                // Each pass scans again from begin_, because fill() may have moved or reallocated
                // the buffer and the quote state has to start at the line's beginning.
                for (std::size_t i = begin_; i < end_; ++i) {
                    if (buffer_[i] == '"')
                        quoted = !quoted;
                    else if ((buffer_[i] == '\n' || buffer_[i] == '\r') && !quoted)
                        return i;
                }
                return std::string::npos;
            }();
            // Counting starts once the line's end is found, the file ends, or more than 1 MiB is
            // waiting; without that limit an unclosed quote would pull the whole file into memory.
            if (lineEnd != std::string::npos || eof_ || end_ - begin_ > (1u << 20) || !fill()) {
                const std::size_t stop = lineEnd == std::string::npos ? end_ : lineEnd;
                int counts[3] = {0, 0, 0};
                bool quoted = false;
                for (std::size_t i = begin_; i < stop; ++i) {
                    const char c = buffer_[i];
                    if (c == '"')
                        quoted = !quoted;
                    else if (!quoted)
                        counts[0] += c == ',', counts[1] += c == ';', counts[2] += c == '\t';
                }
                // max_element returns the first of equal counts, so a tie goes to the comma, then
                // the semicolon. The line a;b;c,d counts 1, 2 and 0 and gives the semicolon.
                const int best = int(std::max_element(counts, counts + 3) - counts);
                return counts[best] == 0 ? ',' : ",;\t"[best];
            }
        }
    }

public:
    // The source closes its file when it goes.
    bool ownsFd = false;
    ~CsvSource() override {
        if (ownsFd)
            ::close(fd_);
    }

private:
    int fd_;
    std::string name_;
    char delimiter_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    std::size_t line_ = 1;
    std::vector<std::string> names_;
    std::size_t expected_ = 0; // fields a row has: the header's, or the first row's
    bool fromHeader_ = false;
    bool ahead_ = false; // first_ is read and not yet given out
    Record first_;
    enum class Utf16 { None, Little, Big } utf16_ = Utf16::None;
    std::vector<char> raw_; // UTF-16 bytes as read
    int carry_ = -1;        // a UTF-16 code unit's first byte, waiting for its second
    char32_t high_ = 0;     // a high surrogate waiting for its low one
};

// A number written in full, the smallest one too.
std::string sequenceNumber(std::int64_t value, int width) {
    // Negating in unsigned arithmetic is defined for the smallest value too, where -value would
    // overflow. The width counts digits without the sign: -5 at width 3 gives "-005". A number
    // longer than the width is not cut.
    const std::uint64_t magnitude =
        value < 0 ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    std::string digits = std::to_string(magnitude);
    if (int(digits.size()) < width)
        digits.insert(0, std::size_t(width) - digits.size(), '0');
    return (value < 0 ? "-" : "") + digits;
}

class SequenceSource final : public RecordSource {
public:
    explicit SequenceSource(const Sequence& s) : s_(s), names_{"n"} {}
    const std::vector<std::string>& fieldNames() const override { return names_; }
    bool next(Record& record) override {
        if (done_ >= s_.count)
            return false;
        // In unsigned arithmetic, which wraps: the result is in range (the
        // sequence was checked), a product on the way need not be.
        const auto value = std::int64_t(std::uint64_t(s_.start) +
                                        std::uint64_t(done_) * std::uint64_t(s_.step));
        ++done_;
        record.line = std::size_t(done_);
        record.error.clear();
        record.fields.resize(1);
        record.fields[0] = sequenceNumber(value, s_.width);
        return true;
    }

private:
    Sequence s_;
    std::vector<std::string> names_;
    std::int64_t done_ = 0;
};

// Throws when a number of the sequence leaves the 64-bit range.
void checkSequence(const Sequence& s) {
    // 128 bits hold the product and the sum without overflow. The numbers run in one direction
    // from a start that is in range, so checking the last one covers all between.
    __extension__ using Wide = __int128;
    const Wide last = Wide(s.start) + Wide(s.count - 1) * Wide(s.step);
    if (s.count >= 1 && (last > std::numeric_limits<std::int64_t>::max() ||
                         last < std::numeric_limits<std::int64_t>::min()))
        throw LabelsError("the sequence from " + sequenceNumber(s.start, 1) + " by " +
                          std::to_string(s.step) + " leaves the numbers from " +
                          sequenceNumber(std::numeric_limits<std::int64_t>::min(), 1) + " to " +
                          std::to_string(std::numeric_limits<std::int64_t>::max()) +
                          " before its " + std::to_string(s.count) + " numbers are made");
}

// Accepts the text only when all of it is one number that fits 64 bits: "12x", "" and "+" give
// false. from_chars does not take a leading plus, so it is removed first.
bool parseInteger(std::string_view text, std::int64_t& value) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

} // namespace

std::unique_ptr<RecordSource> openCsv(int fd, std::string name, const CsvOptions& options) {
    return std::make_unique<CsvSource>(fd, std::move(name), options);
}

std::unique_ptr<RecordSource> openCsvFile(const std::string& path, const CsvOptions& options) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw LabelsError("cannot open " + path + ": " + std::strerror(errno));
    std::unique_ptr<CsvSource> source;
    // When the constructor throws, the source's destructor does not run, so the descriptor is
    // closed here. ownsFd is set only after success, which leaves exactly one place to close it. A
    // source made by openCsv keeps it false and leaves the descriptor to the caller.
    try {
        source = std::make_unique<CsvSource>(fd, path, options);
    } catch (...) {
        ::close(fd);
        throw;
    }
    source->ownsFd = true;
    return source;
}

Sequence parseSequence(std::string_view text) {
    const std::string shown(text);
    const auto bad = [&] {
        return LabelsError("--sequence \"" + shown +
                           "\" is not START:COUNT or START:COUNT:STEP (whole numbers, COUNT "
                           "at least 1)");
    };
    const auto first = text.find(':');
    if (first == std::string_view::npos)
        throw bad();
    const std::string_view start = text.substr(0, first);
    std::string_view rest = text.substr(first + 1);
    const auto second = rest.find(':');
    // Without a second colon, second is npos and substr takes the whole rest as the count; s.step
    // then keeps the value Sequence starts with.
    const std::string_view countText = rest.substr(0, second);
    Sequence s;
    if (!parseInteger(start, s.start) || !parseInteger(countText, s.count) || s.count < 1 ||
        s.count > 100'000'000)
        throw bad();
    if (second != std::string_view::npos && !parseInteger(rest.substr(second + 1), s.step))
        throw bad();
    std::string_view digits = start;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    // The digits as typed set the padding, leading zeros included: "007:3" gives 007, 008, 009,
    // while "8:3" has width 1 and gives 8, 9, 10.
    s.width = int(digits.size());
    checkSequence(s);
    return s;
}

std::unique_ptr<RecordSource> openSequence(const Sequence& sequence) {
    // Checked again because a Sequence can be filled in without parseSequence, and SequenceSource
    // relies on the range.
    checkSequence(sequence);
    return std::make_unique<SequenceSource>(sequence);
}

FieldTemplate::FieldTemplate(std::string_view text, const std::vector<std::string>& names,
                             bool keepUnknown) {
    // An exact name wins over a position, so a column called "2" is found by its name wherever it
    // stands. Of equal names the first is used. Positions count from 1 in the text and from 0 in
    // the result; -1 means no such field.
    const auto fieldIndex = [&](std::string_view name) -> int {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return int(i);
        int number = 0;
        const auto r = std::from_chars(name.data(), name.data() + name.size(), number);
        if (r.ec == std::errc() && r.ptr == name.data() + name.size() && number >= 1 &&
            std::size_t(number) <= names.size())
            return number - 1;
        return -1;
    };
    const auto unknown = [&](std::string_view name) {
        std::string known;
        for (std::size_t i = 0; i < names.size() && i < 20; ++i)
            known += (i ? ", " : "") + names[i];
        return LabelsError("no field \"" + std::string(name) + "\"" +
                           (known.empty() ? std::string() : " (the fields are " + known + ")"));
    };
    if (text.find('{') == std::string_view::npos && text.find('}') == std::string_view::npos) {
        // A field named alone.
        const int i = text.empty() ? -1 : fieldIndex(text);
        if (i >= 0) {
            parts_.push_back({{}, i});
            return;
        }
        if (!text.empty())
            throw LabelsError(std::string(unknown(text).what()) + "; write =" +
                              std::string(text) + " for these words on every label");
        return;
    }
    std::string literal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Doubled braces have to be tested before a single {, or "{{" would be taken for the start
        // of a field. "No. {2}{{x}}" becomes the literal "No. ", the field at index 1 and the
        // literal "{x}".
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            literal += c;
            ++i;
            continue;
        }
        if (c == '{') {
            const auto close = text.find('}', i + 1);
            if (close == std::string_view::npos)
                throw LabelsError("the template \"" + std::string(text) +
                                  "\" has a { without its } (write {{ for a brace)");
            const std::string_view name = text.substr(i + 1, close - i - 1);
            const int field = fieldIndex(name);
            if (field < 0) {
                if (!keepUnknown)
                    throw unknown(name);
                // With keepUnknown the placeholder stays in the text with its braces, joined to
                // the literal around it.
                literal.append(text.substr(i, close - i + 1));
            } else {
                if (!literal.empty())
                    parts_.push_back({std::move(literal), -1});
                literal.clear();
                parts_.push_back({{}, field});
            }
            i = close;
            continue;
        }
        literal += c;
    }
    if (!literal.empty())
        parts_.push_back({std::move(literal), -1});
}

// Takes the text as it stands: braces have no meaning here and no field is looked up.
FieldTemplate FieldTemplate::constant(std::string_view text) {
    FieldTemplate t;
    if (!text.empty())
        t.parts_.push_back({std::string(text), -1});
    return t;
}

void FieldTemplate::fill(const Record& record, std::string& out) const {
    out.clear();
    for (const Part& p : parts_) {
        if (p.field < 0)
            out += p.literal;
        else if (std::size_t(p.field) < record.fields.size())
            out += record.fields[std::size_t(p.field)];
    }
}

} // namespace tavimo::labels
