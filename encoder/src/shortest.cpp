// The shortest encoding: a dynamic programme over the data positions and the
// states of the reader: the three code sets, and in subsets A and B whether
// extended characters are latched. cost(i, q) is the fewest symbols that
// encode the data from position i on when the symbols before position i left
// state q. From (i, q) the next unit of data (one character, or a digit pair
// in subset C) is written either in q itself or after a change of state:
// a switch to another set (one symbol), the double FNC4 that latches or
// unlatches extended characters (two symbols), or both. Within a state a
// character of the other of A and B takes a SHIFT, and FNC4 before one
// character inverts the latch for it: unlatched, an extended character 128 to
// 255 is FNC4 and the character 128 below it; latched, it is that character
// alone, and an ASCII character takes the FNC4. Subset C is used unlatched
// only, so a digit pair never meets a reader's latch. Since changes never pay
// twice in a row, cost(i, q) = min(d(q), 1 + min over sets of d(t, same
// latch), 2 + d(q, other latch), 3 + min over sets of d(t, other latch)),
// where d writes the unit in a state without a change.
#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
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
// A and in B, unlatched and latched (1, 2 with a shift or FNC4, 3 with both),
// a digit, FNC1.
enum : std::uint16_t {
    kCostA = 3,
    kCostB = 3 << 2,
    kCostLatchedA = 3 << 4,
    kCostLatchedB = 3 << 6,
    kDigit = 1 << 8,
    kFnc1 = 1 << 9
};
constexpr auto kClass = [] {
    std::array<std::uint16_t, kCodes> table{};
    for (unsigned c = 0; c < kCodes; ++c) {
        const unsigned base = isExtended(c) ? c - 128 : c;
        const unsigned fnc4 = isExtended(c) ? 1 : 0;
        // Latched, an ASCII character takes the FNC4; function characters none.
        const unsigned fnc4Latched = isFunction(c) || isExtended(c) ? 0 : 1;
        const unsigned shiftA = inA(base) ? 0 : 1;
        const unsigned shiftB = inB(base) ? 0 : 1;
        unsigned k = (1 + fnc4 + shiftA) | (1 + fnc4 + shiftB) << 2 |
                     (1 + fnc4Latched + shiftA) << 4 | (1 + fnc4Latched + shiftB) << 6;
        if (isDigitSymbol(c))
            k |= kDigit;
        if (c == kSymbolFnc1)
            k |= kFnc1;
        table[c] = static_cast<std::uint16_t>(k);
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

// The reader's states: the set, and in A and B the latch. Subset C is never
// latched.
enum State : unsigned char { kA = 0, kB = 1, kC = 2, kLatchedA = 3, kLatchedB = 4 };
constexpr unsigned kStates = 5;
constexpr Set kSetOf[kStates] = {A, B, C, A, B};
constexpr bool kLatchedOf[kStates] = {false, false, false, true, true};

// Keeps c as the cost and t as the state when c is strictly cheaper than the
// cost so far: the first of equals wins. Branch-free, since random data would
// defeat the branch predictor.
inline void keepCheaper(std::uint32_t& cost, unsigned& to, std::uint32_t c, unsigned t) {
    const bool cheaper = c < cost;
    cost = cheaper ? c : cost;
    to = cheaper ? t : to;
}

// The search backwards over the data: next receives the costs at position 0,
// write[i] for each state q (three bits at 3 * q) the state that the unit at
// i is written in when q is the state before it. Without extended characters
// the latch never pays, and the search keeps to the three sets (kLatch false).
template <bool kLatch, class Input>
void search(const Input* data, std::size_t n, std::uint16_t* write,
            std::uint32_t (&next)[kStates]) {
    // Writing in subset C where it cannot be: above every real cost.
    constexpr std::uint32_t kImpossible = 1u << 28;
    // The cost in C at i + 2, rolled backwards beside next (at i + 1).
    std::uint32_t afterNextC = 0;
    unsigned pairWithNext = 0; // whether data[i + 1] is a digit
    for (std::size_t i = n; i-- > 0;) {
        const std::uint16_t k = kClass[code(data[i])];
        // d: the unit written in a state without a change.
        const std::uint32_t dA = (k & kCostA) + next[kA];
        const std::uint32_t dB = ((k & kCostB) >> 2) + next[kB];
        const std::uint32_t inC = (k & kDigit) && pairWithNext ? 1 + afterNextC : kImpossible;
        const std::uint32_t dC = (k & kFnc1) ? 1 + next[kC] : inC;
        pairWithNext = k & kDigit;
        afterNextC = next[kC];
        // The cheapest unlatched state, B before C before A among equals.
        std::uint32_t m0 = dB;
        unsigned c0 = kB;
        keepCheaper(m0, c0, dC, kC);
        keepCheaper(m0, c0, dA, kA);
        // From each state: itself, a switch, the latch inverted, both.
        std::uint32_t cA = dA, cB = dB, cC = dC;
        unsigned tA = kA, tB = kB, tC = kC;
        keepCheaper(cA, tA, m0 + 1, c0);
        keepCheaper(cB, tB, m0 + 1, c0);
        keepCheaper(cC, tC, m0 + 1, c0);
        if constexpr (kLatch) {
            const std::uint32_t dLA = ((k & kCostLatchedA) >> 4) + next[kLatchedA];
            const std::uint32_t dLB = ((k & kCostLatchedB) >> 6) + next[kLatchedB];
            std::uint32_t m1 = dLB;
            unsigned c1 = kLatchedB;
            keepCheaper(m1, c1, dLA, kLatchedA);
            std::uint32_t cLA = dLA, cLB = dLB;
            unsigned tLA = kLatchedA, tLB = kLatchedB;
            keepCheaper(cA, tA, dLA + 2, kLatchedA);
            keepCheaper(cA, tA, m1 + 3, c1);
            keepCheaper(cB, tB, dLB + 2, kLatchedB);
            keepCheaper(cB, tB, m1 + 3, c1);
            keepCheaper(cC, tC, m1 + 3, c1);
            keepCheaper(cLA, tLA, m1 + 1, c1);
            keepCheaper(cLA, tLA, dA + 2, kA);
            keepCheaper(cLA, tLA, m0 + 3, c0);
            keepCheaper(cLB, tLB, m1 + 1, c1);
            keepCheaper(cLB, tLB, dB + 2, kB);
            keepCheaper(cLB, tLB, m0 + 3, c0);
            next[kLatchedA] = cLA;
            next[kLatchedB] = cLB;
            write[i] = static_cast<std::uint16_t>(tA | tB << 3 | tC << 6 | tLA << 9 | tLB << 12);
        } else {
            write[i] = static_cast<std::uint16_t>(tA | tB << 3 | tC << 6);
        }
        next[kA] = cA;
        next[kB] = cB;
        next[kC] = cC;
    }
}

template <class Input>
void encodeSymbols(const Input* data, std::size_t n, bool alternateQuote, Encoding& out) {
    std::uint16_t stackWrite[kStackSymbols];
    std::uint16_t* write = stackWrite;
    if (n > kStackSymbols) {
        thread_local std::vector<std::uint16_t> heapWrite;
        heapWrite.resize(n);
        write = heapWrite.data();
    }
    bool extended = false;
    for (std::size_t i = 0; i < n; ++i)
        extended |= isExtended(code(data[i]));
    std::uint32_t next[kStates] = {0, 0, 0, 0, 0};
    if (extended)
        search<true>(data, n, write, next);
    else
        search<false>(data, n, write, next);

    // The start set writes the first unit itself: the cheapest unlatched
    // state of position 0, which never switches at once.
    unsigned state = kB;
    if (n > 0) {
        if (next[kC] < next[state])
            state = kC;
        if (next[kA] < next[state])
            state = kA;
    }

    // The path of the chosen start state writes exactly its cost in symbols
    // (in the C faces, as the mode table has it for the shortest mode and GS1-128).
    const std::size_t base = out.fontString.size();
    out.fontString.resize(base + 1 + next[state]);
    char32_t* p = out.fontString.data() + base;
    *p++ = kStartChar[kSetOf[state]];
    const char32_t* chars = kCharC[alternateQuote ? 1 : 0].data();
    std::int64_t sum = kStartValue[kSetOf[state]];
    int position = 1;
    auto put = [&](int value) {
        *p++ = chars[value];
        sum += position * value;
        ++position;
    };
    for (std::size_t i = 0; i < n;) {
        const unsigned to = (write[i] >> (3 * state)) & 7;
        if (to != state) {
            const Set from = kSetOf[state];
            const Set target = kSetOf[to];
            const bool invert = kLatchedOf[to] != kLatchedOf[state];
            // The double FNC4 is written in A or B: before a switch to C,
            // after a switch from C.
            if (invert && from != C) {
                put(kFnc4Value[from]);
                put(kFnc4Value[from]);
            }
            if (target != from)
                put(kSwitchTo[target]);
            if (invert && from == C) {
                put(kFnc4Value[target]);
                put(kFnc4Value[target]);
            }
            state = to;
        }
        const unsigned c = code(data[i]);
        const Set set = kSetOf[state];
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
        if (isExtended(c))
            base = c - 128;
        // FNC4 inverts the latch for this character.
        if (!isFunction(c) && isExtended(c) != kLatchedOf[state])
            put(kFnc4Value[set]);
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

namespace {

template <class Char>
bool encodeShortest(std::basic_string_view<Char> data, const Options& options, Encoding& out) {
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
        const char32_t c = static_cast<std::make_unsigned_t<Char>>(data[i]);
        Symbol s;
        if (c <= 255) {
            s = static_cast<Symbol>(c);
        } else if (c == kShortestFnc4) {
            // FNC4 makes the next character an extended one: FNC4 x is the
            // character x + 128, and is written as that character is.
            if (i + 1 == data.size() ||
                static_cast<std::make_unsigned_t<Char>>(data[i + 1]) > 127) {
                Fail(out, ErrorKind::BadCharacter, msg::ShortestFnc4);
                return false;
            }
            s = static_cast<Symbol>(static_cast<std::make_unsigned_t<Char>>(data[++i]) + 128);
        } else if (IsShortestFunction(c)) {
            s = static_cast<Symbol>(kSymbolFnc1 + (c - kShortestFnc1));
        } else {
            std::string message;
            if (c >= 0xE001 && c <= 0xE004) {
                // The private-use characters that other programs take for
                // function characters are data here, named since they show
                // as nothing.
                const char digit = char('0' + (c - 0xE000));
                message = "Error: input character U+E00";
                message += digit;
                message += " not legal in bar code 128 subsets A and B (FNC";
                message += digit;
                message += " is written as the escape {FNC";
                message += digit;
                message += "})";
            } else {
                message = IllegalCharacterMessage(c, 0);
            }
            Fail(out, ErrorKind::BadCharacter, message);
            return false;
        }
        symbols[k++] = s;
    }
    count = k;
    EncodeShortestSymbols(symbols, count, options.noQuotes, out);
    return true;
}

} // namespace

bool EncodeShortest(std::u32string_view data, const Options& options, Encoding& out) {
    return encodeShortest(data, options, out);
}

bool EncodeShortest(std::string_view data, const Options& options, Encoding& out) {
    return encodeShortest(data, options, out);
}

} // namespace tavimo::detail
