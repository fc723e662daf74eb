#include "tavimo/encoder.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavimo {

std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

std::size_t DecodeUtf8Sequence(std::string_view text, char32_t& cp) {
    if (text.empty())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = Utf8SequenceLength(p[0]);
    if (n == 0 || n > text.size())
        return 0;
    if (n == 1) {
        cp = p[0];
        return 1;
    }
    constexpr char32_t kLeadBits[5] = {0, 0, 0x1F, 0x0F, 0x07};
    constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    char32_t c = p[0] & kLeadBits[n];
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    cp = c;
    return n;
}

// Both directions write through a pointer into room made once per call: a
// batch converts millions of short items, and a size check per character cost
// more than the conversion.
bool DecodeUtf8(std::string_view text, std::u32string& out) {
    out.resize(text.size()); // never more code points than bytes
    char32_t* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    bool ok = true;
    while (p < end) {
        // A run of ASCII, eight bytes at a time where it can.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080u)
                break;
            o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = p[3];
            o[4] = p[4], o[5] = p[5], o[6] = p[6], o[7] = p[7];
            o += 8;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char b = *p;
        if (b < 0x80) {
            *o++ = b;
            ++p;
            continue;
        }
        int extra;
        char32_t c;
        char32_t min;
        if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            ok = false;
            break;
        }
        if (end - p <= extra) {
            ok = false;
            break;
        }
        for (int i = 1; i <= extra && ok; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                ok = false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            ok = false;
            break;
        }
        *o++ = c;
        p += extra + 1;
    }
    out.resize(std::size_t(o - out.data()));
    return ok;
}

void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

namespace {

// The UTF-8 bytes of the characters below 256, two a character (one of them
// unused for ASCII): every character a font string holds is one of them.
struct Utf8Bytes {
    char bytes[2];
    unsigned char length;
};
constexpr auto kUtf8Below256 = [] {
    std::array<Utf8Bytes, 256> table{};
    for (unsigned c = 0; c < 256; ++c) {
        if (c < 0x80) {
            table[c] = {{char(c), 0}, 1};
        } else {
            table[c] = {{char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))}, 2};
        }
    }
    return table;
}();

// Writes four or eight characters at p to o as bytes when all of them are
// ASCII.
bool appendAscii4(const char32_t* p, char* o) {
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_and_si128(a, _mm_set1_epi32(~0x7F));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) != 0xFFFF)
        return false;
    const __m128i words = _mm_packs_epi32(a, a);
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(o, &bytes, 4);
#else
    if ((p[0] | p[1] | p[2] | p[3]) >= 0x80)
        return false;
    for (int k = 0; k < 4; ++k)
        o[k] = char(p[k]);
#endif
    return true;
}
bool appendAscii8(const char32_t* p, char* o) {
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
    const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi32(~0x7F));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) != 0xFFFF)
        return false;
    const __m128i words = _mm_packs_epi32(a, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(words, words));
    return true;
#else
    return appendAscii4(p, o) && appendAscii4(p + 4, o + 4);
#endif
}

// Writes one character as UTF-8 at o; returns the end of what it wrote.
char* appendUtf8(char32_t c, char* o) {
    if (c < 256) {
        // Both bytes copied, the length counted: no branch on the length.
        std::memcpy(o, kUtf8Below256[c].bytes, 2);
        return o + kUtf8Below256[c].length;
    }
    if (c < 0x800) {
        *o++ = char(0xC0 | (c >> 6));
        *o++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *o++ = char(0xE0 | (c >> 12));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    } else {
        *o++ = char(0xF0 | (c >> 18));
        *o++ = char(0x80 | ((c >> 12) & 0x3F));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    }
    return o;
}

} // namespace

void AppendUtf8(std::u32string_view text, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + 4 * text.size()); // at most four bytes a character
    char* o = out.data() + start;
    const char32_t* p = text.data();
    const char32_t* end = p + text.size();
    // ASCII eight or four characters at a time where they are; four others
    // one by one.
    while (end - p >= 4) {
        if (end - p >= 8 && appendAscii8(p, o)) {
            o += 8;
            p += 8;
        } else if (appendAscii4(p, o)) {
            o += 4;
            p += 4;
        } else {
            for (int k = 0; k < 4; ++k)
                o = appendUtf8(*p++, o);
        }
    }
    // The last one to three: when the last four characters are all ASCII,
    // they go as one block over the ones before them, which were one byte
    // each and are written again the same.
    const std::size_t left = std::size_t(end - p);
    if (left > 0 && text.size() >= 4 && appendAscii4(end - 4, o - (4 - left))) {
        o += left;
        p = end;
    }
    while (p < end)
        o = appendUtf8(*p++, o);
    out.resize(std::size_t(o - out.data()));
}

bool IsAscii(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    std::uint64_t high = 0;
    if (text.size() >= 8) {
        // Eight bytes at a time, the last eight read again where they overlap.
        std::uint64_t word;
        for (; end - p > 8; p += 8) {
            std::memcpy(&word, p, 8);
            high |= word;
        }
        std::memcpy(&word, end - 8, 8);
        high |= word;
    } else {
        for (; p < end; ++p)
            high |= *p;
    }
    return (high & 0x8080808080808080u) == 0;
}

std::string ToUtf8(std::u32string_view text) {
    std::string s;
    AppendUtf8(text, s);
    return s;
}

std::u32string FromUtf8(std::string_view text) {
    // What is valid decoded, one replacement character for each bad byte.
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t n = DecodeUtf8Sequence(text.substr(i), c);
        out.push_back(n == 0 ? char32_t(0xFFFD) : c);
        i += n == 0 ? 1 : n;
    }
    return out;
}

void AppendVisible(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto appendCode = [&out](unsigned code) {
        out.append("U+00");
        out.push_back(kHex[code >> 4]);
        out.push_back(kHex[code & 15]);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            appendCode(byte);
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            appendCode(static_cast<unsigned char>(text[++i])); // C1: U+0080 to U+009F
        } else {
            out.push_back(text[i]);
        }
    }
}

std::string VisibleText(std::string_view text) {
    std::string out;
    AppendVisible(out, text);
    return out;
}

} // namespace tavimo
