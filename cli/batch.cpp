#include "batch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <tavimo/escapes.h>
#include <tavimo/modes.h>

namespace tavimo::cli {

// ---------------------------------------------------------------------------
// FdWriter

// Written out once capacity bytes are held: one write a capacity. The room
// beyond it takes the item that crosses the line without growing the buffer.
// 64 KB stays in the cache while it fills (1 MB took a batch 4 % longer).
FdWriter::FdWriter(int fd, std::size_t capacity) : fd_(fd), threshold_(capacity) {
    buffer_.reserve(capacity + capacity / 8);
}

FdWriter::~FdWriter() {
    flush();
}

bool FdWriter::flush() {
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0 && !failed_) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failed_ = true;
            errno_ = errno;
            break;
        }
        p += n;
        left -= std::size_t(n);
    }
    buffer_.clear();
    return !failed_;
}

// ---------------------------------------------------------------------------
// LineReader

LineReader::LineReader(int fd, std::size_t maxLine, std::size_t capacity)
    : fd_(fd), buffer_(capacity > 2 * maxLine ? capacity : 2 * maxLine), maxLine_(maxLine) {}

void LineReader::skipRestOfLine() {
    truncated_ = true;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // Keep the first maxLine_ bytes; read the rest into the space after them.
    const std::size_t keep = maxLine_;
    end_ = keep;
    char* const room = buffer_.data() + keep;
    while (!eof_) {
        const ssize_t n = ::read(fd_, room, buffer_.size() - keep);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            errno_ = errno;
            eof_ = true;
            return;
        }
        if (n == 0) {
            eof_ = true;
            return;
        }
        const void* lf = std::memchr(room, '\n', std::size_t(n));
        if (lf != nullptr) {
            // The bytes after the LF begin the next line.
            const std::size_t after = std::size_t(static_cast<const char*>(lf) - room) + 1;
            std::memmove(room, room + after, std::size_t(n) - after);
            end_ = keep + std::size_t(n) - after;
            return;
        }
    }
}

// Bytes read at a time. The buffer is larger (it holds the longest line), but
// reading a little at a time into its start keeps the bytes in the cache
// from the read to the encoding: a batch took 6 % longer reading 1 MB at a
// time on a busy machine.
constexpr std::size_t kReadChunk = 64 << 10;

bool LineReader::fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size())
        buffer_.resize(buffer_.size() * 2);
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data() + end_, std::min(buffer_.size() - end_, kReadChunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            errno_ = errno;
            eof_ = true;
            return false;
        }
        if (n == 0)
            eof_ = true;
        end_ += std::size_t(n);
        return n > 0;
    }
}

namespace {

// The first LF from p, or end; high becomes true when a byte before it is
// 0x80 or above (not ASCII). One pass does both, sixteen bytes at a time
// where SSE2 is there.
const char* FindLineEnd(const char* p, const char* end, bool& high) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned lfs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
        const unsigned highs = unsigned(_mm_movemask_epi8(bytes));
        if (lfs != 0) {
            const unsigned before = (lfs & -lfs) - 1; // the bits below the first LF
            high = high || (highs & before) != 0;
            return p + __builtin_ctz(lfs);
        }
        high = high || highs != 0;
    }
#endif
    unsigned char any = 0;
    for (; p < end && *p != '\n'; ++p)
        any |= static_cast<unsigned char>(*p);
    high = high || any >= 0x80;
    return p;
}

} // namespace

