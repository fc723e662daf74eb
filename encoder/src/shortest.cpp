// The shortest encoding: a dynamic programme over the data positions and the
// three code sets. cost(i, s) is the fewest symbols that encode the data from
// position i on when the symbol before position i left code set s active.
// From (i, s) the next unit of data (one character, or a digit pair in
// subset C) is written either in s (with a SHIFT for a character of the other
// of A and B) or after a switch to another set. Since a switch never pays
// twice in a row, cost(i, s) = min(d(s), 1 + min over t != s of d(t)), where
// d(t) writes the unit in t without a switch.
#include <vector>

#include "internal.h"

namespace tavimo::detail {

namespace {

enum Set : unsigned char { A = 0, B = 1, C = 2 };

constexpr int kInf = 1 << 28;
constexpr int kShift = 98;
constexpr int kCodeC = 99;
constexpr int kStartValue[3] = {103, 104, 105};
constexpr char32_t kStartChar[3] = {kStartA, kStartB, kStartC};
// The value of the switch to a set: Code A is 101 in B and C, Code B 100 in
// A and C, Code C 99 in A and B.
constexpr int kSwitchTo[3] = {101, 100, kCodeC};

constexpr bool isFunction(unsigned c) {
    return c >= kSymFnc1;
}
constexpr bool inA(unsigned c) {
    return c < 96 || isFunction(c);
}
constexpr bool inB(unsigned c) {
    return c >= 32;
}
constexpr bool isDigitSymbol(unsigned c) {
    return c >= '0' && c <= '9';
}

// The value of a symbol in subset A or B (where it belongs to the set).
int valueA(unsigned c) {
    switch (c) {
    case kSymFnc1:
        return 102;
    case kSymFnc2:
        return 97;
    case kSymFnc3:
        return 96;
    case kSymFnc4:
        return 101;
    default:
        return c < 32 ? int(c) + 64 : int(c) - 32;
    }
}
int valueB(unsigned c) {
    switch (c) {
    case kSymFnc1:
        return 102;
    case kSymFnc2:
        return 97;
    case kSymFnc3:
        return 96;
    case kSymFnc4:
        return 100;
    default:
        return int(c) - 32;
    }
}

struct Tables {
    std::vector<int> cost;            // (count + 1) * 3
    std::vector<unsigned char> write; // count * 3: the set the unit at i is written in
};

} // namespace

void EncodeShortestSymbols(const unsigned char* data, std::size_t n, bool alternateQuote,
                           Encoding& out) {
    thread_local Tables t;
    t.cost.resize((n + 1) * 3);
    t.write.resize(n * 3);
    int* cost = t.cost.data();
    unsigned char* write = t.write.data();

    cost[n * 3 + A] = cost[n * 3 + B] = cost[n * 3 + C] = 0;
    for (std::size_t i = n; i-- > 0;) {
        const unsigned c = data[i];
        const int* next = cost + (i + 1) * 3;
        int d[3];
        d[A] = (inA(c) ? 1 : 2) + next[A];
        d[B] = (inB(c) ? 1 : 2) + next[B];
        if (c == kSymFnc1)
            d[C] = 1 + next[C];
        else if (isDigitSymbol(c) && i + 1 < n && isDigitSymbol(data[i + 1]))
            d[C] = 1 + next[3 + C];
        else
            d[C] = kInf;
        for (int s = 0; s < 3; ++s) {
            int best = d[s];
            unsigned char via = static_cast<unsigned char>(s);
            // Switch targets in the order B, C, A: the first of equals wins.
            for (int u : {B, C, A}) {
                if (u != s && 1 + d[u] < best) {
                    best = 1 + d[u];
                    via = static_cast<unsigned char>(u);
                }
            }
            cost[i * 3 + s] = best;
            write[i * 3 + s] = via;
        }
    }

    // The start set: the cheapest, B before C before A among equals. A start
    // in a set writes its first unit there, so cost(0, s) counts a switch
    // that a start in the target set saves: take d(s) instead.
    int set = B;
    int best = kInf;
    for (int s : {B, C, A}) {
        if (n > 0 && write[s] != s)
            continue; // starting in s would switch at once
        if (cost[s] < best) {
            best = cost[s];
            set = s;
        }
    }

    out.family = Family::C;
    out.fontString.push_back(kStartChar[set]);
    int sum = kStartValue[set];
    int position = 1;
    auto put = [&](int value) {
        out.fontString.push_back(FontCharC(value, alternateQuote));
        sum += position * value;
        ++position;
    };
    for (std::size_t i = 0; i < n;) {
        const int to = write[i * 3 + set];
        if (to != set) {
            put(kSwitchTo[to]);
            set = to;
        }
        const unsigned c = data[i];
        if (set == C) {
            if (c == kSymFnc1) {
                put(102);
                ++i;
            } else {
                put(int(c - '0') * 10 + int(data[i + 1] - '0'));
                i += 2;
            }
        } else if (set == A) {
            if (!inA(c))
                put(kShift);
            put(inA(c) ? valueA(c) : valueB(c));
            ++i;
        } else {
            if (!inB(c))
                put(kShift);
            put(inB(c) ? valueB(c) : valueA(c));
            ++i;
        }
    }
    out.sum = sum;
}

bool EncodeShortest(std::u32string_view data, const Options& options, Encoding& out) {
    thread_local std::vector<unsigned char> symbols;
    symbols.clear();
    if (options.uccEan)
        symbols.push_back(kSymFnc1);
    for (char32_t c : data) {
        unsigned char s;
        if (c <= 127)
            s = static_cast<unsigned char>(c);
        else if (c == kShortestFnc1)
            s = kSymFnc1;
        else if (c == kShortestFnc2)
            s = kSymFnc2;
        else if (c == kShortestFnc3)
            s = kSymFnc3;
        else if (c == kShortestFnc4)
            s = kSymFnc4;
        else {
            out.ok = false;
            out.error = IllegalCharacterMessage(c, 0);
            return false;
        }
        symbols.push_back(s);
    }
    EncodeShortestSymbols(symbols.data(), symbols.size(), options.noQuotes, out);
    return true;
}

} // namespace tavimo::detail
