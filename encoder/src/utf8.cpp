#include "tavimo/encoder.h"

#include <cstdint>
#include <cstring>

namespace tavimo {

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

void AppendUtf8(std::u32string_view text, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + 4 * text.size()); // at most four bytes a character
    char* o = out.data() + start;
    const char32_t* p = text.data();
    const char32_t* end = p + text.size();
    while (p < end) {
        // ASCII four characters at a time where it can.
        if (end - p >= 4 && (p[0] | p[1] | p[2] | p[3]) < 0x80) {
            o[0] = char(p[0]), o[1] = char(p[1]), o[2] = char(p[2]), o[3] = char(p[3]);
            o += 4;
            p += 4;
            continue;
        }
        const char32_t c = *p++;
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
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
    }
    out.resize(std::size_t(o - out.data()));
}

std::string ToUtf8(std::u32string_view text) {
    std::string s;
    AppendUtf8(text, s);
    return s;
}

std::u32string FromUtf8(std::string_view text) {
    std::u32string out;
    if (DecodeUtf8(text, out))
        return out;
    // Decode what is valid, one replacement character for each bad byte.
    out.clear();
    std::u32string one;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t len = 1;
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0xF0)
            len = 4;
        else if (b >= 0xE0)
            len = 3;
        else if (b >= 0xC0)
            len = 2;
        if (i + len <= text.size() && DecodeUtf8(text.substr(i, len), one) && one.size() == 1) {
            out += one;
            i += len;
        } else {
            out.push_back(0xFFFD);
            ++i;
        }
    }
    return out;
}

} // namespace tavimo
