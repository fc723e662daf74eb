/*
 * Runs the bar code 128 encoder on tables of input, options and expected results, and compares
 * what Encode leaves in an Encoding: font string, sum, checksum, report, human-readable line or
 * error message. Helpers near the top build the inputs and options, and the parameterized suites
 * turn table rows into tests with names of their own. Successful encodings also go on to
 * MadeBarCodeOf, to check what the outputs receive. Later tests set one route against another:
 * Latin-1 bytes against code points, and block conversion to UTF-8 against single characters.
 */
#include "tavimo/encoder.h"
#include "tavimo/madebarcode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavimo;

namespace {

// Turns characters into integers, so that a failed comparison prints codes such as 228 and not
// glyphs. The expected font strings in the tables are written as the same integers.
std::vector<int> codes(std::u32string_view s) {
    return std::vector<int>(s.begin(), s.end());
}

// Takes the code points as a list, so data can hold numbers such as 206 and also a 0: {'A', 0}
// gives two characters, where a constructor reading a null-terminated pointer would stop after the
// A.
std::u32string u(std::initializer_list<char32_t> chars) {
    return std::u32string(chars);
}

struct Case {
    // Becomes the last part of the gtest name, so it may hold only letters, digits and underscores
    // and must not occur twice in the table.
    const char* name;
    std::u32string data;
    Options options;
    // Start, symbols, checksum and stop as font codes, not symbol values. Subsets A and B share
    // one mapping; the other modes in this table use a second one that lies one code higher, so
    // value 34 is 66 in the first and 67 in the second.
    std::vector<int> fontString;
    // The weighted sum before the remainder is taken: the start value once, then each later symbol
    // value times its position, counted from 1. For 123456 in subset C this is 105 + 1*12 + 2*34 +
    // 3*56 = 353.
    int sum;
    // The sum modulo 103, as a symbol value. From 353 follows 353 - 3*103 = 44, which the C
    // mapping draws as 44 + 33 = 77.
    int checksum;
};

Options opt(Mode m, bool ucc = false, bool noQuotes = false) {
    Options o;
    o.mode = m;
    o.uccEan = ucc;
    o.noQuotes = noQuotes;
    return o;
}

// gtest finds this overload by argument-dependent lookup, so it has to stand in the namespace of
// Case. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Encodes : public testing::TestWithParam<Case> {};

TEST_P(Encodes, FontStringSumAndChecksum) {
    const Case& c = GetParam();
    const Encoding e = Encode(c.data, c.options);
    // A refused input ends the test here with the encoder's message, before the comparisons below
    // bury the cause.
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_EQ(codes(e.fontString), c.fontString);
    EXPECT_EQ(e.sum, c.sum);
    EXPECT_EQ(e.checksumValue, c.checksum);
    EXPECT_EQ(e.fontString.back(), U'~');
    // The rows leave showChecksum off, so sum and checksum are computed and yet no report is
    // written.
    EXPECT_EQ(e.report, U"");
}

// Auto_12ab shows AutoSense at work: it starts in C with 125, draws 12 as 45, switches with 204
// (value 100) and sends a and b as 98 and 99. The sum is 105 + 12 + 2*100 + 3*65 + 4*66 = 776, and
// 776 - 7*103 = 55 is drawn as 88. Auto_a123 stays in B, because three digits do not reach the
// four that a switch needs, while Auto_123 starts in C with its first pair.
const Case kCases[] = {
    {"SubsetB_BarCode",
     U"Bar Code",
     opt(Mode::SubsetB),
     {124, 66, 97, 114, 228, 67, 111, 100, 101, 60, 126},
     2191,
     28},
    {"SubsetA_BarCode",
     U"Bar Code",
     opt(Mode::SubsetA),
     {123, 66, 97, 114, 228, 67, 111, 100, 101, 59, 126},
     2190,
     27},
    {"SubsetB_UccEan_12", U"12", opt(Mode::SubsetB, true), {124, 205, 49, 50, 120, 126}, 294, 88},
    {"SubsetB_Spaces", U"   ", opt(Mode::SubsetB), {124, 228, 228, 228, 33, 126}, 104, 1},
    {"SubsetB_NoQuotesSix",
     U"A\"{|}~",
     opt(Mode::SubsetB, false, true),
     {124, 65, 226, 194, 195, 196, 197, 92, 126},
     1811,
     60},
    {"SubsetB_QuoteKept", U"A\"", opt(Mode::SubsetB), {124, 65, 34, 70, 126}, 141, 38},
    {"SubsetB_FunctionChars",
     u({199, 200, 202, 203, 204, 205}),
     opt(Mode::SubsetB),
     {124, 199, 200, 202, 203, 204, 205, 77, 126},
     104 + 96 + 2 * 97 + 3 * 99 + 4 * 100 + 5 * 101 + 6 * 102,
     (104 + 96 + 2 * 97 + 3 * 99 + 4 * 100 + 5 * 101 + 6 * 102) % 103},
    {"SubsetC_123456", U"123456", opt(Mode::SubsetC), {125, 45, 67, 89, 77, 126}, 353, 44},
    {"SubsetC_UccEan_1234",
     U"1234",
     opt(Mode::SubsetC, true),
     {125, 206, 45, 67, 57, 126},
     333,
     24},
    {"SubsetC_0101", U"0101", opt(Mode::SubsetC), {125, 34, 34, 38, 126}, 108, 5},
    {"SubsetC_0101_NoQuotes",
     U"0101",
     opt(Mode::SubsetC, false, true),
     {125, 226, 226, 38, 126},
     108,
     5},
    {"SubsetC_CodeBBetweenPairs",
     u({'1', '2', 204, '3', '4'}),
     opt(Mode::SubsetC),
     {125, 45, 204, 67, 40, 126},
     419,
     7},
    {"SubsetC_Fnc1BetweenPairs",
     u({'1', '2', 206, '3', '4'}),
     opt(Mode::SubsetC),
     {125, 45, 206, 67, 44, 126},
     423,
     11},
    {"Auto_12345678", U"12345678", opt(Mode::AutoSense), {125, 45, 67, 89, 111, 80, 126}, 665, 47},
    {"Auto_12345678_UccEan",
     U"12345678",
     opt(Mode::AutoSense, true),
     {125, 206, 45, 67, 89, 111, 53, 126},
     947,
     20},
    {"Auto_ab123456",
     U"ab123456",
     opt(Mode::AutoSense),
     {124, 98, 99, 203, 45, 67, 89, 52, 126},
     1152,
     19},
    {"Auto_abc1234def",
     U"abc1234def",
     opt(Mode::AutoSense),
     {124, 98, 99, 100, 203, 45, 67, 204, 101, 102, 103, 52, 126},
     3727,
     19},
    {"Auto_1234567",
     U"1234567",
     opt(Mode::AutoSense),
     {125, 45, 67, 89, 204, 56, 77, 126},
     868,
     44},
    {"Auto_12ab", U"12ab", opt(Mode::AutoSense), {125, 45, 204, 98, 99, 88, 126}, 776, 55},
    {"Auto_a123", U"a123", opt(Mode::AutoSense), {124, 98, 50, 51, 52, 57, 126}, 333, 24},
    {"Auto_zoo", U"zoo", opt(Mode::AutoSense), {124, 194, 112, 112, 107, 126}, 589, 74},
    {"Auto_Hi", U"Hi!", opt(Mode::AutoSense), {124, 73, 106, 226, 120, 126}, 293, 87},
    {"Auto_Hi_NoQuotesIgnored",
     U"Hi!",
     opt(Mode::AutoSense, false, true),
     {124, 73, 106, 226, 120, 126},
     293,
     87},
    {"Auto_Single1", U"1", opt(Mode::AutoSense), {124, 50, 51, 126}, 121, 18},
    {"Auto_123", U"123", opt(Mode::AutoSense), {125, 45, 204, 52, 98, 126}, 374, 65},
    {"Auto_Pair01Always226", U"0101", opt(Mode::AutoSense), {125, 226, 226, 38, 126}, 108, 5},
    {"Auto_Fnc1BeforeDigits",
     u({'A', 206, '1', '2', '3', '4'}),
     opt(Mode::AutoSense),
     {124, 66, 206, 203, 45, 67, 65, 126},
     856,
     32},
    {"Auto_Del127", u({'a', 127}), opt(Mode::AutoSense), {124, 98, 199, 83, 126}, 359, 50},
    {"Scc14_Example",
     U"1234567890123",
     opt(Mode::SCC14),
     {125, 206, 34, 45, 67, 89, 111, 194, 45, 64, 107, 126},
     2134,
     74},
    {"Scc14_NoQuotes",
     U"1234567890123",
     opt(Mode::SCC14, false, true),
     {125, 206, 226, 45, 67, 89, 111, 194, 45, 64, 107, 126},
     2134,
     74},
    {"Scc14_UccEanIgnored",
     U"1234567890123",
     opt(Mode::SCC14, true),
     {125, 206, 34, 45, 67, 89, 111, 194, 45, 64, 107, 126},
     2134,
     74},
    {"Scc14_Zeros",
     U"0000000000000",
     opt(Mode::SCC14),
     {125, 206, 34, 33, 33, 33, 33, 33, 33, 33, 36, 126},
     209,
     3},
    {"Sscc18_Example",
     U"01234567890123456",
     opt(Mode::SSCC18),
     {125, 206, 33, 34, 56, 78, 100, 122, 34, 56, 78, 93, 200, 126},
     2877,
     96},
    {"Sscc18_Zeros",
     U"00000000000000000",
     opt(Mode::SSCC18),
     {125, 206, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 226, 126},
     207,
     1},
};

// The lambda replaces gtest's running index with the row's name, so a filter such as
// Examples/Encodes.FontStringSumAndChecksum/Auto_zoo picks out one case.
INSTANTIATE_TEST_SUITE_P(Examples, Encodes, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The sums of the cases above that mix sets, spelled out position by position.
TEST(Encode, HandComputedSums) {
    EXPECT_EQ(Encode(U"A\"", opt(Mode::SubsetB)).sum, 104 + 33 + 2 * 2);
    // 206 is FNC1 with value 102. It takes a position of its own, so the pair 34 moves on to
    // position 3.
    EXPECT_EQ(Encode(u({'1', '2', 206, '3', '4'}), opt(Mode::SubsetC)).sum,
              105 + 12 + 2 * 102 + 3 * 34);
    EXPECT_EQ(Encode(U"1", opt(Mode::AutoSense)).sum, 104 + 17);
    // The term 3*99 is the switch to subset C that the encoder inserts after FNC1. It is not in
    // the input but has a position and weight like the other symbols.
    EXPECT_EQ(Encode(u({'A', 206, '1', '2', '3', '4'}), opt(Mode::AutoSense)).sum,
              104 + 33 + 2 * 102 + 3 * 99 + 4 * 12 + 5 * 34);
    EXPECT_EQ(Encode(u({'a', 127}), opt(Mode::AutoSense)).sum, 104 + 65 + 2 * 95);
}

struct MapCase {
    int value;
    // Asks for character 226 in place of the double quote, code 34. In the rows below it changes
    // one value for each mapping: 2 in AB and 1 in C.
    bool alt;
    char32_t ab;
    char32_t c;
};

TEST(FontMaps, BandEdgesAndAlternates) {
    // Several rows stand on both sides of the jump over the characters { | } ~, which draw the
    // start and stop symbols: in AB value 90 is 122 and 91 is 194, in C value 89 is 122 and 90 is
    // 194.
    const MapCase cases[] = {
        {0, false, 228, 33},    {1, false, 33, 34},     {1, true, 33, 226},
        {2, false, 34, 35},     {2, true, 226, 35},     {89, false, 121, 122},
        {90, false, 122, 194},  {91, false, 194, 195},  {99, false, 202, 203},
        {100, false, 203, 204}, {101, false, 204, 205}, {102, false, 205, 206},
        {102, true, 205, 206},
    };
    for (const MapCase& m : cases) {
        EXPECT_EQ(FontCharAB(m.value, m.alt), m.ab) << m.value;
        EXPECT_EQ(FontCharC(m.value, m.alt), m.c) << m.value;
    }
}

TEST(Checksum, ValueTwoIsAlwaysTheAlternateInAB) {
    // Find data whose checksum value is 2 in subset B, with and without
    // "No quotes?": the checksum character is 226, the report's code 34.
    for (bool noQuotes : {false, true}) {
        // The first candidate already fits: '!' has value 1 in subset B, and 104 + 1 = 105 leaves
        // 2 modulo 103. The flag fails the test if no character gives 2, so the expectations
        // inside cannot be skipped unnoticed.
        bool found = false;
        for (char32_t c = 33; c <= 122 && !found; ++c) {
            Options o = opt(Mode::SubsetB, false, noQuotes);
            o.showChecksum = true;
            const Encoding e = Encode(std::u32string(1, c), o);
            if (e.checksumValue != 2)
                continue;
            found = true;
            EXPECT_EQ(e.checksumChar, 226u);
            // The code in the report and the drawn character differ here: 34 is printed next to
            // character 226.
            EXPECT_EQ(e.checksumCode, 34u);
            EXPECT_NE(e.report.find(U"ASCII: 34 \u00e2"), std::u32string::npos);
        }
        EXPECT_TRUE(found);
    }
}

struct FailCase {
    const char* name;
    std::u32string data;
    Mode mode;
    // The complete UTF-8 text. It has to be a std::string, since the message of NulInA contains a
    // zero byte at which a char pointer would end.
    std::string message;
};

void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

class Fails : public testing::TestWithParam<FailCase> {};

TEST_P(Fails, WithTheMessage) {
    const FailCase& c = GetParam();
    Encoding e = Encode(U"Bar Code", opt(Mode::SubsetB)); // a previous result is cleared
    // This overload writes into an existing Encoding, which holds the font string of "Bar Code" at
    // this point, so anything left over shows in the checks below.
    Encode(c.data, opt(c.mode), e);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.error, c.message);
    EXPECT_TRUE(e.fontString.empty());
    EXPECT_TRUE(e.humanReadableText.empty());
}

// Defined ahead of kFailCases, which copies these strings: objects in one source file are
// initialized in the order of their definitions.
const std::string kOnly(msg::OnlyNumbers);
const std::string kEven(msg::EvenDigits);
const std::string kSplit(msg::SplitPair);

// The subset C rows pin down an order of checks: characters first (12a4 has three digits, yet gets
// the message about numbers), then an even count of digits, then whether the two digits of a pair
// stand side by side. {'1', 206, '2'} has two digits and fails only at the last step. For A and B
// the message names the first illegal character, and AutoSense words its refusals as subset B.
const FailCase kFailCases[] = {
    {"Empty", U"", Mode::SubsetB, std::string(msg::NoData)},
    {"EmptyAuto", U"", Mode::AutoSense, std::string(msg::NoData)},
    {"AccentB", U"caf\u00e9", Mode::SubsetB,
     "Error: input character \"\u00e9\" not legal in bar code 128 subset B"},
    {"AccentA", U"caf\u00e9", Mode::SubsetA,
     "Error: input character \"\u00e9\" not legal in bar code 128 subset A"},
    {"Del127", u({'a', 127}), Mode::SubsetB,
     "Error: input character \"\x7f\" not legal in bar code 128 subset B"},
    {"Shift201", u({201}), Mode::SubsetA,
     "Error: input character \"\u00c9\" not legal in bar code 128 subset A"},
    {"AB194", u({194}), Mode::SubsetB,
     "Error: input character \"\u00c2\" not legal in bar code 128 subset B"},
    {"Tab", U"a\tb", Mode::SubsetB,
     "Error: input character \"\t\" not legal in bar code 128 subset B"},
    {"NulInA", u({'A', 0}), Mode::SubsetA,
     std::string("Error: input character \"") + '\0' + "\" not legal in bar code 128 subset A"},
    {"NonBmpB", U"x\U0001F600", Mode::SubsetB,
     "Error: input character \"\U0001F600\" not legal in bar code 128 subset B"},
    {"FirstBadCharDecides", U"\u00e9\u00e8", Mode::SubsetB,
     "Error: input character \"\u00e9\" not legal in bar code 128 subset B"},
    {"AutoAccent", U"ab\u00e9", Mode::AutoSense,
     "Error: input character \"\u00e9\" not legal in bar code 128 subset B"},
    {"AutoCodeB", u({'a', 204}), Mode::AutoSense,
     "Error: input character \"\u00cc\" not legal in bar code 128 subset B"},
    {"AutoControl", U"a\nb", Mode::AutoSense,
     "Error: input character \"\n\" not legal in bar code 128 subset B"},
    {"AutoNonBmp", U"\U0001F600", Mode::AutoSense,
     "Error: input character \"\U0001F600\" not legal in bar code 128 subset B"},
    {"CLetter", U"12a4", Mode::SubsetC, kOnly},
    {"COddBeforeLetter", U"123a", Mode::SubsetC, kOnly},
    {"COdd", U"12345", Mode::SubsetC, kEven},
    {"COddWithSpecial", u({'1', 206, '2', '3'}), Mode::SubsetC, kEven},
    {"CSplitPair", u({'1', 206, '2'}), Mode::SubsetC, kSplit},
    {"CSplitLater", u({'1', '2', '3', 205, '4'}), Mode::SubsetC, kSplit},
    {"CNonBmp", U"12\U0001F600", Mode::SubsetC, kOnly},
    {"Scc14Short", U"123456789012", Mode::SCC14, std::string(msg::Scc14Length)},
    {"Scc14Long", U"12345678901234", Mode::SCC14, std::string(msg::Scc14Length)},
    {"Scc14LetterFirst", U"123456789012a", Mode::SCC14, kOnly},
    {"Scc14Fnc1", u({'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', 206}), Mode::SCC14,
     kOnly},
    {"Sscc18Short", U"0123456789012345", Mode::SSCC18, std::string(msg::Sscc18Length)},
    {"Sscc18CodeB",
     u({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3', '4', '5', 204}),
     Mode::SSCC18, kOnly},
};

INSTANTIATE_TEST_SUITE_P(Errors, Fails, testing::ValuesIn(kFailCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReportCase {
    std::u32string data;
    Mode mode;
    std::u32string report;
};

TEST(Report, BothFormats) {
    // The shipping codes put the Mod10 digit before the sum. In the last row the zeros add
    // nothing, so 105 + 102 = 207 leaves 1, which is drawn as 226 but reported as 34.
    const ReportCase cases[] = {
        {U"Bar Code", Mode::SubsetB, U"   Sum: 2191  Checksum: 28  ASCII: 60 <"},
        {U"1234567890123", Mode::SCC14, U"   Mod10: 1  Sum: 2134  Checksum: 74  ASCII: 107 k"},
        {U"00000000000000000", Mode::SSCC18,
         U"   Mod10: 0  Sum: 207  Checksum: 1  ASCII: 34 \u00e2"},
    };
    for (const ReportCase& c : cases) {
        Options o = opt(c.mode);
        o.showChecksum = true;
        const Encoding e = Encode(c.data, o);
        ASSERT_TRUE(e.ok);
        EXPECT_EQ(e.report, c.report);
        EXPECT_EQ(e.barTextOut(), e.fontString + c.report);
        // The preview text leaves the report out although showChecksum is set, and ends in two
        // blanks.
        EXPECT_EQ(MadeBarCodeOf(e, o)->previewText(), e.fontString + U"  ");
    }
}

TEST(Shipping, CheckDigitAndHumanReadableLine) {
    struct HrCase {
        std::u32string data;
        Mode mode;
        char32_t check;
        std::u32string line;
    };
    // Counted from the right, the digits weigh 3, 1, 3 and so on. In the last row the single 1
    // gives 3, and 7 brings it to 10. In the row before it the total is 3*32 + 34 = 130, a
    // multiple of ten already, so the digit is 0.
    const HrCase cases[] = {
        {U"1234567890123", Mode::SCC14, U'1', U" (01) 1 23 45678 90123 1"},
        {U"0000000000000", Mode::SCC14, U'0', U" (01) 0 00 00000 00000 0"},
        {U"01234567890123456", Mode::SSCC18, U'0', U" (00) 01234567890123456 0"},
        {U"00000000000000001", Mode::SSCC18, U'7', U" (00) 00000000000000001 7"},
    };
    for (const HrCase& c : cases) {
        const Encoding e = Encode(c.data, opt(c.mode));
        ASSERT_TRUE(e.ok);
        EXPECT_TRUE(e.shippingCode);
        // A character such as U'1', not a number. For modes without a check digit the MadeBarCode
        // test below expects code 0, which is not U'0'.
        EXPECT_EQ(e.mod10Digit, c.check);
        EXPECT_EQ(e.humanReadableText, c.line);
    }
}

// What Make leaves for the outputs: the font string without the report, the
// report beside it, the symbol values, the checksum fields; the check digit
// and the line of the shipping codes only; nothing for a failed encoding.
TEST(MadeBarCode, FieldsFollowTheMode) {
    Options sums = opt(Mode::SCC14);
    sums.showChecksum = true;
    const Encoding scc = Encode(U"1234567890123", sums);
    const std::optional<MadeBarCode> shipping = MadeBarCodeOf(scc, sums);
    ASSERT_TRUE(shipping);
    EXPECT_EQ(shipping->fontString, u({125, 206, 34, 45, 67, 89, 111, 194, 45, 64, 107, 126}));
    EXPECT_EQ(shipping->checksumReport, scc.report);
    EXPECT_FALSE(shipping->checksumReport.empty());
    EXPECT_EQ(shipping->boxText(), scc.barTextOut());
    EXPECT_EQ(shipping->previewText(), scc.fontString + U"  ");
    EXPECT_EQ(shipping->checksumText, U"  74");
    EXPECT_EQ(shipping->checksumChar, U'k');
    EXPECT_EQ(shipping->mod10Digit, U'1');
    EXPECT_EQ(shipping->humanReadableText, U" (01) 1 23 45678 90123 1");
    EXPECT_EQ(shipping->family, Family::C);
    EXPECT_EQ(shipping->options.mode, Mode::SCC14);
    EXPECT_TRUE(shipping->options.showChecksum);
    // Symbol values, not font codes: Start C 105, FNC1 102, eight pairs, checksum 74 and stop 106.
    // The pairs come from 01, the 13 digits and the check digit 1 written one after another: 01 12
    // 34 56 78 90 12 31.
    EXPECT_EQ(shipping->symbols,
              (std::vector<std::uint8_t>{105, 102, 1, 12, 34, 56, 78, 90, 12, 31, 74, 106}));

    // Subsets A, B and C have no check digit and no line.
    const Encoding bar = Encode(U"Bar Code", opt(Mode::SubsetB));
    const std::optional<MadeBarCode> b = MadeBarCodeOf(bar, opt(Mode::SubsetB));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->fontString, u({124, 66, 97, 114, 228, 67, 111, 100, 101, 60, 126}));
    EXPECT_EQ(b->boxText(), b->fontString);
    EXPECT_EQ(b->checksumText, U"  28");
    EXPECT_EQ(b->checksumChar, U'<');
    EXPECT_EQ(b->mod10Digit, 0);
    EXPECT_EQ(b->humanReadableText, U"");
    EXPECT_EQ(b->family, Family::AB);
    // The blank has value 0 in subset B, so the zero in this list is a symbol and no end mark.
    EXPECT_EQ(b->symbols, (std::vector<std::uint8_t>{104, 34, 65, 82, 0, 35, 79, 68, 69, 28, 106}));
    const std::optional<MadeBarCode> c =
        MadeBarCodeOf(Encode(U"12", opt(Mode::SubsetC)), opt(Mode::SubsetC));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->humanReadableText, U"");
    EXPECT_EQ(c->mod10Digit, 0);

    // A failed encoding makes none.
    EXPECT_FALSE(MadeBarCodeOf(Encode(U"", opt(Mode::SubsetB)), opt(Mode::SubsetB)));
}

TEST(AutoSense, SwitchingTest) {
    struct SwitchCase {
        std::u32string window;
        AutoSubset subset;
        bool due;
    };
    // From B a switch needs four digits in a row: 1234 passes, 123 and 12a4 do not. From C it is
    // due when no digit pair stands ahead, except in front of 206, which C can encode itself: 1a
    // and a1 switch, 12ab does not.
    const SwitchCase cases[] = {
        {U"1234", AutoSubset::B, true},        {U"123", AutoSubset::B, false},
        {U"12a4", AutoSubset::B, false},       {u({'1', '2', 206, '4'}), AutoSubset::B, false},
        {U"1", AutoSubset::C, true},           {u({206}), AutoSubset::C, false},
        {u({206, 'a'}), AutoSubset::C, false}, {U"1a", AutoSubset::C, true},
        {U"12", AutoSubset::C, false},         {U"12ab", AutoSubset::C, false},
        {U"a1", AutoSubset::C, true},
    };
    for (const SwitchCase& c : cases)
        EXPECT_EQ(SubsetSwitchDue(c.window, c.subset), c.due);
    EXPECT_TRUE(IsDigitPair(U"09"));
    EXPECT_FALSE(IsDigitPair(U"0"));
    EXPECT_FALSE(IsDigitPair(U"012"));
    EXPECT_FALSE(IsDigitPair(U"0a"));
}

TEST(Utf8, DecodesAndRefuses) {
    std::u32string out;
    EXPECT_TRUE(DecodeUtf8("B\xc3\xa4r \xf0\x9f\x98\x80", out));
    EXPECT_EQ(out, U"B\u00e4r \U0001F600");
    EXPECT_EQ(ToUtf8(out), "B\xc3\xa4r \xf0\x9f\x98\x80");
    // In order: a sequence cut short, an overlong form, a surrogate, a number above U+10FFFF, a
    // byte that occurs in no sequence, and a continuation byte without a lead byte.
    for (const char* bad :
         {"\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff", "a\x80"})
        EXPECT_FALSE(DecodeUtf8(bad, out)) << bad;
    // FromUtf8 does not refuse: it puts U+FFFD in place of the bad byte and goes on with the z.
    EXPECT_EQ(FromUtf8("a\xffz"), U"a\uFFFDz");
}

} // namespace

namespace {

// Every field an encoding leaves, compared.
void ExpectSameEncoding(const Encoding& a, const Encoding& b) {
    EXPECT_EQ(a.ok, b.ok);
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.errorKind, b.errorKind);
    EXPECT_EQ(a.family, b.family);
    EXPECT_EQ(codes(a.fontString), codes(b.fontString));
    EXPECT_EQ(codes(a.report), codes(b.report));
    EXPECT_EQ(a.sum, b.sum);
    EXPECT_EQ(a.checksumValue, b.checksumValue);
    EXPECT_EQ(a.checksumCode, b.checksumCode);
    EXPECT_EQ(a.checksumChar, b.checksumChar);
    EXPECT_EQ(a.shippingCode, b.shippingCode);
    EXPECT_EQ(a.mod10Digit, b.mod10Digit);
    EXPECT_EQ(codes(a.humanReadableText), codes(b.humanReadableText));
    EXPECT_EQ(codes(a.elementString), codes(b.elementString));
    EXPECT_EQ(a.elements.size(), b.elements.size());
    EXPECT_EQ(a.warnings, b.warnings);
}

// Latin-1 data for EncodeLatin1: printable runs that end inside and at the
// edges of the eight-character blocks of its fast loop, every byte 0 to 255
// before, inside and after such a block, the characters that draw other
// characters (blank, double quote, { | } ~), digits for subset C, the
// shipping codes and AutoSense, GS1 element strings, and data as long as a
// bar code holds and longer.
std::vector<std::string> Latin1Data() {
    std::vector<std::string> data = {"",
                                     "Bar Code",
                                     "(01)09501101530003(10)AB1",
                                     "0123456789012",
                                     "01234567890123456",
                                     "12{FNC1}34",
                                     "Say \"{|}~\" twice: \"{|}~\"",
                                     "1234abcd5678"};
    const std::string printable = "The quick {brown} fox | jumps \"over\" ~ 0123456789 lazy dogs";
    for (std::size_t n : {1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 40})
        data.push_back(printable.substr(0, n));
    for (int c = 0; c < 256; ++c) {
        // 17 characters make two blocks of eight and one left over: 0 and 5 lie in the first
        // block, 8 and 12 in the second, and 16 is the one left over.
        for (std::size_t at : {0, 5, 8, 12, 16}) {
            std::string s = printable.substr(0, 17);
            s[at] = char(c);
            data.push_back(s);
        }
    }
    for (std::size_t n : {5996, 5997, 5998, 6000, 6001, 12000, 12001}) {
        std::string s;
        while (s.size() < n)
            s += printable;
        s.resize(n);
        data.push_back(s);
    }
    return data;
}

} // namespace

TEST(Latin1, SameOutcomeAsCodePoints) {
    static constexpr Mode kModes[] = {Mode::SubsetA, Mode::SubsetB,   Mode::SubsetC,  Mode::SCC14,
                                      Mode::SSCC18,  Mode::AutoSense, Mode::Shortest, Mode::GS1};
    // Both results live across the loops, so a field that one of the two functions leaves
    // uncleared carries its old value into the next comparison.
    Encoding latin1;
    Encoding wide;
    for (const std::string& text : Latin1Data()) {
        std::u32string data;
        // Without the cast a byte such as 0xE9 would be negative where char is signed, and widen
        // to 0xFFFFFFE9.
        for (char c : text)
            data.push_back(static_cast<unsigned char>(c));
        for (Mode mode : kModes) {
            // One bit for each option: 1 is uccEan, 2 noQuotes, 4 showChecksum. The value 5, for
            // example, sets the first and the last.
            for (int flags = 0; flags < 8; ++flags) {
                Options o = opt(mode, flags & 1, flags & 2);
                o.showChecksum = flags & 4;
                SCOPED_TRACE(testing::Message()
                             << "mode " << int(mode) << " flags " << flags << " data of "
                             << text.size() << ": " << text.substr(0, 40));
                EncodeLatin1(text, o, latin1);
                Encode(data, o, wide);
                ExpectSameEncoding(latin1, wide);
            }
        }
    }
}

TEST(Utf8, AppendsFontStringsAndFindsAscii) {
    // Characters of one and two bytes at every place around the blocks of
    // four and eight that the conversion takes at a time, and longer ones.
    const char32_t kChars[] = {U'|', U'A', 228, 0x7F, 0x80, 0xFF, 0x100, 0x7FF, 0x800, 0x1F600};
    for (std::size_t n = 0; n <= 19; ++n) {
        for (std::size_t at = 0; at < n; ++at) {
            for (char32_t special : kChars) {
                std::u32string text(n, U'x');
                text[at] = special;
                std::string expected = "prefix";
                for (char32_t c : text)
                    AppendUtf8(c, expected);
                std::string out = "prefix";
                AppendUtf8(text, out);
                EXPECT_EQ(out, expected) << "length " << n << " at " << at;
                std::u32string back;
                // Skips the six letters of "prefix", which have to survive because the conversion
                // appends.
                EXPECT_TRUE(DecodeUtf8(std::string_view(out).substr(6), back));
                EXPECT_EQ(back, text);
            }
        }
    }
    EXPECT_TRUE(IsAscii(""));
    EXPECT_TRUE(IsAscii("Bar Code 0123456789"));
    for (std::size_t n = 1; n <= 20; ++n) {
        for (std::size_t at = 0; at < n; ++at) {
            std::string s(n, 'a');
            // A byte of 0x80 must be found at each position; 0x7F, the largest ASCII value, is
            // then accepted at the same place.
            s[at] = '\x80';
            EXPECT_FALSE(IsAscii(s)) << n << " " << at;
            s[at] = '\x7F';
            EXPECT_TRUE(IsAscii(s)) << n << " " << at;
        }
    }
}
