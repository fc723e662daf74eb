#include "inifile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <tavimo/encoder.h>
#include <tavimo/replacefile.h>
#include <tavimo/windows1252.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tavimo {

namespace {

constexpr std::size_t kMaxValueBytes = 2047;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Encodings
//
// A file that is valid UTF-8 (or starts with the UTF-8 byte order mark) is
// UTF-8. Any other file comes from the Windows program, which kept its texts
// in the ANSI code page: it is read as Windows-1252 and written back in it.
// (tavimo/windows1252.h: every byte has its own character, so a file goes
// through decoding and encoding byte for byte).

enum class FileEncoding { Utf8, Windows1252 };

FileEncoding encodingOf(std::string_view bytes) {
    if (bytes.starts_with(kByteOrderMark)) {
        return FileEncoding::Utf8;
    }
    char32_t cp = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = DecodeUtf8Sequence(bytes.substr(i), cp);
        if (n == 0) {
            return FileEncoding::Windows1252;
        }
        i += n;
    }
    return FileEncoding::Utf8;
}

// The file's text as the parser works on it: UTF-8 (with any invalid bytes
// of a UTF-8 file carried along).
struct FileText {
    FileEncoding encoding = FileEncoding::Utf8;
    std::string text;
};

FileText decode(std::string bytes) {
    FileText t;
    t.encoding = encodingOf(bytes);
    t.text = t.encoding == FileEncoding::Windows1252 ? Windows1252ToUtf8(bytes) : std::move(bytes);
    return t;
}

// The bytes to store for `text`, in the encoding the file came in. A text
// that Windows-1252 cannot hold is stored as UTF-8, so that nothing is lost.
std::string encode(const FileText& original, std::string text) {
    if (original.encoding == FileEncoding::Windows1252) {
        if (std::optional<std::string> bytes = Utf8ToWindows1252(text)) {
            return std::move(*bytes);
        }
    }
    return text;
}

// ---------------------------------------------------------------------------
// Parsing

enum class LineKind { Other, Section, Key };

struct Line {
    std::size_t offset = 0;  // of the line's first byte in the file
    std::string_view text;   // without the line ending
    std::string_view ending; // "", "\n" or "\r\n"
    LineKind kind = LineKind::Other;
    std::string_view name;      // section name or key, trimmed
    std::size_t valueBegin = 0; // offsets into text of the trimmed value
    std::size_t valueEnd = 0;
};

void classify(Line& line, bool firstLine) {
    std::string_view text = line.text;
    std::size_t skipped = 0;
    if (firstLine && text.starts_with(kByteOrderMark)) {
        skipped = kByteOrderMark.size();
        text.remove_prefix(skipped);
    }
    const std::string_view t = trim(text);
    if (t.empty() || t.front() == ';') {
        return;
    }
    if (t.front() == '[') {
        const std::size_t close = t.rfind(']');
        if (close != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = trim(t.substr(1, close - 1));
        }
        return;
    }
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        return;
    }
    line.kind = LineKind::Key;
    line.name = trim(text.substr(0, eq));
    std::size_t begin = eq + 1;
    while (begin < text.size() && isBlank(text[begin])) {
        ++begin;
    }
    std::size_t end = text.size();
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    line.valueBegin = skipped + begin;
    line.valueEnd = skipped + end;
}

std::vector<Line> splitLines(std::string_view bytes) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        Line line;
        line.offset = pos;
        const std::size_t nl = bytes.find('\n', pos);
        if (nl == std::string_view::npos) {
            line.text = bytes.substr(pos);
            pos = bytes.size();
        } else {
            const bool crlf = nl > pos && bytes[nl - 1] == '\r';
            const std::size_t textEnd = crlf ? nl - 1 : nl;
            line.text = bytes.substr(pos, textEnd - pos);
            line.ending = bytes.substr(textEnd, nl + 1 - textEnd);
            pos = nl + 1;
        }
        classify(line, lines.empty());
        lines.push_back(line);
    }
    return lines;
}

// Where a section and a key of it are, in the lines of a file.
struct Location {
    std::optional<std::size_t> header;      // the section's header line
    std::optional<std::size_t> keyLine;     // the key's line
    std::optional<std::size_t> lastKeyLine; // the section's last key line
};

// Finds the first section named `section` and, when `key` is given, the first
// line of that key in it.
Location locate(const std::vector<Line>& lines, std::string_view section,
                std::optional<std::string_view> key) {
    Location loc;
    const std::string_view wantedSection = trim(section);
    const std::optional<std::string_view> wantedKey =
        key ? std::optional(trim(*key)) : std::nullopt;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.kind == LineKind::Section) {
            if (loc.header) {
                break;
            }
            if (equalsIgnoringCase(line.name, wantedSection)) {
                loc.header = i;
            }
        } else if (line.kind == LineKind::Key && loc.header) {
            loc.lastKeyLine = i;
            if (!loc.keyLine && wantedKey && equalsIgnoringCase(line.name, *wantedKey)) {
                loc.keyLine = i;
            }
        }
    }
    return loc;
}