bool LineReader::next(std::string_view& line) {
    truncated_ = false;
    if (!bomChecked_) {
        while (end_ < 3 && !eof_)
            fill();
        if (end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0)
            begin_ = 3;
        bomChecked_ = true;
    }
    for (;;) {
        const char* base = buffer_.data();
        const char* found = FindLineEnd(base + begin_ + scanned_, base + end_, scannedHigh_);
        const char* lf = found == base + end_ ? nullptr : found;
        std::size_t stop;
        if (lf != nullptr && std::size_t(lf - base) - begin_ <= maxLine_) {
            stop = std::size_t(lf - base);
        } else if (lf != nullptr || end_ - begin_ > maxLine_) {
            // Too long to encode: its first bytes, the rest dropped unkept.
            if (lf != nullptr) {
                line = std::string_view(base + begin_, maxLine_);
                begin_ = std::size_t(lf - base) + 1;
                truncated_ = true;
            } else {
                skipRestOfLine();
                line = std::string_view(buffer_.data(), maxLine_);
                begin_ = maxLine_;
            }
            scanned_ = 0;
            scannedHigh_ = false;
            high_ = true; // refused unread: taken for not ASCII
            return true;
        } else if (!eof_) {
            scanned_ = end_ - begin_;
            fill();
            continue;
        } else if (begin_ < end_ && errno_ == 0) {
            stop = end_; // last line without LF
        } else {
            return false;
        }
        std::size_t length = stop - begin_;
        if (length > 0 && base[begin_ + length - 1] == '\r')
            --length;
        line = std::string_view(base + begin_, length);
        begin_ = stop < end_ ? stop + 1 : stop;
        scanned_ = 0;
        high_ = scannedHigh_;
        scannedHigh_ = false;
        return true;
    }
}

// ---------------------------------------------------------------------------
// Output formats

std::string_view ModeName(Mode mode) {
    return InfoOf(mode).name;
}

