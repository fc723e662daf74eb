// The shortest encoding: a dynamic programme over the data positions and the
// three code sets. cost(i, s) is the fewest symbols that encode the data from
// position i on when the symbol before position i left code set s active.
// From (i, s) the next unit of data (one character, or a digit pair in
// subset C) is written either in s (with a SHIFT for a character of the other
// of A and B) or after a switch to another set. Since a switch never pays
// twice in a row, cost(i, s) = min(d(s), 1 + min over t != s of d(t)), where
// d(t) writes the unit in t without a switch.
#include <array>
#include <cstdint>
#include <vector>

#include "internal.h"

namespace tavimo::detail {

namespace {

enum Set : unsigned char { A = 0, B = 1, C = 2 };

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

// What the programme needs of a symbol, from one table: one more symbol
// (a shift) in A or in B, a digit, FNC1.
enum : unsigned char { kExtraA = 1, kExtraB = 2, kDigit = 4, kFnc1 = 8 };
constexpr auto kClass = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned c = 0; c < 256; ++c) {
        unsigned char k = 0;
        if (!inA(c))
            k |= kExtraA;
        if (!inB(c))
            k |= kExtraB;
        if (isDigitSymbol(c))
            k |= kDigit;
        if (c == kSymFnc1)
            k |= kFnc1;
        table[c] = k;
    }
    return table;
}();

// FontCharC of every value, without and with the alternate quote.
constexpr auto kCharC = [] {
    std::array<std::array<char32_t, 103>, 2> table{};
    for (int v = 0; v < 103; ++v) {
        table[0][v] = FontCharC(v, false);
        table[1][v] = FontCharC(v, true);
    }
    return table;
}();

// Scratch space: on the stack for the usual lengths, else a buffer of the
// thread that keeps its size.
constexpr std::size_t kStackSymbols = 128;

} // namespace

void EncodeShortestSymbols(const unsigned char* data, std::size_t n, bool alternateQuote,
                           Encoding& out) {
    // write[i]: for each set s (two bits at 2 * s) the set that the unit at i
    // is written in when s is active before it.
    unsigned char stackWrite[kStackSymbols];
    unsigned char* write = stackWrite;
    if (n > kStackSymbols) {
        thread_local std::vector<unsigned char> heapWrite;
        heapWrite.resize(n);
        write = heapWrite.data();
    }

    // Writing in subset C where it cannot be: above every real cost.
    constexpr std::uint32_t kImpossible = 1u << 30;
    // The costs at i + 1 for each set, and in C at i + 2, rolled backwards.
    std::uint32_t next[3] = {0, 0, 0};
    std::uint32_t afterNextC = 0;
    // Branch-free steps: random data would defeat the branch predictor.
    unsigned pairWithNext = 0; // whether data[i + 1] is a digit
    for (std::size_t i = n; i-- > 0;) {
        const unsigned char k = kClass[data[i]];
        std::uint32_t d[3];
        d[A] = 1 + (k & kExtraA) + next[A];
        d[B] = 1 + ((k & kExtraB) >> 1) + next[B];
        std::uint32_t inC = (k & kDigit) && pairWithNext ? 1 + afterNextC : kImpossible;
        d[C] = (k & kFnc1) ? 1 + next[C] : inC;
        pairWithNext = k & kDigit;
        // The cheapest set to write the unit in, B before C before A among
        // equals; from any other set a switch to it costs one more.
        unsigned cheapest = d[C] < d[B] ? unsigned(C) : unsigned(B);
        cheapest = d[A] < d[cheapest] ? unsigned(A) : cheapest;
        const std::uint32_t viaSwitch = d[cheapest] + 1;
        unsigned choice = 0;
        afterNextC = next[C];
        for (unsigned s = 0; s < 3; ++s) {
            const bool stay = d[s] <= viaSwitch;
            next[s] = stay ? d[s] : viaSwitch;
            choice |= (stay ? s : cheapest) << (2 * s);
        }
        write[i] = static_cast<unsigned char>(choice);
    }

    // The start set writes the first unit itself: the cheapest set of
    // position 0, which never switches at once.
    int set = B;
    if (n > 0) {
        if (next[C] < next[set])
            set = C;
        if (next[A] < next[set])
            set = A;
    }

    // The path of the chosen start set writes exactly its cost in symbols.
    out.family = Family::C;
    const std::size_t base = out.fontString.size();
    out.fontString.resize(base + 1 + next[set]);
    char32_t* p = out.fontString.data() + base;
    *p++ = kStartChar[set];
    const char32_t* chars = kCharC[alternateQuote ? 1 : 0].data();
    int sum = kStartValue[set];
    int position = 1;
    auto put = [&](int value) {
        *p++ = chars[value];
        sum += position * value;
        ++position;
    };
    for (std::size_t i = 0; i < n;) {
        const int to = (write[i] >> (2 * set)) & 3;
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
    out.fontString.resize(std::size_t(p - out.fontString.data()));
    out.sum = sum;
}

bool EncodeShortest(std::u32string_view data, const Options& options, Encoding& out) {
    unsigned char stackSymbols[kStackSymbols];
    thread_local std::vector<unsigned char> heapSymbols;
    const std::size_t count = data.size() + (options.uccEan ? 1 : 0);
    unsigned char* symbols = stackSymbols;
    if (count > kStackSymbols) {
        heapSymbols.resize(count);
        symbols = heapSymbols.data();
    }
    std::size_t k = 0;
    if (options.uccEan)
        symbols[k++] = kSymFnc1;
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
        symbols[k++] = s;
    }
    EncodeShortestSymbols(symbols, count, options.noQuotes, out);
    return true;
}

} // namespace tavimo::detail
