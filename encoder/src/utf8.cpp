#include "tavimo/encoder.h"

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

bool DecodeUtf8(std::string_view text, std::u32string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        char32_t c = 0;
        const std::size_t n = DecodeUtf8Sequence(text.substr(i), c);
        if (n == 0)
            return false;
        out.push_back(c);
        i += n;
    }
    return true;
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

void AppendUtf8(std::u32string_view text, std::string& out) {
    for (char32_t c : text)
        AppendUtf8(c, out);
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

} // namespace tavimo