std::string_view valueOf(const Line& line) {
    return line.text.substr(line.valueBegin, line.valueEnd - line.valueBegin);
}

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Cuts the text of a Windows-1252 file to at most kMaxValueBytes characters,
// each one byte in the file.
std::string_view cutCharacters(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!isContinuation(static_cast<unsigned char>(s[i]))) {
            if (count == kMaxValueBytes) {
                return s.substr(0, i);
            }
            ++count;
        }
    }
    return s;
}

// Cuts s to at most kMaxValueBytes bytes without splitting a UTF-8 sequence.
// Bytes that form no valid sequence are counted one by one.
std::string_view cutValue(std::string_view s) {
    if (s.size() <= kMaxValueBytes) {
        return s;
    }
    std::size_t cut = kMaxValueBytes;
    // Look back for the lead byte of a sequence that would cross the cut.
    for (std::size_t back = 1; back <= 3 && back <= cut; ++back) {
        const std::size_t lead = cut - back;
        const auto c = static_cast<unsigned char>(s[lead]);
        if (isContinuation(c)) {
            continue;
        }
        if (Utf8SequenceLength(c) > back) {
            cut = lead;
        }
        break;
    }
    return s.substr(0, cut);
}

std::string_view dropQuotes(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
        return s.substr(1, s.size() - 2);
    }
    return s;
}

std::optional<int> parseInteger(std::string_view s) {
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    if (hex) {
        std::int64_t n = 0;
        for (const char c : s.substr(2)) {
            int digit = 0;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                return std::nullopt;
            }
            n = n * 16 + digit;
            if (n > INT_MAX) {
                return std::nullopt;
            }
        }
        return static_cast<int>(n);
    }
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) {
        return std::nullopt;
    }
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
    std::int64_t n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        n = n * 10 + (c - '0');
        if (n > limit) {
            return std::nullopt;
        }
    }
    return static_cast<int>(negative ? -n : n);
}

// ---------------------------------------------------------------------------
// Disk access

// Reads the whole file into `out`. A missing file gives an empty text and true;
// any other failure gives false.
bool readAll(const fs::path& path, std::string& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT;
    }
    char buffer[16384];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

std::string readFileOrEmpty(const fs::path& path) {
    std::string bytes;
    if (!readAll(path, bytes)) {
        bytes.clear();
    }
    return bytes;
}

// The path that a message names: absolute and without "." or ".." parts.
fs::path fullPathOf(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    if (ec) {
        full = path;
    }
    return full.lexically_normal();
}

// Replaces line breaks, which would end the line early, by blanks.
std::string singleLine(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return out;
}

// The new contents of a file holding `bytes` once `key` of `section` is
// `value`.
std::string withValue(std::string_view bytes, std::string_view section, std::string_view key,
                      std::string_view value) {
    const std::vector<Line> lines = splitLines(bytes);
    const std::string_view eol = (!lines.empty() && lines.front().ending == "\r\n") ? "\r\n" : "\n";
    const std::string sectionName = singleLine(trim(section));
    const std::string keyName = singleLine(trim(key));
    const std::string text = singleLine(value);
    const Location loc = locate(lines, sectionName, std::string_view(keyName));

    std::string out;
    out.reserve(bytes.size() + sectionName.size() + keyName.size() + text.size() + 8);
    if (loc.keyLine) {
        const Line& line = lines[*loc.keyLine];
        out.append(bytes.substr(0, line.offset + line.valueBegin));
        out.append(text);
        out.append(bytes.substr(line.offset + line.text.size()));
        return out;
    }
    if (loc.header) {
        const Line& after = lines[loc.lastKeyLine ? *loc.lastKeyLine : *loc.header];
        const std::size_t end = after.offset + after.text.size() + after.ending.size();
        out.append(bytes.substr(0, end));
        if (after.ending.empty()) {
            out.append(eol);
        }
        out.append(keyName).append("=").append(text).append(eol);
        out.append(bytes.substr(end));
        return out;
    }
    out.append(bytes);
    if (!lines.empty()) {
        const Line& last = lines.back();
        if (last.ending.empty()) {
            out.append(eol);
        }
        const bool lastBlank =
            trim(last.text).empty() || (lines.size() == 1 && last.text == kByteOrderMark);
        if (!lastBlank) {
            out.append(eol);
        }
    }
    out.append("[").append(sectionName).append("]").append(eol);
    out.append(keyName).append("=").append(text).append(eol);
    return out;
}

} // namespace

IniWriteError::IniWriteError(const fs::path& fullPath)
    : std::runtime_error("Unable to write to " + fullPath.string()) {}

IniFile::IniFile(fs::path path) : path_(std::move(path)) {}

IniChanges& IniChanges::setString(std::string_view section, std::string_view key,
                                  std::string_view value) {
    changes_.push_back({std::string(section), std::string(key), std::string(value)});
    return *this;
}

IniChanges& IniChanges::setInteger(std::string_view section, std::string_view key, int value) {
    return setString(section, key, std::to_string(value));
}

