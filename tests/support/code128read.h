// Reads a font string back as a Code 128 scanner reads the bar code: from
// the fonts' character tables and the Code 128 symbol table, independent of
// the encoder. Used to check encodings without pictures.
#pragma once

#include <string>
#include <string_view>

#include <tavimo/encoder.h>

namespace tavimo_test {

struct Reading {
    bool ok = false;
    std::string problem;      // why the string is no valid bar code
    std::u32string data;      // ASCII, and FNC1 to FNC4 as 205, 200, 199 and 203
    bool leadingFnc1 = false; // FNC1 right after the start (GS1-128); not in data
    std::size_t symbols = 0;  // start to checksum, as a module count is 11 each
};

// The symbol value of a font character in a family, or -1.
inline int FontValue(char32_t c, tavimo::Family family) {
    if (family == tavimo::Family::AB) {
        if (c == 228)
            return 0;
        if (c == 226)
            return 2;
        if (c >= 33 && c <= 122)
            return int(c) - 32;
        if (c >= 194 && c <= 205)
            return int(c) - 103;
        return -1;
    }
    if (c == 226)
        return 1;
    if (c >= 33 && c <= 122)
        return int(c) - 33;
    if (c >= 194 && c <= 206)
        return int(c) - 104;
    return -1;
}

inline Reading ReadFontString(std::u32string_view s, tavimo::Family family) {
    Reading r;
    auto bad = [&](std::string why) {
        r.ok = false;
        r.problem = std::move(why);
        return r;
    };
    if (s.size() < 3 || s.back() != U'~')
        return bad("no start, checksum and stop");
    int set; // 0 A, 1 B, 2 C
    int sum;
    switch (s.front()) {
    case U'{':
        set = 0, sum = 103;
        break;
    case U'|':
        set = 1, sum = 104;
        break;
    case U'}':
        set = 2, sum = 105;
        break;
    default:
        return bad("no start character");
    }
    const std::size_t n = s.size() - 3; // symbols between start and checksum
    r.symbols = n + 2;
    bool shift = false;
    for (std::size_t k = 1; k <= n; ++k) {
        const int v = FontValue(s[k], family);
        if (v < 0 || v > 102)
            return bad("character " + std::to_string(unsigned(s[k])) + " draws no value");
        sum += int(k) * v;
        const int now = shift ? 1 - set : set;
        shift = false;
        if (now == 2) {
            if (v < 100) {
                r.data.push_back(char32_t(U'0' + v / 10));
                r.data.push_back(char32_t(U'0' + v % 10));
            } else if (v == 100) {
                set = 1;
            } else if (v == 101) {
                set = 0;
            } else if (k == 1) {
                r.leadingFnc1 = true;
            } else {
                r.data.push_back(205);
            }
            continue;
        }
        if (v < 96) {
            if (now == 0)
                r.data.push_back(char32_t(v < 64 ? v + 32 : v - 64));
            else
                r.data.push_back(char32_t(v + 32));
            continue;
        }
        switch (v) {
        case 96:
            r.data.push_back(199);
            break;
        case 97:
            r.data.push_back(200);
            break;
        case 98:
            if (k == n)
                return bad("shift at the end");
            shift = true;
            break;
        case 99:
            set = 2;
            break;
        case 100:
            if (now == 0)
                set = 1;
            else
                r.data.push_back(203);
            break;
        case 101:
            if (now == 1)
                set = 0;
            else
                r.data.push_back(203);
            break;
        default: // 102
            if (k == 1)
                r.leadingFnc1 = true;
            else
                r.data.push_back(205);
        }
    }
    const int check = FontValue(s[n + 1], family);
    if (check != sum % 103)
        return bad("checksum " + std::to_string(check) + ", expected " + std::to_string(sum % 103));
    r.ok = true;
    return r;
}

// What a scanner gives for a GS1-128 reading: the data with every FNC1 as
// the group separator (29).
inline std::string Gs1Text(const Reading& r) {
    std::string text;
    for (char32_t c : r.data)
        text.push_back(c == 205 ? '\x1d' : char(c));
    return text;
}

} // namespace tavimo_test
