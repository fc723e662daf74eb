// The shortest encoding: a dynamic programme over the data positions and the
// three code sets. cost(i, s) is the fewest symbols that encode the data from
// position i on when the symbol before position i left code set s active.
// From (i, s) the next unit of data (one character, or a digit pair in
// subset C) is written either in s (with a SHIFT for a character of the other
// of A and B, and FNC4 before an extended character 128 to 255, which is
// written as the character 128 below it) or after a switch to another set.
// Since a switch never pays twice in a row, cost(i, s) = min(d(s), 1 + min
// over t != s of d(t)), where d(t) writes the unit in t without a switch.
#include <array>
#include <cstdint>
#include <vector>

#include "internal.h"

namespace tavimo::detail {

namespace {

enum Set : unsigned char { A = 0, B = 1, C = 2 };

constexpr int kShift = 98;
// FNC4 in subsets A and B: the next data character is extended (plus 128).
constexpr int kFnc4Value[2] = {101, 100};
constexpr int kCodeC = 99;
constexpr int kStartValue[3] = {103, 104, 105};
constexpr char32_t kStartChar[3] = {kStartA, kStartB, kStartC};
// The value of the switch to a set: Code A is 101 in B and C, Code B 100 in
// A and C, Code C 99 in A and B.
constexpr int kSwitchTo[3] = {101, 100, kCodeC};

// The programme works on codes 0 to 259: characters 0 to 255 and the
// function characters (kSymbolFnc1 to kSymbolFnc4).
constexpr unsigned kCodes = 260;

constexpr bool isFunction(unsigned c) {
    return c >= kSymbolFnc1;
}
constexpr bool isExtended(unsigned c) {
    return c >= 128 && c < 256;
}
// For ASCII and the function characters: whether subset A or B holds it.
constexpr bool inA(unsigned c) {
    return c < 96 || isFunction(c);
}
constexpr bool inB(unsigned c) {
    return (c >= 32 && c < 128) || isFunction(c);
}

// The codes of the two kinds of input.
constexpr unsigned code(unsigned char c) {
    return c < kSymFnc1 ? c : kSymbolFnc1 + (c - kSymFnc1);
}
constexpr unsigned code(Symbol c) {
    return c;
}
constexpr bool isDigitSymbol(unsigned c) {
    return c >= '0' && c <= '9';
}

// The value of a symbol in subset A or B (where it belongs to the set).
int valueA(unsigned c) {
    switch (c) {
    case kSymbolFnc1:
        return 102;
    case kSymbolFnc2:
        return 97;
    case kSymbolFnc3:
        return 96;
    case kSymbolFnc4:
        return 101;
    default:
        return c < 32 ? int(c) + 64 : int(c) - 32;
    }
}
int valueB(unsigned c) {
    switch (c) {
    case kSymbolFnc1:
        return 102;
    case kSymbolFnc2:
        return 97;
    case kSymbolFnc3:
        return 96;
    case kSymbolFnc4:
        return 100;
    default:
        return int(c) - 32;
    }
}

// What the programme needs of a code, from one table: the symbols it takes in
// A and in B (1, 2 with a shift or FNC4, 3 with both), a digit, FNC1.
enum : unsigned char { kCostA = 3, kCostB = 3 << 2, kDigit = 16, kFnc1 = 32 };
constexpr auto kClass = [] {
    std::array<unsigned char, kCodes> table{};
    for (unsigned c = 0; c < kCodes; ++c) {
        const unsigned base = isExtended(c) ? c - 128 : c;
        const unsigned fnc4 = isExtended(c) ? 1 : 0;
        const unsigned costA = 1 + fnc4 + (inA(base) ? 0 : 1);
        const unsigned costB = 1 + fnc4 + (inB(base) ? 0 : 1);
        unsigned k = costA | costB << 2;
        if (isDigitSymbol(c))
            k |= kDigit;
        if (c == kSymbolFnc1)
            k |= kFnc1;
        table[c] = static_cast<unsigned char>(k);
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

namespace {

template <class Input>
void encodeSymbols(const Input* data, std::size_t n, bool alternateQuote, Encoding& out) {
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
        const unsigned char k = kClass[code(data[i])];
        std::uint32_t d[3];
        d[A] = (k & kCostA) + next[A];
        d[B] = ((k & kCostB) >> 2) + next[B];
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
    std::int64_t sum = kStartValue[set];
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
        const unsigned c = code(data[i]);
        if (set == C) {
            if (c == kSymbolFnc1) {
                put(102);
                ++i;
            } else {
                put(int(c - '0') * 10 + int(code(data[i + 1]) - '0'));
                i += 2;
            }
            continue;
        }
        unsigned base = c;
        if (isExtended(c)) {
            put(kFnc4Value[set]);
            base = c - 128;
        }
        if (set == A) {
            if (!inA(base))
                put(kShift);
            put(inA(base) ? valueA(base) : valueB(base));
        } else {
            if (!inB(base))
                put(kShift);
            put(inB(base) ? valueB(base) : valueA(base));
        }
        ++i;
    }
    out.fontString.resize(std::size_t(p - out.fontString.data()));
    out.sum = sum;
}

} // namespace

void EncodeShortestSymbols(const unsigned char* symbols, std::size_t count, bool alternateQuote,
                           Encoding& out) {
    encodeSymbols(symbols, count, alternateQuote, out);
}

void EncodeShortestSymbols(const Symbol* symbols, std::size_t count, bool alternateQuote,
                           Encoding& out) {
    encodeSymbols(symbols, count, alternateQuote, out);
}

bool EncodeShortest(std::u32string_view data, const Options& options, Encoding& out) {
    Symbol stackSymbols[kStackSymbols];
    thread_local std::vector<Symbol> heapSymbols;
    std::size_t count = data.size() + (options.uccEan ? 1 : 0);
    Symbol* symbols = stackSymbols;
    if (count > kStackSymbols) {
        heapSymbols.resize(count);
        symbols = heapSymbols.data();
    }
    std::size_t k = 0;
    if (options.uccEan)
        symbols[k++] = kSymbolFnc1;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char32_t c = data[i];
        Symbol s;
        if (c <= 255) {
            s = static_cast<Symbol>(c);
        } else if (c == kShortestFnc4) {
            // FNC4 makes the next character an extended one: FNC4 x is the
            // character x + 128, and is written as that character is.
            if (i + 1 == data.size() || data[i + 1] > 127) {
                Fail(out, ErrorKind::BadCharacter, msg::ShortestFnc4);
                return false;
            }
            s = static_cast<Symbol>(data[++i] + 128);
        } else if (c >= kShortestFnc1 && c <= kShortestFnc3) {
            s = static_cast<Symbol>(kSymbolFnc1 + (c - kShortestFnc1));
        } else {
            Fail(out, ErrorKind::BadCharacter, IllegalCharacterMessage(c, 0));
            return false;
        }
        symbols[k++] = s;
    }
    count = k;
    EncodeShortestSymbols(symbols, count, options.noQuotes, out);
    return true;
}

} // namespace tavimo::detail