IniChanges& IniChanges::setBool(std::string_view section, std::string_view key, bool value) {
    return setString(section, key, value ? "1" : "0");
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view def) const {
    return IniDocument(path_).readString(section, key, def);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int def) const {
    return IniDocument(path_).readInteger(section, key, def);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const {
    return IniDocument(path_).readBool(section, key, def);
}

bool IniFile::sectionExists(std::string_view section) const {
    return IniDocument(path_).sectionExists(section);
}

std::vector<std::pair<std::string, std::string>> IniFile::entries(std::string_view section) const {
    return IniDocument(path_).entries(section);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    write(IniChanges().setString(section, key, value));
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
    write(IniChanges().setInteger(section, key, value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    write(IniChanges().setBool(section, key, value));
}

void IniFile::write(const IniChanges& changes) {
    IniDocument::store(path_, changes);
}

// ---------------------------------------------------------------------------
// IniDocument

struct IniDocument::Parsed {
    FileText file;
    std::vector<Line> lines; // views into file.text
};

IniDocument::IniDocument(fs::path path)
    : path_(std::move(path)), parsed_(std::make_unique<Parsed>()) {
    reload();
}

IniDocument::~IniDocument() = default;
IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;

void IniDocument::reload() {
    parsed_->file = decode(readFileOrEmpty(path_));
    parsed_->lines.clear();
    for (const IniChanges::Change& change : pending_.changes_) {
        apply(change.section, change.key, change.value);
    }
    parsed_->lines = splitLines(parsed_->file.text);
}

// Makes one change in memory exactly as store() makes it on disk and
// the next read sees it: the text is encoded as it would be stored and
// decoded again, so the encoding the reads follow is the stored bytes' (a
// Windows-1252 file that must hold a character it lacks becomes UTF-8).
void IniDocument::apply(std::string_view section, std::string_view key, std::string_view value) {
    FileText& file = parsed_->file;
    file = decode(encode(file, withValue(file.text, section, key, value)));
}

std::string IniDocument::readString(std::string_view section, std::string_view key,
                                    std::string_view def) const {
    const std::vector<Line>& lines = parsed_->lines;
    const Location loc = locate(lines, section, key);
    if (!loc.keyLine) {
        return std::string(def);
    }
    const std::string_view value = dropQuotes(valueOf(lines[*loc.keyLine]));
    return std::string(parsed_->file.encoding == FileEncoding::Windows1252 ? cutCharacters(value)
                                                                           : cutValue(value));
}

int IniDocument::readInteger(std::string_view section, std::string_view key, int def) const {
    // A missing key reads as the empty text, which is no number either.
    return parseInteger(readString(section, key, "")).value_or(def);
}

bool IniDocument::readBool(std::string_view section, std::string_view key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniDocument::sectionExists(std::string_view section) const {
    return locate(parsed_->lines, section, std::nullopt).lastKeyLine.has_value();
}

std::vector<std::pair<std::string, std::string>>
IniDocument::entries(std::string_view section) const {
    const std::string_view wanted = trim(section);
    std::vector<std::pair<std::string, std::string>> found;
    bool inSection = false;
    for (const Line& line : parsed_->lines) {
        if (line.kind == LineKind::Section) {
            if (inSection) {
                break;
            }
            inSection = equalsIgnoringCase(line.name, wanted);
        } else if (line.kind == LineKind::Key && inSection) {
            const bool seen = std::any_of(found.begin(), found.end(), [&](const auto& entry) {
                return equalsIgnoringCase(entry.first, line.name);
            });
            if (!seen) {
                found.emplace_back(std::string(line.name), std::string(valueOf(line)));
            }
        }
    }
    return found;
}

void IniDocument::writeString(std::string_view section, std::string_view key,
                              std::string_view value) {
    write(IniChanges().setString(section, key, value));
}

void IniDocument::writeInteger(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

void IniDocument::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniDocument::write(const IniChanges& changes) {
    if (changes.empty()) {
        return;
    }
    for (const IniChanges::Change& change : changes.changes_) {
        apply(change.section, change.key, change.value);
        pending_.changes_.push_back(change);
    }
    parsed_->lines = splitLines(parsed_->file.text);
}

void IniDocument::store(const fs::path& path, const IniChanges& changes) {
    if (changes.empty()) {
        return;
    }
    const fs::path full = fullPathOf(path);
    // The file is replaced whole: a link is written through, a failure
    // leaves the old file as it was.
    ReplacementFile replacement;
    if (replacement.open(full.string()) != 0 || replacement.writesDirectly()) {
        throw IniWriteError(full);
    }
    const fs::path target = replacement.targetPath();
    std::string bytes;
    if (!readAll(target, bytes)) {
        throw IniWriteError(full);
    }
    const FileText file = decode(std::move(bytes));
    std::string text = file.text;
    for (const IniChanges::Change& change : changes.changes_) {
        text = withValue(text, change.section, change.key, change.value);
    }
    const std::string updated = encode(file, std::move(text));
    if (replacement.write(updated) != 0 || replacement.commit() != 0) {
        throw IniWriteError(full);
    }
}

void IniDocument::save() {
    if (pending_.empty()) {
        return;
    }
    store(path_, pending_); // throws IniWriteError, keeping the changes pending
    ++saves_;
    pending_ = IniChanges();
    reload();
}

} // namespace tavimo
