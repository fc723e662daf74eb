// The shortest mode: font strings that read back as the data, no longer than
// the fewest symbols any Code 128 encoding needs (found here by a search over
// every way of writing the data), and the refusals.
#include <gtest/gtest.h>

#include <queue>
#include <random>

#include <tavimo/encoder.h>

#include "../support/code128read.h"

namespace {

using tavimo::Encoding;
using tavimo::Mode;
using tavimo::Options;

Encoding EncodeShortest(std::u32string_view data, bool uccEan = false, bool noQuotes = false) {
    Options o;
    o.mode = Mode::Shortest;
    o.uccEan = uccEan;
    o.noQuotes = noQuotes;
    return tavimo::Encode(data, o);
}

std::vector<int> Codes(std::u32string_view s) {
    return std::vector<int>(s.begin(), s.end());
}

// The fewest symbols from the start to the checksum over every Code 128
// encoding of data, by a shortest-path search over (position, code set,
// latch) with every move the symbology allows: start in any set, switch to
// any set, shift in A or B, a pair or FNC1 in C, a character its set holds,
// FNC4 before a character in A or B to invert the latch for it, two FNC4 in
// A or B to latch or unlatch extended characters (128 to 255). Subset C is
// used unlatched only. Function characters are the shortest mode's
// (kShortestFnc1 ...).
std::size_t FewestSymbols(std::u32string_view data) {
    auto inA = [](char32_t c) { return c < 96; };
    auto inB = [](char32_t c) { return c >= 32 && c < 128; };
    auto digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    const std::size_t n = data.size();
    // state = (i * 3 + set) * 2 + latched
    std::vector<std::size_t> dist((n + 1) * 6, SIZE_MAX);
    using Item = std::pair<std::size_t, std::size_t>; // distance, state
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    for (std::size_t s = 0; s < 3; ++s) {
        dist[s * 2] = 1; // the start symbol
        queue.push({1, s * 2});
    }
    while (!queue.empty()) {
        // Not a structured binding: the lambda below uses d, which clang 14
        // (the sanitizer build) cannot capture from one.
        const std::size_t d = queue.top().first;
        const std::size_t state = queue.top().second;
        queue.pop();
        if (d != dist[state])
            continue;
        const std::size_t i = state / 6;
        const std::size_t set = state / 2 % 3;
        const std::size_t latched = state % 2;
        if (i == n)
            return d + 1; // and the checksum
        auto relax = [&](std::size_t at, std::size_t toSet, std::size_t toLatched,
                         std::size_t cost) {
            const std::size_t to = (at * 3 + toSet) * 2 + toLatched;
            if (d + cost < dist[to]) {
                dist[to] = d + cost;
                queue.push({d + cost, to});
            }
        };
        for (std::size_t other = 0; other < 3; ++other)
            if (other != set && !(other == 2 && latched))
                relax(i, other, latched, 1);
        if (set != 2)
            relax(i, set, 1 - latched, 2);
        const char32_t c = data[i];
        const bool fnc = c >= tavimo::kShortestFnc1 && c <= tavimo::kShortestFnc4;
        if (set == 2) {
            if (c == tavimo::kShortestFnc1)
                relax(i + 1, 2, 0, 1);
            else if (i + 1 < n && digit(c) && digit(data[i + 1]))
                relax(i + 2, 2, 0, 1);
        } else {
            const bool extended = c >= 128 && c < 256;
            const char32_t base = extended ? c - 128 : c;
            const bool here = fnc || (set == 0 ? inA(base) : inB(base));
            const bool fnc4 = !fnc && extended != (latched == 1);
            relax(i + 1, set, latched, (fnc4 ? 1 : 0) + (here ? 1 : 2));
        }
    }
    return SIZE_MAX;
}

TEST(Shortest, KnownFontStrings) {
    struct Case {
        const char* name;
        std::u32string data;
        std::vector<int> codes;
    };
    const Case cases[] = {
        // Start C and pairs; 01 is 34 in the C family.
        {"digits", U"12345678", {125, 45, 67, 89, 111, 80, 126}},
        // Letters: Start B, the C family map (value + 33).
        {"letters", U"Hi", {124, 73, 106, 0, 126}},
        // An odd run of digits: the first digit in B, Code C, the pairs.
        {"odd digits", U"12345", {124, 50, 203, 56, 78, 0, 126}},
        // A control character in B data: SHIFT (202) and TAB read in A (73).
        {"shift", U"ab\tcd", {124, 98, 99, 202, 106, 100, 101, 0, 126}},
        // Latin-1: FNC4 (100 in B, 204) before the character 128 below, so
        // that Ç (199) is FNC4 G and never FNC3.
        {"Latin-1", U"GAR\u00c7ON", {124, 72, 66, 83, 204, 72, 80, 79, 0, 126}},
        // An extended control character (0x81) in B: FNC4, SHIFT, the control in A.
        {"extended control", U"ab\u0081", {124, 98, 99, 204, 202, 98, 0, 126}},
        // In A: FNC4 is 101 (205 in the C family), lower case after FNC4 and SHIFT.
        {"extended in A", U"\t\t\u00e9\t", {123, 106, 106, 205, 202, 106, 106, 0, 126}},
        // The function characters never stand for Latin-1 letters.
        {"functions",
         std::u32string{U'x', tavimo::kShortestFnc1, 0xcd, tavimo::kShortestFnc2},
         {124, 121, 206, 204, 78, 201, 0, 126}},
        // A run of three and more Latin-1 characters: FNC4 twice (204 204)
        // latches them; FNC4 before one ASCII character inside the run.
        {"latched run",
         U"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
         {124, 204, 204, 106, 106, 106, 106, 106, 106, 0, 126}},
        {"ASCII inside a latched run",
         U"\u00e9\u00e9\u00e9x\u00e9\u00e9\u00e9",
         {124, 204, 204, 106, 106, 106, 204, 121, 106, 106, 106, 0, 126}},
        // Digits end the latch: FNC4 twice before Code C (203), the pairs,
        // Code B (204) and FNC4 twice again.
        {"digits inside a latched run",
         U"\u00e9\u00e9\u00e9\u00e9\u00e912345678\u00e9\u00e9\u00e9\u00e9\u00e9",
         {124, 204, 204, 106, 106, 106, 106, 106, 204, 204, 203, 45, 67,
          89,  111, 204, 204, 204, 106, 106, 106, 106, 106, 0,   126}},
    };
    for (const Case& c : cases) {
        const Encoding e = EncodeShortest(c.data);
        ASSERT_TRUE(e.ok) << c.name << ": " << e.error;
        std::vector<int> got = Codes(e.fontString);
        std::vector<int> want = c.codes;
        // The checksum character is checked by reading, not written out here.
        ASSERT_EQ(got.size(), want.size()) << c.name;
        got[got.size() - 2] = want[want.size() - 2] = 0;
        EXPECT_EQ(got, want) << c.name;
        const tavimo_test::Reading r =
            tavimo_test::ReadFontString(e.fontString, e.family, tavimo_test::ReadAs::Latin1);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.problem;
        EXPECT_EQ(r.data, c.data) << c.name;
        EXPECT_EQ(r.symbols, FewestSymbols(c.data)) << c.name;
        EXPECT_EQ(e.family, tavimo::Family::C);
    }
}

TEST(Shortest, RandomDataReadsBackAndIsNeverLonger) {
    std::mt19937 random(1128);
    const std::u32string specials = {tavimo::kShortestFnc1, tavimo::kShortestFnc2,
                                     tavimo::kShortestFnc3, tavimo::kShortestFnc4};
    Encoding e;
    Options o;
    o.mode = Mode::Shortest;
    for (int n = 0; n < 3000; ++n) {
        std::u32string data;
        const unsigned length = 1 + random() % 24;
        const unsigned style = random() % 6;
        for (unsigned i = 0; i < length; ++i) {
            const unsigned pick = random() % 16;
            if ((style == 4 && pick < 8) || (style == 5 && pick < 13))
                data.push_back(char32_t(128 + random() % 128)); // Latin-1 and C1
            else if (style == 0 || pick < 6)
                data.push_back(char32_t(U'0' + random() % 10));
            else if (pick < 9)
                data.push_back(char32_t(random() % 32)); // control characters
            else if (pick < 12)
                data.push_back(char32_t(96 + random() % 32)); // lower case, DEL
            else if (pick < 13) {
                data.push_back(specials[random() % 4]);
                if (data.back() == tavimo::kShortestFnc4)
                    data.push_back(char32_t(random() % 128)); // FNC4 x: x + 128
            } else
                data.push_back(char32_t(32 + random() % 64));
        }
        o.uccEan = n % 7 == 0;
        tavimo::Encode(data, o, e);
        ASSERT_TRUE(e.ok) << e.error;
        const tavimo_test::Reading r =
            tavimo_test::ReadFontString(e.fontString, e.family, tavimo_test::ReadAs::Latin1);
        ASSERT_TRUE(r.ok) << r.problem;
        EXPECT_EQ(r.leadingFnc1, o.uccEan || data[0] == tavimo::kShortestFnc1);
        // FNC4 x reads as x + 128.
        std::u32string read;
        for (std::size_t i = 0; i < data.size(); ++i)
            read.push_back(data[i] == tavimo::kShortestFnc4 ? data[++i] + 128 : data[i]);
        std::u32string expected = read;
        if (r.leadingFnc1 && !o.uccEan)
            expected.erase(0, 1);
        ASSERT_EQ(r.data, expected) << "item " << n;
        std::u32string whole = read;
        if (o.uccEan)
            whole.insert(whole.begin(), tavimo::kShortestFnc1);
        ASSERT_EQ(r.symbols, FewestSymbols(whole)) << "item " << n;
    }
}

TEST(Shortest, OptionsAndRefusals) {
    // "No quotes?": the pair 01 and the quote are 34 or 226.
    EXPECT_EQ(EncodeShortest(U"0101").fontString.substr(1, 2), U"\"\"");
    EXPECT_EQ(EncodeShortest(U"0101", false, true).fontString.substr(1, 2), U"\u00e2\u00e2");
    // UCC/EAN: FNC1 right after the start.
    EXPECT_EQ(EncodeShortest(U"1234", true).fontString.substr(0, 2), U"}\u00ce");

    EXPECT_EQ(EncodeShortest(U"").error, "Error, no data to bar code");
    // Latin-1 is data; what lies beyond it is refused.
    EXPECT_TRUE(EncodeShortest(U"ab\u00e9\u00ff\u0080").ok);
    EXPECT_EQ(EncodeShortest(U"ab\u0100").error,
              "Error: input character \"\u0100\" not legal in bar code 128 subsets A and B");
    EXPECT_EQ(EncodeShortest(U"a\u20ac").error,
              "Error: input character \"\u20ac\" not legal in bar code 128 subsets A and B");
    EXPECT_FALSE(EncodeShortest(U"\ue000").ok);
    EXPECT_FALSE(EncodeShortest(U"\ue005").ok);
    EXPECT_FALSE(EncodeShortest(U"\U0001F600").ok);
    // The private-use characters that other programs take for FNC1 to FNC4
    // are data Code 128 cannot hold, never function characters.
    EXPECT_EQ(EncodeShortest(U"\ue0010112345678901231").error,
              "Error: input character U+E001 not legal in bar code 128 subsets A and B (FNC1 is "
              "written as the escape {FNC1})");
    for (std::u32string_view bad : {U"X\ue004A", U"\ue003AB", U"a\ue002"}) {
        const Encoding e = EncodeShortest(bad);
        EXPECT_FALSE(e.ok) << e.fontString.size();
        EXPECT_EQ(e.errorKind, tavimo::ErrorKind::BadCharacter);
    }
    // FNC4 x is the extended character x + 128; FNC4 before anything else is refused.
    const char32_t fnc1 = tavimo::kShortestFnc1, fnc4 = tavimo::kShortestFnc4;
    EXPECT_EQ(EncodeShortest(std::u32string{U'G', U'A', U'R', fnc4, U'G', U'O', U'N'}).fontString,
              EncodeShortest(U"GAR\u00c7ON").fontString);
    for (const std::u32string& bad :
         {std::u32string{U'a', fnc4}, std::u32string{fnc4, 0xe9}, std::u32string{fnc4, fnc1, U'x'},
          std::u32string{fnc4, fnc4, U'x'}})
        EXPECT_EQ(EncodeShortest(bad).error, tavimo::msg::ShortestFnc4);
}

TEST(Shortest, InsertOffersFunctionAndControlCharacters) {
    using Outcome = tavimo::SpecialCharacter::Outcome;
    struct Case {
        std::u32string_view item;
        char32_t ch;
    };
    for (const Case& c :
         {Case{U"FNC1", tavimo::kShortestFnc1}, Case{U"FNC2", tavimo::kShortestFnc2},
          Case{U"FNC3", tavimo::kShortestFnc3}, Case{U"FNC4", tavimo::kShortestFnc4},
          Case{U"Null", 0}, Case{U"Tab", 9}, Case{U"Escape", 27}, Case{U"Ctrl-A", 1},
          Case{U"Ctrl-Z", 26}}) {
        const auto s = tavimo::InsertSpecialCharacter(Mode::Shortest, c.item);
        EXPECT_EQ(s.outcome, Outcome::Append);
        EXPECT_EQ(s.ch, c.ch);
    }
    for (std::u32string_view item : {U"CodeA", U"CodeC", U"Ctrl-G", U"fnc1"}) {
        const auto s = tavimo::InsertSpecialCharacter(Mode::Shortest, item);
        EXPECT_EQ(s.outcome, Outcome::Error);
        EXPECT_EQ(s.message, "Error, not a legal character in the shortest mode");
    }
}

} // namespace