namespace {

void AppendNumber(std::string& out, long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// The decimal codes of text separated by separator. Codes below 256 (all that
// a font string and its report hold) come from a table.
void AppendCodes(std::string& out, std::u32string_view text, char separator, bool& first) {
    struct Decimal {
        char text[4];
        unsigned char length;
    };
    static const auto kTable = [] {
        std::array<Decimal, 256> table{};
        for (unsigned i = 0; i < table.size(); ++i) {
            const auto r = std::to_chars(table[i].text, table[i].text + 4, i);
            table[i].length = static_cast<unsigned char>(r.ptr - table[i].text);
        }
        return table;
    }();
    if (text.empty())
        return;
    // Room for every code at its longest, written through a pointer.
    const std::size_t start = out.size();
    out.resize(start + text.size() * 12);
    char* p = out.data() + start;
    for (char32_t c : text) {
        if (!first)
            *p++ = separator;
        first = false;
        if (c < kTable.size()) {
            std::memcpy(p, kTable[c].text, 4);
            p += kTable[c].length;
        } else {
            p = std::to_chars(p, p + 11, std::uint32_t(c)).ptr;
        }
    }
    out.resize(std::size_t(p - out.data()));
}

// Appends UTF-8 text escaped for a JSON string literal (without the quotes).
void AppendJsonEscaped(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t run = 0; // start of the bytes not yet copied
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(utf8.data() + run, i - run);
        run = i + 1;
        out.push_back('\\');
        switch (c) {
        case '"':
        case '\\':
            out.push_back(char(c));
            break;
        case '\n':
            out.push_back('n');
            break;
        case '\r':
            out.push_back('r');
            break;
        case '\t':
            out.push_back('t');
            break;
        default:
            out.append("u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(utf8.data() + run, utf8.size() - run);
}

// The text of the font string box (font string and report), or an empty line.
class TextSink : public ItemSink {
public:
    explicit TextSink(FdWriter& out) : out_(out.buffer()) {}
    void consume(const Item& item) override {
        if (item.error.empty()) {
            AppendUtf8(item.encoding->fontString, out_);
            if (!item.encoding->report.empty())
                AppendUtf8(item.encoding->report, out_);
        }
        out_.push_back('\n');
    }

private:
    std::string& out_;
};

// The decimal codes of that text, separated by blanks.
class CodesSink : public ItemSink {
public:
    explicit CodesSink(FdWriter& out) : out_(out.buffer()) {}
    void consume(const Item& item) override {
        if (item.error.empty()) {
            bool first = true;
            AppendCodes(out_, item.encoding->fontString, ' ', first);
            AppendCodes(out_, item.encoding->report, ' ', first);
        }
        out_.push_back('\n');
    }

private:
    std::string& out_;
};

// One JSON object a line. Written directly rather than through a document
// object: building one per item would cost more than the encoding itself.
// The result fields come from one list: a failed item has the same fields,
// each null.
class JsonSink : public ItemSink {
public:
    JsonSink(Mode mode, FdWriter& out)
        : mode_(ModeName(mode)), gs1_(mode == Mode::GS1), out_(out.buffer()) {}
    void consume(const Item& item) override;

private:
    // Writes the value of one field of a successful item.
    using Writer = void (JsonSink::*)(const Encoding&);
    struct Field {
        std::string_view key; // with its comma and colon
        Writer write;
        bool gs1Only;
    };
    static const Field kFields[];

    void fontString(const Encoding& e) { quoted(e.fontString); }
    void barTextOut(const Encoding& e) {
        out_.push_back('"');
        appendEscaped(e.fontString);
        appendEscaped(e.report);
        out_.push_back('"');
    }
    void codes(const Encoding& e) {
        out_.push_back('[');
        bool first = true;
        AppendCodes(out_, e.fontString, ',', first);
        AppendCodes(out_, e.report, ',', first);
        out_.push_back(']');
    }
    void sum(const Encoding& e) { AppendNumber(out_, long(e.sum)); }
    void checksumValue(const Encoding& e) { AppendNumber(out_, e.checksumValue); }
    void checksumChar(const Encoding& e) { quoted(std::u32string_view(&e.checksumChar, 1)); }
    void checksumText(const Encoding& e) {
        out_.append("\"  ");
        AppendNumber(out_, e.checksumValue);
        out_.push_back('"');
    }
    void family(const Encoding& e) { out_.append(e.family == Family::AB ? "\"AB\"" : "\"C\""); }
    void mod10Digit(const Encoding& e) {
        if (e.shippingCode)
            quoted(std::u32string_view(&e.mod10Digit, 1));
        else
            out_.append("null");
    }
    void humanReadable(const Encoding& e) {
        if (e.humanReadableText.empty())
            out_.append("null");
        else
            quoted(e.humanReadableText);
    }
    // GS1: the elements, AI, data title and value of each.
    void elements(const Encoding& e) {
        out_.push_back('[');
        for (std::size_t k = 0; k < e.elements.size(); ++k) {
            out_.append(k == 0 ? "{\"ai\":\"" : ",{\"ai\":\"");
            appendEscaped(e.elementAi(k));
            out_.append("\",\"title\":\"");
            AppendJsonEscaped(out_, e.elements[k].title);
            out_.append("\",\"value\":\"");
            appendEscaped(e.elementValue(k));
            out_.append("\"}");
        }
        out_.push_back(']');
    }
    // GS1: the pairing rules the bar code breaks.
    void warnings(const Encoding& e) {
        out_.push_back('[');
        for (std::size_t k = 0; k < e.warnings.size(); ++k) {
            out_.append(k == 0 ? "\"" : ",\"");
            AppendJsonEscaped(out_, e.warnings[k]);
            out_.push_back('"');
        }
        out_.push_back(']');
    }

    void quoted(std::u32string_view text) {
        out_.push_back('"');
        appendEscaped(text);
        out_.push_back('"');
    }
    void appendEscaped(std::u32string_view text) {
        utf8_.clear();
        AppendUtf8(text, utf8_);
        AppendJsonEscaped(out_, utf8_);
    }

    std::string_view mode_;
    bool gs1_;
    std::string& out_;
    std::string utf8_;
};

const JsonSink::Field JsonSink::kFields[] = {
    {",\"fontString\":", &JsonSink::fontString, false},
    {",\"barTextOut\":", &JsonSink::barTextOut, false},
    {",\"codes\":", &JsonSink::codes, false},
    {",\"sum\":", &JsonSink::sum, false},
    {",\"checksumValue\":", &JsonSink::checksumValue, false},
    {",\"checksumChar\":", &JsonSink::checksumChar, false},
    {",\"checksumText\":", &JsonSink::checksumText, false},
    {",\"family\":", &JsonSink::family, false},
    {",\"mod10Digit\":", &JsonSink::mod10Digit, false},
    {",\"humanReadable\":", &JsonSink::humanReadable, false},
    {",\"elements\":", &JsonSink::elements, true},
    {",\"warnings\":", &JsonSink::warnings, true},
};

void JsonSink::consume(const Item& item) {
    out_.append("{\"data\":\"");
    if (item.validUtf8) {
        AppendJsonEscaped(out_, item.text);
    } else {
        // Invalid UTF-8 in the data is written as U+FFFD.
        appendEscaped(FromUtf8(item.text));
    }
    out_.append("\",\"mode\":\"");
    out_.append(mode_);
    out_.push_back('"');
    const bool ok = item.error.empty();
    for (const Field& field : kFields) {
        if (field.gs1Only && !gs1_)
            continue;
        out_.append(field.key);
        if (ok)
            (this->*field.write)(*item.encoding);
        else
            out_.append("null");
    }
    if (ok) {
        out_.append(",\"error\":null}\n");
    } else {
        out_.append(",\"error\":\"");
        AppendJsonEscaped(out_, item.error); // messages are valid UTF-8
        out_.append("\"}\n");
    }
}

} // namespace

std::unique_ptr<ItemSink> MakeOutputSink(OutputFormat format, Mode mode, FdWriter& out) {
    switch (format) {
    case OutputFormat::Codes:
        return std::make_unique<CodesSink>(out);
    case OutputFormat::Json:
        return std::make_unique<JsonSink>(mode, out);
    case OutputFormat::Text:
        break;
    }
    return std::make_unique<TextSink>(out);
}

// ---------------------------------------------------------------------------
// BatchEncoder

BatchEncoder::BatchEncoder(const Options& options, bool escapes, FdWriter& out, FdWriter& err)
    : options_(options), escapes_(escapes), out_(out), err_(err) {}

bool BatchEncoder::encode(std::string_view text, std::size_t number, bool truncated, bool ascii) {
    Item item;
    item.number = number;
    item.text = text;
    item.encoding = &encoding_;
    bool encoded = false; // whether encoding_ holds this item's outcome
    if (truncated) {
        // Cut where no data can still encode: too long, whatever the rest held.
        item.validUtf8 = false;
        item.error = msg::TooLong;
    } else if (ascii && (!escapes_ || text.find('{') == std::string_view::npos)) {
        // Most lines: ASCII is its own Latin-1, so the bytes are the data,
        // encoded without decoding them (escapes need a brace).
        EncodeLatin1(text, options_, encoding_);
        encoded = true;
    } else if (!DecodeUtf8(text, decoded_)) {
        item.validUtf8 = false;
        item.error = "invalid UTF-8";
    } else {
        std::u32string_view data = decoded_;
        if (escapes_ &&
            !TranslateEscapes(decoded_, options_.mode, translated_, data, escapeError_)) {
            item.error = escapeError_;
        } else {
            Encode(data, options_, encoding_);
            encoded = true;
        }
    }
    if (encoded && !encoding_.ok)
        item.error = encoding_.error.empty() ? std::string_view("encoding failed")
                                             : std::string_view(encoding_.error);
    for (ItemSink* sink : sinks_)
        sink->consume(item);
    if (!item.error.empty())
        fail(item);
    else if (!encoding_.warnings.empty())
        warn(item);
    if (out_.full() || err_.full())
        flush();
    return item.error.empty();
}

void BatchEncoder::fail(const Item& item) {
    ++failures_;
    std::string& err = err_.buffer();
    err.append("tavimo-encode: line ");
    AppendNumber(err, long(item.number));
    err.append(": ");
    AppendVisible(err, item.error);
    err.push_back('\n');
}

void BatchEncoder::warn(const Item& item) {
    for (const std::string& warning : item.encoding->warnings) {
        std::string& err = err_.buffer();
        err.append("tavimo-encode: line ");
        AppendNumber(err, long(item.number));
        err.append(": warning: ");
        AppendVisible(err, warning);
        err.push_back('\n');
    }
}

bool BatchEncoder::encodeLines(int fd, int& readErrno) {
    LineReader reader(fd);
    std::string_view line;
    std::size_t number = 0;
    while (reader.next(line))
        encode(line, ++number, reader.truncated(), reader.ascii());
    readErrno = reader.errorNumber();
    return readErrno == 0;
}

bool BatchEncoder::flush() {
    const bool errOk = err_.flush();
    return out_.flush() && errOk;
}

} // namespace tavimo::cli
