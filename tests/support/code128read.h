// Reads a font string back as a Code 128 scanner reads the bar code: from
// the fonts' character tables and the Code 128 symbol table, independent of
// the encoder. Used to check encodings without pictures.
#pragma once

#include <string>
#include <string_view>

#include <tavimo/encoder.h>

namespace tavimo_test {

// How a reading gives the data.
enum class ReadAs {
    // ASCII, and FNC1 to FNC4 as 205, 200, 199 and 203 (FNC4 as a character).
    Ascii,
    // As a scanner with extended characters: FNC4 makes the next data
    // character one of 128 to 255, two FNC4 in a row latch that for every
    // data character of A and B until the next two (a single FNC4 then makes
    // the next one ASCII); FNC1 to FNC3 as the shortest mode's characters
    // (kShortestFnc1 ...). FNC4 before a function character or a code set
    // switch, and FNC4 at the end, are refused.
    Latin1,
};

struct Reading {
    bool ok = false;
    std::string problem;      // why the string is no valid bar code
    std::u32string data;      // as ReadAs says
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

// Whether value v, read in set (0 A, 1 B, 2 C), is anything but a data
// character or a shift: a function character or a code set switch.
inline bool IsFunctionValue(int v, int set) {
    if (set == 2)
        return v >= 100;
    return v >= 96 && v != 98;
}

inline Reading ReadFontString(std::u32string_view s, tavimo::Family family,
                              ReadAs as = ReadAs::Ascii) {
    Reading r;
    const bool latin1 = as == ReadAs::Latin1;
    bool extendNext = false; // FNC4 read, its data character not yet
    bool latched = false;    // two FNC4 in a row: extended characters
    auto function = [&](char32_t ascii, char32_t shortest) {
        r.data.push_back(latin1 ? shortest : ascii);
    };
    auto put = [&](char32_t c) {
        r.data.push_back(extendNext != latched ? c + 128 : c);
        extendNext = false;
    };
    auto bad = [&](std::string why) {
        r.ok = false;
        r.problem = std::move(why);
        return r;
    };
    if (s.size() < 3 || s.back() != U'~')
        return bad("no start, checksum and stop");
    int set; // 0 A, 1 B, 2 C
    long long sum;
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
        sum += static_cast<long long>(k) * v;
        const int now = shift ? 1 - set : set;
        const bool fnc4 = latin1 && now != 2 && v == (now == 0 ? 101 : 100);
        if (extendNext && fnc4 && !shift) {
            latched = !latched;
            extendNext = false;
            continue;
        }
        if (extendNext && (IsFunctionValue(v, now)))
            return bad("FNC4 before a symbol that is no data character");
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
                function(205, tavimo::kShortestFnc1);
            }
            continue;
        }
        if (v < 96) {
            if (now == 0)
                put(char32_t(v < 64 ? v + 32 : v - 64));
            else
                put(char32_t(v + 32));
            continue;
        }
        switch (v) {
        case 96:
            function(199, tavimo::kShortestFnc3);
            break;
        case 97:
            function(200, tavimo::kShortestFnc2);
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
        case 101:
            if ((v == 100) == (now == 0)) {
                set = v == 100 ? 1 : 0;
            } else if (latin1) {
                extendNext = true;
            } else {
                r.data.push_back(203);
            }
            break;
        default: // 102
            if (k == 1)
                r.leadingFnc1 = true;
            else
                function(205, tavimo::kShortestFnc1);
        }
    }
    if (extendNext)
        return bad("FNC4 at the end");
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
