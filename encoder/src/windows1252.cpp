/*
 * Converts between Windows-1252 bytes and UTF-8 through one table of 32 characters, indexed in one
 * direction and searched in the other, so every byte survives the round trip.
 */
#include <tavimo/windows1252.h>

#include <tavimo/encoder.h>

namespace tavimo {

namespace {

// The characters of the bytes 0x80 to 0x9F; the undefined ones are the C1
// controls of the same numbers.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

char32_t Windows1252Character(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char32_t(byte);
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    // A guess: bytes from 0x80 up take two or three in UTF-8 (0x80 gives U+20AC, three), so the
    // string may still grow.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes)
        AppendUtf8(Windows1252Character(static_cast<unsigned char>(c)), out);
    return out;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8Sequence(text.substr(i), cp);
        // A byte that starts no valid sequence is copied as it is: a lone 0xE9 stays 0xE9.
        if (n == 0) {
            out += text[i];
            ++i;
            continue;
        }
        i += n;
        // U+0080 to U+009F must go through the table: U+0081 is in it, U+0080 is not.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        bool found = false;
        for (std::size_t b = 0; b < 32 && !found; ++b) {
            if (kHigh[b] == cp) {
                out += static_cast<char>(0x80 + b);
                found = true;
            }
        }
        // One character without a byte discards the whole result.
        if (!found)
            return std::nullopt;
    }
    return out;
}

} // namespace tavimo
