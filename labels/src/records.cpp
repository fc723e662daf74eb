#include <tavimo/labels/records.h>
#include <tavimo/labels/sheets.h>

#include <tavimo/encoder.h>
#include <tavimo/windows1252.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tavimo::labels {

namespace {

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
        skipBom();
        if (delimiter_ == 0)
            delimiter_ = detectDelimiter();
        if (options.header) {
            Record header;
            if (next(header)) {
                if (!header.error.empty())
                    throw LabelsError(name_ + ": line " + std::to_string(header.line) + ": " +
                                      header.error);
                names_ = std::move(header.fields);
            }
            headerRead_ = true;
            numbered_ = names_.empty();
        }
    }

    const std::vector<std::string>& fieldNames() const override { return names_; }

    bool next(Record& record) override {
        record.fields.clear();
        record.error.clear();
        for (;;) {
            int c = peek();
            if (c < 0)
                return false;
            if (c == '\n') { // an empty line
                get();
                ++line_;
                continue;
            }
            if (c == '\r') {
                get();
                continue;
            }
            break;
        }
        record.line = line_;
        std::string field;
        bool quoted = false;
        bool wasQuoted = false;
        for (;;) {
            const int c = get();
            if (c < 0) {
                if (quoted)
                    record.error = "the quoted field has no closing quote";
                break;
            }
            if (quoted) {
                if (c == '"') {
                    if (peek() == '"') {
                        get();
                        field += '"';
                    } else {
                        quoted = false;
                    }
                } else {
                    if (c == '\n')
                        ++line_;
                    field += char(c);
                }
                continue;
            }
            if (c == '"' && field.empty() && !wasQuoted) {
                quoted = wasQuoted = true;
                continue;
            }
            if (c == delimiter_) {
                record.fields.push_back(decodeField(std::move(field)));
                field.clear();
                wasQuoted = false;
                continue;
            }
            if (c == '\r' && (peek() == '\n' || peek() < 0))
                continue;
            if (c == '\n') {
                ++line_;
                break;
            }
            field += char(c);
        }
        record.fields.push_back(decodeField(std::move(field)));
        if (headerRead_ && numbered_)
            growNames(record.fields.size());
        return true;
    }

private:
    void growNames(std::size_t n) {
        while (names_.size() < n)
            names_.push_back(std::to_string(names_.size() + 1));
    }

    bool fill() {
        if (eof_)
            return false;
        if (begin_ > 0 && begin_ == end_)
            begin_ = end_ = 0;
        if (end_ == buffer_.size()) {
            if (begin_ > 0) {
                std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
                end_ -= begin_;
                begin_ = 0;
            } else {
                buffer_.resize(buffer_.size() * 2);
            }
        }
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw LabelsError("cannot read " + name_ + ": " + std::strerror(errno));
            if (n == 0) {
                eof_ = true;
                return false;
            }
            end_ += std::size_t(n);
            return true;
        }
    }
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

    void skipBom() {
        while (end_ < 3 && fill()) {
        }
        if (end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0)
            begin_ = 3;
    }

    // The most frequent of comma, semicolon and tab outside quotes in the
    // first line (read ahead without consuming); a comma when none occurs.
    char detectDelimiter() {
        for (;;) {
            const auto lineEnd = [&] {
                bool quoted = false;
                for (std::size_t i = begin_; i < end_; ++i) {
                    if (buffer_[i] == '"')
                        quoted = !quoted;
                    else if (buffer_[i] == '\n' && !quoted)
                        return i;
                }
                return std::string::npos;
            }();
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
    bool headerRead_ = true;
    bool numbered_ = true;
};

class SequenceSource final : public RecordSource {
public:
    explicit SequenceSource(const Sequence& s) : s_(s), names_{"n"} {}
    const std::vector<std::string>& fieldNames() const override { return names_; }
    bool next(Record& record) override {
        if (done_ >= s_.count)
            return false;
        const std::int64_t value = s_.start + done_ * s_.step;
        ++done_;
        record.line = std::size_t(done_);
        record.error.clear();
        record.fields.resize(1);
        std::string digits = std::to_string(value < 0 ? -value : value);
        if (int(digits.size()) < s_.width)
            digits.insert(0, std::size_t(s_.width) - digits.size(), '0');
        record.fields[0] = (value < 0 ? "-" : "") + digits;
        return true;
    }

private:
    Sequence s_;
    std::vector<std::string> names_;
    std::int64_t done_ = 0;
};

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
    s.width = int(digits.size());
    return s;
}

std::unique_ptr<RecordSource> openSequence(const Sequence& sequence) {
    return std::make_unique<SequenceSource>(sequence);
}

FieldTemplate::FieldTemplate(std::string_view text, const std::vector<std::string>& names,
                             bool keepUnknown) {
    const auto fieldIndex = [&](std::string_view name) -> int {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return int(i);
        int number = 0;
        const auto r = std::from_chars(name.data(), name.data() + name.size(), number);
        if (r.ec == std::errc() && r.ptr == name.data() + name.size() && number >= 1 &&
            number <= 100000)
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
        if (i >= 0 &&
            (i < int(names.size()) || names.empty() ||
             std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))) {
            parts_.push_back({{}, i});
            return;
        }
        if (!text.empty())
            throw unknown(text);
        return;
    }
    std::string literal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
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
