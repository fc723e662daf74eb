// Fuzz target of the INI file layer. The input bytes become an INI file; the
// target reads several keys from it, writes one key and checks that the write
// kept every other line of the file byte for byte and in order, and that the
// written value reads back.
//
// Run it under libFuzzer (clang only), from the source folder:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++
//         -DTAVIMO_PARTS="platform;tests" -DTAVIMO_FUZZ=ON
//   cmake --build build-fuzz --target ini_fuzzer
//   mkdir -p build-fuzz/ini-corpus
//   TMPDIR=/dev/shm build-fuzz/tests/platform/ini_fuzzer -max_len=4096
//         -max_total_time=600 build-fuzz/ini-corpus
// (each command on one line).
// TMPDIR on a memory file system keeps the many small writes fast. Without
// TAVIMO_FUZZ, ini_fuzz_main.cpp drives the same target with fixed
// pseudo-random inputs as the CTest test ini_fuzz.
#include "inifile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string_view gInput;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "ini_fuzz: %s\ninput (%zu bytes):", what, gInput.size());
    for (const char c : gInput) {
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok) {
        fail(what);
    }
}

fs::path gFolder;

void removeFolder() {
    std::error_code ec;
    fs::remove_all(gFolder, ec);
}

const fs::path& scratchFolder() {
    if (gFolder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavimo-ini-fuzz-XXXXXX";
        check(::mkdtemp(pattern.data()) != nullptr, "cannot create a scratch folder");
        gFolder = pattern;
        std::atexit(removeFolder);
    }
    return gFolder;
}

void storeBytes(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "cannot create the input file");
    check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
          "cannot write the input file");
    ::close(fd);
}

std::string loadBytes(const fs::path& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0, "cannot open the written file");
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// The lines of a file, each with its "\n" (the last one may have none).
std::vector<std::string_view> linesOf(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        const std::size_t n = nl == std::string_view::npos ? bytes.size() : nl + 1;
        lines.push_back(bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
    return lines;
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Whether `line` is a line of `key`: the text before its first "=", without
// blanks, is the key in any ASCII case.
bool isLineOfKey(std::string_view line, bool firstLine, std::string_view key) {
    if (firstLine && line.starts_with("\xEF\xBB\xBF")) {
        line.remove_prefix(3);
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return false;
    }
    std::string_view name = line.substr(0, eq);
    while (!name.empty() && blank(name.front())) {
        name.remove_prefix(1);
    }
    while (!name.empty() && blank(name.back())) {
        name.remove_suffix(1);
    }
    if (name.size() != key.size()) {
        return false;
    }
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(name[i]) != lower(key[i])) {
            return false;
        }
    }
    return true;
}

// Checks that `after` is `before` with at most these changes at one place: the
// first line that holds `key` replaced by one line, new lines inserted, or a
// line end added to the last line (which has none) followed by new lines.
void checkOtherLinesKept(std::string_view before, std::string_view after, std::string_view key) {
    const auto oldLines = linesOf(before);
    const auto newLines = linesOf(after);
    std::size_t prefix = 0;
    while (prefix < oldLines.size() && prefix < newLines.size() &&
           oldLines[prefix] == newLines[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (prefix + suffix < oldLines.size() && prefix + suffix < newLines.size() &&
           oldLines[oldLines.size() - 1 - suffix] == newLines[newLines.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::size_t removed = oldLines.size() - prefix - suffix;
    const std::size_t added = newLines.size() - prefix - suffix;
    check(removed <= 1, "more than one line of the file changed");
    check(added >= removed, "a line of the file went missing");
    if (removed == 0) {
        return;
    }
    const std::string_view old = oldLines[prefix];
    const std::string_view now = newLines[prefix];
    // The last line, which has no line end, may have gained one.
    if (!old.ends_with('\n') && now.starts_with(old) &&
        (now.substr(old.size()) == "\n" || now.substr(old.size()) == "\r\n")) {
        return;
    }
    check(added == 1, "a changed line was not replaced by one line");
    check(isLineOfKey(old, prefix == 0, key), "a line other than the key's changed");
    check(isLineOfKey(now, prefix == 0, key), "the key's line lost its key");
}

// Two bytes of the input, mixed, choose the names and the value.
std::size_t pick(std::string_view input, std::size_t at, std::size_t count) {
    const std::size_t n = input.empty() ? at : static_cast<unsigned char>(input[at % input.size()]);
    return (n + at * 7 + input.size()) % count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr std::string_view kSections[] = {"Settings", "TipoftheDay", "Tips",
                                                     "s",        "Grüße",       "A B"};
    static constexpr std::string_view kKeys[] = {"Count", "Data", "0", "position", "k", "x y"};
    static constexpr std::string_view kValues[] = {"v", "12", "0x1F", "", "Grüße", "a=b"};

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    gInput = input;
    const fs::path path = scratchFolder() / "fuzz.ini";
    storeBytes(path, input);
    tavimo::IniFile ini(path);

    for (std::size_t i = 0; i < std::size(kSections); ++i) {
        const std::string_view section = kSections[i];
        ini.sectionExists(section);
        // Two keys per section keep the number of file reads per input small.
        for (const std::string_view key :
             {kKeys[pick(input, 3 + i, std::size(kKeys))], kKeys[i % std::size(kKeys)]}) {
            const std::string text = ini.readString(section, key, "\x01");
            // 2047 bytes of a UTF-8 file, or 2047 characters of a Windows-1252 one.
            std::size_t characters = 0;
            for (const char c : text) {
                characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            }
            check(characters <= 2047, "readString returned more than 2047 characters");
            const int n = ini.readInteger(section, key, 1);
            check(ini.readBool(section, key, true) == (n != 0),
                  "readBool differs from readInteger");
            if (text == "\x01") {
                check(ini.readInteger(section, key, -3) == -3, "missing key gave a number");
            }
        }
    }

    const std::string_view section = kSections[pick(input, 0, std::size(kSections))];
    const std::string_view key = kKeys[pick(input, 1, std::size(kKeys))];
    const std::string_view value = kValues[pick(input, 2, std::size(kValues))];
    ini.writeString(section, key, value);
    const std::string written = loadBytes(path);
    checkOtherLinesKept(input, written, key);
    check(ini.readString(section, key, "\x01") == value, "the written value did not read back");
    check(ini.sectionExists(section), "the written section is not present");
    return 0;
}
