// The batch encoder: reads items (arguments, or lines of a file or standard
// input), encodes each with the same options and hands every result to the
// sinks, which write the output. One output line per item, failed items
// included, so that output lines stay aligned with input lines.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tavimo/encoder.h>

namespace tavimo::cli {

// A file descriptor behind a buffer, written with write(2).
class FdWriter {
public:
    explicit FdWriter(int fd, std::size_t capacity = 64 << 10);
    ~FdWriter();
    FdWriter(const FdWriter&) = delete;
    FdWriter& operator=(const FdWriter&) = delete;

    std::string& buffer() { return buffer_; }
    bool full() const { return buffer_.size() >= threshold_; }
    // Writes the buffer out. False once any write has failed.
    bool flush();
    bool failed() const { return failed_; }
    int errorNumber() const { return errno_; }

private:
    int fd_;
    std::size_t threshold_;
    std::string buffer_;
    bool failed_ = false;
    int errno_ = 0;
};

// The longest line an item can be and still encode: the encoder refuses data
// of more than twice kMaxSymbolCharacters characters, and one character takes
// at most 4 bytes of UTF-8 or, with escapes, the longest escape
// ({Carriage Return}, 17 bytes); a CR after it.
constexpr std::size_t kMaxLineBytes = [] {
    std::size_t longest = 4;
    for (std::string_view name : kSpecialItems)
        longest = name.size() + 2 > longest ? name.size() + 2 : longest;
    return 2 * kMaxSymbolCharacters * longest + 1;
}();

// Lines of a file descriptor, read in large blocks. Lines end at LF; a CR
// before the LF (or at the end of the input) is dropped, and so is a UTF-8
// byte order mark at the very start. Of a line longer than maxLine only the
// first maxLine bytes are kept (truncated() says so), so that a huge line
// costs no memory: no such line can encode.
class LineReader {
public:
    explicit LineReader(int fd, std::size_t maxLine = kMaxLineBytes,
                        std::size_t capacity = 1 << 20);
    // The next line, valid until the following call. False at the end of the
    // input or on a read error (see errorNumber()).
    bool next(std::string_view& line);
    // Whether the line next() gave last was cut at maxLine bytes.
    bool truncated() const { return truncated_; }
    // Whether every byte of the line next() gave last is ASCII (found while
    // looking for its end).
    bool ascii() const { return !high_; }
    int errorNumber() const { return errno_; }

private:
    bool fill();
    // Reads and drops the rest of a line longer than maxLine_, up to its LF.
    void skipRestOfLine();

    int fd_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;   // first byte of the next line
    std::size_t scanned_ = 0; // bytes from begin_ known to hold no LF
    bool scannedHigh_ = false; // whether those bytes hold one of 0x80 and above
    bool high_ = false;        // whether the last line did
    std::size_t end_ = 0;     // end of the bytes read
    std::size_t maxLine_;
    bool eof_ = false;
    bool bomChecked_ = false;
    bool truncated_ = false;
    int errno_ = 0;
};

// One encoded item as the sinks see it.
struct Item {
    std::size_t number = 0;             // line (or argument) number, from 1
    std::string_view text;              // the item's bytes as given
    bool validUtf8 = true;              // whether text is valid UTF-8
    const Encoding* encoding = nullptr; // the result; meaningful when error is empty
    std::string_view error;             // the failure message, empty on success
};

// Receives every item in order. An output format is a sink; anything else that
// works per item (a new option) adds its own sink to the batch.
class ItemSink {
public:
    virtual ~ItemSink() = default;
    virtual void consume(const Item& item) = 0;
};

enum class OutputFormat { Text, Codes, Json };

std::unique_ptr<ItemSink> MakeOutputSink(OutputFormat format, Mode mode, FdWriter& out);

// Echoed input and messages with their control characters shown (the
// encoder's AppendVisible and VisibleText).
using tavimo::AppendVisible;
using tavimo::VisibleText;

// The name of a mode as --mode takes it (the mode table's name).
std::string_view ModeName(Mode mode);

class BatchEncoder {
public:
    BatchEncoder(const Options& options, bool escapes, FdWriter& out, FdWriter& err);

    void addSink(ItemSink* sink) { sinks_.push_back(sink); }

    // Encodes one item and passes it to the sinks; failures are also reported
    // on the error writer. Returns false when the item failed.
    // A line cut by LineReader (truncated) is refused as too long unread.
    bool encode(std::string_view text, std::size_t number, bool truncated = false) {
        return encode(text, number, truncated, IsAscii(text));
    }
    // Encodes every line of fd. Returns false on a read error.
    bool encodeLines(int fd, int& readErrno);

    std::size_t failures() const { return failures_; }
    // Flushes the error writer, then the output writer.
    bool flush();

private:
    // ascii: whether text is ASCII only, which is then encoded from its bytes.
    bool encode(std::string_view text, std::size_t number, bool truncated, bool ascii);
    void fail(const Item& item);
    // Reports the warnings of an encoded item (GS1 pairing rules).
    void warn(const Item& item);

    Options options_;
    bool escapes_;
    FdWriter& out_;
    FdWriter& err_;
    std::vector<ItemSink*> sinks_;
    std::size_t failures_ = 0;
    // Reused for every item so that the steady state allocates nothing.
    std::u32string decoded_;
    std::u32string translated_;
    std::string escapeError_;
    Encoding encoding_;
};

} // namespace tavimo::cli
