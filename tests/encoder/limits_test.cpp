// The longest bar codes: every mode either encodes data with an exact
// checksum (read back independently of the encoder) or refuses it as too
// long, on both sides of the limit; and the kind of every failure.
#include <string>

#include <gtest/gtest.h>

#include <tavimo/encoder.h>
#include <tavimo/modes.h>

#include "../support/code128read.h"

namespace {

using tavimo::Encoding;
using tavimo::ErrorKind;
using tavimo::kMaxSymbolCharacters;
using tavimo::Mode;
using tavimo::Options;

constexpr std::size_t kMax = kMaxSymbolCharacters;

Encoding EncodeIn(Mode mode, std::u32string_view data, bool uccEan = false) {
    Options o;
    o.mode = mode;
    o.uccEan = uccEan;
    return tavimo::Encode(data, o);
}

std::u32string Repeat(std::u32string_view unit, std::size_t times) {
    std::u32string s;
    for (std::size_t i = 0; i < times; ++i)
        s += unit;
    return s;
}

struct Boundary {
    const char* name;
    Mode mode;
    bool uccEan;
    std::u32string fits;    // exactly kMax symbol characters
    std::u32string tooLong; // one more
    std::u32string readAs;  // what a scanner reads from fits (without a leading FNC1)
};

std::vector<Boundary> Boundaries() {
    const std::u32string letters = Repeat(U"z", kMax - 3);
    const std::u32string pairs = Repeat(U"12", kMax - 3);
    // The shortest mode: a run of Latin-1 letters after one ASCII letter is
    // latched by a double FNC4 and then takes one symbol a letter.
    const std::u32string latin1 = U"a" + Repeat(U"\u00e9", kMax - 6);
    return {
        {"A", Mode::SubsetA, false, Repeat(U"A", kMax - 3), Repeat(U"A", kMax - 2),
         Repeat(U"A", kMax - 3)},
        {"A UCC/EAN", Mode::SubsetA, true, Repeat(U"A", kMax - 4), Repeat(U"A", kMax - 3),
         Repeat(U"A", kMax - 4)},
        {"B", Mode::SubsetB, false, letters, letters + U"z", letters},
        {"C", Mode::SubsetC, false, pairs, pairs + U"12", pairs},
        {"AUTO letters", Mode::AutoSense, false, letters, letters + U"z", letters},
        {"AUTO digits", Mode::AutoSense, false, pairs, pairs + U"12", pairs},
        {"SHORTEST digits", Mode::Shortest, false, pairs, pairs + U"12", pairs},
        {"SHORTEST Latin-1", Mode::Shortest, false, latin1, latin1 + U"\u00e9", latin1},
    };
}

TEST(Limits, BothSidesOfTheLimitInEveryMode) {
    static_assert(kMax == 6000);
    for (const Boundary& b : Boundaries()) {
        const Encoding fits = EncodeIn(b.mode, b.fits, b.uccEan);
        ASSERT_TRUE(fits.ok) << b.name << ": " << fits.error;
        EXPECT_EQ(fits.errorKind, ErrorKind::None) << b.name;
        EXPECT_EQ(fits.fontString.size(), kMax) << b.name;
        EXPECT_EQ(fits.checksumValue, fits.sum % 103) << b.name;
        const tavimo_test::Reading r =
            tavimo_test::ReadFontString(fits.fontString, fits.family, tavimo_test::ReadAs::Latin1);
        ASSERT_TRUE(r.ok) << b.name << ": " << r.problem;
        EXPECT_EQ(r.data, b.readAs) << b.name;
        EXPECT_EQ(r.leadingFnc1, b.uccEan) << b.name;

        const Encoding over = EncodeIn(b.mode, b.tooLong, b.uccEan);
        EXPECT_FALSE(over.ok) << b.name;
        EXPECT_EQ(over.errorKind, ErrorKind::TooLong) << b.name;
        EXPECT_EQ(over.error, tavimo::msg::TooLong) << b.name;
        EXPECT_TRUE(over.fontString.empty()) << b.name;
    }
    EXPECT_NE(tavimo::msg::TooLong.find(std::to_string(kMax)), std::string_view::npos);
}

// Data of more than twice the limit can never fit and is refused before any
// other check, in every mode; the fixed-length modes meet their own rule
// below it.
TEST(Limits, FarTooLongInEveryModeFirst) {
    const std::u32string digits = Repeat(U"1", 2 * kMax);
    for (const tavimo::ModeInfo& info : tavimo::Modes()) {
        const Encoding over = EncodeIn(info.mode, digits + U"1");
        EXPECT_EQ(over.errorKind, ErrorKind::TooLong) << info.name;
        EXPECT_EQ(over.error, tavimo::msg::TooLong) << info.name;
        const Encoding at = EncodeIn(info.mode, digits);
        // 12000 digits need 6003 symbols at least; the shipping codes and GS1
        // refuse them by their own rules.
        const bool ownRule =
            info.mode == Mode::SCC14 || info.mode == Mode::SSCC18 || info.mode == Mode::GS1;
        EXPECT_FALSE(at.ok) << info.name;
        EXPECT_EQ(at.errorKind == ErrorKind::TooLong, !ownRule) << info.name << ": " << at.error;
    }
}

// The largest weighted sum: FNC1 (value 102) at every data position of
// subset B. It exceeds what 31 bits of a product of two lengths suggests but
// stays exact, and its checksum is right.
TEST(Limits, LargestSumIsExact) {
    const std::u32string fnc1s(kMax - 3, char32_t(205));
    const Encoding e = EncodeIn(Mode::SubsetB, fnc1s);
    ASSERT_TRUE(e.ok) << e.error;
    const std::int64_t n = std::int64_t(kMax) - 3;
    EXPECT_EQ(e.sum, 104 + 102 * n * (n + 1) / 2);
    EXPECT_EQ(e.sum, tavimo::MaxWeightedSum(kMax) - 1); // start B, not C
    EXPECT_EQ(e.checksumValue, int(e.sum % 103));
    EXPECT_TRUE(tavimo_test::ReadFontString(e.fontString, e.family).ok);
}

struct KindCase {
    Mode mode;
    std::u32string data;
    ErrorKind kind;
};

TEST(ErrorKinds, EveryFailureHasItsKind) {
    const KindCase cases[] = {
        {Mode::SubsetB, U"Bar Code", ErrorKind::None},
        {Mode::SubsetB, U"", ErrorKind::NoData},
        {Mode::SubsetA, U"", ErrorKind::NoData},
        {Mode::GS1, U"", ErrorKind::NoData},
        {Mode::Shortest, U"", ErrorKind::NoData},
        {Mode::SubsetB, U"caf\u00e9", ErrorKind::BadCharacter},
        {Mode::SubsetA, U"A\tB", ErrorKind::BadCharacter},
        {Mode::SubsetC, U"12a4", ErrorKind::BadCharacter},
        {Mode::SubsetC, U"1\u00ce2", ErrorKind::BadCharacter}, // FNC1 inside a pair
        {Mode::SubsetC, U"123", ErrorKind::BadLength},
        {Mode::SCC14, U"123456789012a", ErrorKind::BadCharacter},
        {Mode::SCC14, U"123", ErrorKind::BadLength},
        {Mode::SSCC18, U"0123456789012345", ErrorKind::BadLength},
        {Mode::SSCC18, U"01234567890123456", ErrorKind::None},
        {Mode::AutoSense, U"caf\u00e9", ErrorKind::BadCharacter},
        {Mode::Shortest, U"\u20ac", ErrorKind::BadCharacter},
        {Mode::Shortest, U"x\ue004", ErrorKind::BadCharacter},
        {Mode::Shortest, U"caf\u00e9", ErrorKind::None},
        {Mode::GS1, U"10ABC", ErrorKind::Gs1Syntax},
        {Mode::SubsetB, Repeat(U"z", kMax), ErrorKind::TooLong},
        {Mode::Shortest, Repeat(U"\u00e9", kMax), ErrorKind::TooLong},
    };
    Encoding e;
    for (const KindCase& c : cases) {
        Options o;
        o.mode = c.mode;
        tavimo::Encode(c.data, o, e);
        const std::string what =
            std::string(tavimo::InfoOf(c.mode).name) + " " + tavimo::ToUtf8(c.data.substr(0, 20));
        EXPECT_EQ(e.errorKind, c.kind) << what << ": " << e.error;
        EXPECT_EQ(e.ok, c.kind == ErrorKind::None) << what;
    }
    // Every failure of GS1 data has a kind, whichever rule it breaks.
    for (std::u32string_view bad : {U"(01)09501101530004", U"(99", U"(0)1", U"(10)"}) {
        tavimo::Encode(bad, Options{Mode::GS1}, e);
        EXPECT_FALSE(e.ok);
        EXPECT_NE(e.errorKind, ErrorKind::None) << tavimo::ToUtf8(bad);
    }
}

} // namespace
