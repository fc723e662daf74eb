// Runs the built tavimo-encode binary and checks its output, error reports and
// exit status.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "runencoder.h"
#include <tavimo/modes.h>
#include <tavimo/version.h>

namespace {

using namespace tavimo_test;

// Splits at each LF and gives the pieces without it. A final LF adds no empty piece, but empty
// lines within the text are kept: "a\n\nb\n" gives "a", "" and "b", "\n\n" gives two empty
// strings, and empty text gives none. Tests that index lines by item number rely on this, since a
// failed item leaves an empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        // Text after the last LF counts as a line too, so output cut short before its LF is still
        // seen by the checks.
        if (lf == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    return lines;
}

// --- Font strings as codes -------------------------------------------------

struct CodesCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // Options and data without --codes, which the test puts in front.
    std::vector<std::string> args;
    // Decimal codes with one blank between them and no LF at the end; the test adds the LF.
    const char* codes;
};

// GoogleTest finds this by the type of its argument when it prints a parameter. Without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const CodesCase& c, std::ostream* os) {
    *os << c.name;
}

class Codes : public ::testing::TestWithParam<CodesCase> {};

// The whole of standard output is compared, so a stray blank, a second line or a missing LF fails
// as well as a wrong code. Standard error must be empty on success.
TEST_P(Codes, MatchExpected) {
    const CodesCase& c = GetParam();
    std::vector<std::string> args{"--codes"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = RunEncoder(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(c.codes) + "\n");
    EXPECT_EQ(r.err, "");
}

// SubsetB traced: 124 starts subset B with the sum at 104, and 126 ends the code. The values of
// "Bar Code" are 34, 65, 82, 0 (the blank, written as 228), 35, 79, 68 and 69. Weighted 1 to 8 and
// added to 104 they give 2191, and 2191 % 103 is 28, written as 28 + 32 = 60.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, Codes,
    ::testing::Values(
        CodesCase{"SubsetB", {"Bar Code"}, "124 66 97 114 228 67 111 100 101 60 126"},
        CodesCase{
            "SubsetA", {"--mode", "A", "Bar Code"}, "123 66 97 114 228 67 111 100 101 59 126"},
        CodesCase{"SubsetC", {"--mode", "c", "123456"}, "125 45 67 89 77 126"},
        CodesCase{"AutoSense", {"--mode", "AUTO", "12345678"}, "125 45 67 89 111 80 126"},
        CodesCase{"SCC14",
                  {"--mode", "SCC14", "1234567890123"},
                  "125 206 34 45 67 89 111 194 45 64 107 126"},
        CodesCase{"SSCC18",
                  {"--mode", "sscc18", "01234567890123456"},
                  "125 206 33 34 56 78 100 122 34 56 78 93 200 126"},
        CodesCase{"UccEanSubsetB", {"--ucc-ean", "12"}, "124 205 49 50 120 126"},
        CodesCase{"NoQuotesSubsetC", {"--mode", "C", "--no-quotes", "0101"}, "125 226 226 38 126"},
        // The codes cover the whole text, the checksum report included.
        CodesCase{"ShowChecksum",
                  {"--show-checksum", "!"},
                  "124 33 226 126 32 32 32 83 117 109 58 32 49 48 53 32 32 67 104 101 99 107 "
                  "115 117 109 58 32 50 32 32 65 83 67 73 73 58 32 51 52 32 226"},
        // Escapes: {FNC1} is 205 in subset B and 206 in subset C; {Tab} is 'i'
        // in subset A; {{ is a literal brace and a lone } stays literal.
        CodesCase{"EscapeFnc1SubsetB", {"--escapes", "{FNC1}12"}, "124 205 49 50 120 126"},
        CodesCase{"EscapeFnc1SubsetC", {"-e", "--mode", "C", "{FNC1}12"}, "125 206 45 58 126"},
        CodesCase{"EscapeTabSubsetA", {"-e", "--mode", "A", "{Tab}"}, "123 105 105 126"},
        CodesCase{"EscapeLiteralBraces", {"-e", "{{x}"}, "124 194 120 196 64 126"},
        CodesCase{"BracesWithoutEscapes", {"{FNC1}"}, "124 194 70 78 67 49 196 91 126"},
        // GS1-128: Start C, FNC1, the pairs to (10), Code B and the batch.
        CodesCase{"Gs1",
                  {"--mode", "GS1", "(01)09501101530003(17)250101(10)ABC123"},
                  "125 206 34 42 83 44 34 86 33 36 50 58 34 34 43 204 66 67 68 50 51 52 88 126"},
        // Shortest: Start B, Code C for the eight digits, Code B, SHIFT and
        // the tab read in subset A.
        CodesCase{"Shortest",
                  {"--mode", "shortest", "--escapes", "Lot 12345678{Tab}ok"},
                  "124 77 112 117 33 203 45 67 89 111 204 202 106 112 108 58 126"},
        // The function characters of the shortest mode come from escapes
        // alone: FNC1 (206), 1, FNC2 (201), FNC3 (200), FNC4 x (204 x).
        CodesCase{"ShortestFunctionEscapes",
                  {"--mode", "SHORTEST", "--escapes", "{FNC1}1{FNC2}{FNC3}{FNC4}x"},
                  "124 206 50 201 200 204 121 122 126"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Escapes give the same font string as the raw special characters --------

struct EscapeCase {
    // The EscapeCase names follow the same rule as those of CodesCase: unique in the suite, with
    // letters, digits and underscores only.
    const char* name;
    const char* mode;
    const char* escaped;
    // What the escaped text must be equal to when it is given without --escapes. In subsets A, B
    // and C this is the font's own character for the function, so it differs by mode: {CodeB} is
    // U+00CB in subset A and U+00CC in subset C.
    const char* raw; // UTF-8
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.name;
}

class EscapeEquivalence : public ::testing::TestWithParam<EscapeCase> {};

// Runs the encoder twice in the same mode, with and without --escapes, and compares the codes. No
// code is stored here, so the test shows that the two ways agree, while the Codes cases pin the
// codes themselves.
TEST_P(EscapeEquivalence, SameAsRawCharacter) {
    const EscapeCase& c = GetParam();
    const RunResult escaped = RunEncoder({"--codes", "--escapes", "--mode", c.mode, c.escaped});
    const RunResult raw = RunEncoder({"--codes", "--mode", c.mode, c.raw});
    EXPECT_EQ(escaped.status, 0) << escaped.err;
    EXPECT_EQ(escaped.out, raw.out);
    // An item that fails leaves just an empty line, so two failed runs would compare equal. This
    // check keeps such a pair from passing.
    EXPECT_NE(escaped.out, "\n");
}

// In subset A a control character is given raw as the character 96 above it: Null (0) as "`" (96),
// Ctrl-Z (26) as "z" (122), Escape (27) as "{" (123), LF (10) as "j" and CR (13) as "m". The
// SHORTEST case takes the real control bytes. Its literal is split before "b" because a \x escape
// takes in every hex digit after it, so "\x1bb" would be read as one number.
INSTANTIATE_TEST_SUITE_P(
    InsertTable, EscapeEquivalence,
    ::testing::Values(EscapeCase{"AutoFnc1", "AUTO", "A{FNC1}1234", "A\u00CE1234"},
                      EscapeCase{"BFnc4", "B", "x{FNC4}y", "x\u00CBy"},
                      EscapeCase{"BCodeA", "B", "{CodeA}X", "\u00CCX"},
                      EscapeCase{"ACodeB", "A", "{CodeB}X", "\u00CBX"},
                      EscapeCase{"AEscapeAndCtrlZ", "A", "{Escape}{Ctrl-Z}{Null}", "{z`"},
                      EscapeCase{"ACarriageReturnLineFeed", "A", "{Carriage Return}{Line Feed}",
                                 "mj"},
                      EscapeCase{"CCodeB", "C", "12{CodeB}34", "12\u00CC34"},
                      EscapeCase{"ShortestControls", "SHORTEST", "a{Tab}{Ctrl-A}{Escape}b",
                                 "a\t\x01\x1b"
                                 "b"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Failing items, line alignment and exit status ---------------------------

struct BatchCase {
    const char* name;
    std::vector<std::string> args;
    // Goes to standard input. It is read when the arguments hold no data; with data arguments it
    // is ignored, as ArgumentsNumberedLikeLines shows.
    std::string input;
    // One line for each item, empty for one that failed, so that output line n belongs to input
    // line n.
    std::string out;
    // The exact text of standard error, with the messages in the order of the items.
    std::string err;
    // 0 when every item was encoded, 1 when at least one failed. Status 2 belongs to the Usage
    // tests.
    int status;
};

void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class Batch : public ::testing::TestWithParam<BatchCase> {};

// Output, errors and status are all checked with EXPECT, so one run reports every difference of a
// case at once.
TEST_P(Batch, OutputErrorsAndStatus) {
    const BatchCase& c = GetParam();
    const RunResult r = RunEncoder(c.args, c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
}

const std::string kBarCode = "|Bar\u00E4Code<~";
// Ends just before the number, so a case adds the number, a colon and the message. Numbers start
// at 1 and count failed and empty items too.
const std::string kE = "tavimo-encode: line ";

// Two results traced: "1234" in subset C sums to 105 + 1*12 + 2*34 = 185, and 185 % 103 = 82 is
// written as 82 + 33 = 115, "s". For "ok}" the brace has value 93, which is above 90 and so
// written as 93 + 103 = 196 (U+00C4); the sum 612 leaves 97, written as 200 (U+00C8). The byte
// order mark is a literal of its own because the B of "Bar" is a hex digit and would join \xBF.
INSTANTIATE_TEST_SUITE_P(
    Lines, Batch,
    ::testing::Values(
        BatchCase{"AllGood", {}, "Bar Code\nBar Code\n", kBarCode + "\n" + kBarCode + "\n", "", 0},
        BatchCase{"FailuresKeepLinesAligned",
                  {},
                  "Bar Code\nCaf\u00E9\n\nBar Code\n",
                  kBarCode + "\n\n\n" + kBarCode + "\n",
                  kE + "2: Error: input character \"\u00E9\" not legal in bar code 128 subset B\n" +
                      kE + "3: Error, no data to bar code\n",
                  1},
        BatchCase{"SubsetCErrors",
                  {"--mode", "C"},
                  "12345\n1234\n12a4\n",
                  "\n}-Cs~\n\n",
                  kE + "1: Error, you must encode an even number of digits\n" + kE +
                      "3: Error, you can only use numbers in bar code 128 Subset C\n",
                  1},
        BatchCase{"ShippingLengths",
                  {"--mode", "SCC14"},
                  "123456789012\n",
                  "\n",
                  kE +
                      "1: Error, SCC-14 data is 13 digits long plus a checksum that we calculate\n",
                  1},
        BatchCase{"CrLf", {}, "Bar Code\r\nBar Code\r\n", kBarCode + "\n" + kBarCode + "\n", "", 0},
        // Lines of ASCII are encoded from their bytes: a letter of two bytes
        // anywhere in a line (here across and after the reader's blocks of
        // sixteen) keeps its line on the way of decoded UTF-8.
        BatchCase{
            "NonAsciiAnywhereInTheLine",
            {},
            "0123456789ABCDE\u00E9\nBar Code\n0123456789ABCDEFGHIJKLMNOPQRSTUVW\u00E9\n"
            "Bar Code\n\u00E9Bar Code\nBar Code\n",
            "\n" + kBarCode + "\n\n" + kBarCode + "\n\n" + kBarCode + "\n",
            kE + "1: Error: input character \"\u00E9\" not legal in bar code 128 subset B\n" + kE +
                "3: Error: input character \"\u00E9\" not legal in bar code 128 subset B\n" + kE +
                "5: Error: input character \"\u00E9\" not legal in bar code 128 subset B\n",
            1},
        BatchCase{"ByteOrderMark",
                  {},
                  "\xEF\xBB\xBF"
                  "Bar Code\n",
                  kBarCode + "\n",
                  "",
                  0},
        BatchCase{"LastLineWithoutLf",
                  {},
                  "Bar Code\nBar Code",
                  kBarCode + "\n" + kBarCode + "\n",
                  "",
                  0},
        BatchCase{"InvalidUtf8",
                  {},
                  "Bar\xFF\nBar Code\n",
                  "\n" + kBarCode + "\n",
                  kE + "1: invalid UTF-8\n",
                  1},
        BatchCase{"EmptyLine", {}, "\n", "\n", kE + "1: Error, no data to bar code\n", 1},
        BatchCase{"EmptyInput", {}, "", "", "", 0},
        BatchCase{
            "NonBmpCharacter",
            {},
            "\U0001F600\n",
            "\n",
            kE + "1: Error: input character \"\U0001F600\" not legal in bar code 128 subset B\n",
            1},
        BatchCase{"StdinByDash", {"--input", "-"}, "Bar Code\n", kBarCode + "\n", "", 0},
        BatchCase{"ArgumentsNumberedLikeLines",
                  {"Bar Code", "", "Bar Code"},
                  "ignored\n",
                  kBarCode + "\n\n" + kBarCode + "\n",
                  kE + "2: Error, no data to bar code\n",
                  1},
        BatchCase{"ShowChecksumText",
                  {"--show-checksum"},
                  "Bar Code\n",
                  kBarCode + "   Sum: 2191  Checksum: 28  ASCII: 60 <\n",
                  "",
                  0},
        BatchCase{"EscapeErrors",
                  {"--escapes"},
                  "{CodeB}\n{Foo}\n{fnc1}\n{FNC1\n{}\nok}\n",
                  "\n\n\n\n\n|ok\u00C4\u00C8~\n",
                  kE + "1: {CodeB}: Error, not a legal character in subset B\n" + kE +
                      "2: {Foo}: unknown special character\n" + kE +
                      "3: {fnc1}: unknown special character\n" + kE +
                      "4: unclosed \"{\" at character 1 (write {{ for a literal brace)\n" + kE +
                      "5: {}: unknown special character\n",
                  1},
        BatchCase{"EscapeErrorsSubsetC",
                  {"--escapes", "--mode", "C"},
                  "{Tab}\n",
                  "\n",
                  kE + "1: {Tab}: Error, not a legal character in subset C\n",
                  1},
        BatchCase{"EscapesAutoOnlyFnc1",
                  {"--escapes", "--mode", "auto"},
                  "{CodeB}\n",
                  "\n",
                  kE + "1: {CodeB}: AutoSense data has no special character but {FNC1}\n",
                  1},
        // U+E001 to U+E004 are data the shortest mode cannot hold, with
        // escapes or without: never FNC1 to FNC4.
        BatchCase{"ShortestPrivateUseRefused",
                  {"--mode", "SHORTEST", "--escapes"},
                  "\uE0010112345678901231\nX\uE004A\n\uE003AB\n{FNC1}01\n",
                  "\n\n\n}\u00CE\"$~\n",
                  kE +
                      "1: Error: input character U+E001 not legal in bar code 128 subsets A and B "
                      "(FNC1 is written as the escape {FNC1})\n" +
                      kE +
                      "2: Error: input character U+E004 not legal in bar code 128 subsets A "
                      "and B (FNC4 is written as the escape {FNC4})\n" +
                      kE +
                      "3: Error: input character U+E003 not legal in bar code 128 subsets A "
                      "and B (FNC3 is written as the escape {FNC3})\n",
                  1},
        BatchCase{"ShortestPrivateUseRefusedWithoutEscapes",
                  {"--mode", "SHORTEST"},
                  "\uE0010112345678901231\n",
                  "\n",
                  kE + "1: Error: input character U+E001 not legal in bar code 128 subsets A and B "
                       "(FNC1 is written as the escape {FNC1})\n",
                  1},
        BatchCase{"EscapesShippingNone",
                  {"--escapes", "--mode", "SSCC18"},
                  "{FNC1}\n",
                  "\n",
                  kE + "1: {FNC1}: SSCC-18 data has no special characters\n",
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Usage errors --------------------------------------------------------------

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    // Just a part of the message, so the wording around it may change without touching the case.
    const char* errContains;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

// The instantiated suite is named BadOptions/Usage, so the plain TEST(Usage, ...) tests below form
// a suite of their own and do not clash with this fixture.
class Usage : public ::testing::TestWithParam<UsageCase> {};

// A good line waits on standard input, so a command that was wrongly accepted without data would
// print a font string. Empty output shows that usage errors stop the run before an item is
// written.
TEST_P(Usage, ExitTwoWithMessage) {
    const UsageCase& c = GetParam();
    const RunResult r = RunEncoder(c.args, "Bar Code\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
}

// The last two cases keep two failures apart: a path that does not exist fails on opening, while a
// directory can be opened for reading on POSIX systems and fails on the first read.
INSTANTIATE_TEST_SUITE_P(
    BadOptions, Usage,
    ::testing::Values(UsageCase{"UnknownMode", {"--mode", "D", "x"}, "unknown mode \"D\""},
                      UsageCase{"UnknownOption", {"--bogus", "x"}, "--bogus"},
                      UsageCase{"CodesAndJson", {"--codes", "--json", "x"}, "--json"},
                      UsageCase{"InputAndData", {"--input", "-", "x"}, "--input"},
                      UsageCase{"MissingInputFile",
                                {"--input", "/nonexistent/items.txt"},
                                "cannot open /nonexistent/items.txt"},
                      UsageCase{"InputIsDirectory", {"--input", "/"}, "cannot read /"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every mode of the encoder's mode table is taken under its name, in any
// case, and reported under it; the help names every one.
TEST(Usage, EveryModeOfTheTableByName) {
    // Gives data that the mode accepts: digit pairs for subset C, 13 or 17 digits where the
    // encoder adds the check digit itself, and a bracketed element string for GS1. A mode added to
    // the table gets "Ab1234" by default and needs a case here if it cannot encode that.
    const auto sample = [](tavimo::Mode mode) -> std::string {
        switch (mode) {
        case tavimo::Mode::SubsetC:
            return "1234";
        case tavimo::Mode::SCC14:
            return "1234567890123";
        case tavimo::Mode::SSCC18:
            return "01234567890123456";
        case tavimo::Mode::GS1:
            return "(01)09501101530003";
        default:
            return "Ab1234";
        }
    };
    const RunResult help = RunEncoder({"--help"});
    for (const tavimo::ModeInfo& info : tavimo::Modes()) {
        const std::string name(info.name);
        std::string lower = name;
        // The cast matters because std::tolower is undefined for negative values, which a plain
        // char may hold. Digits pass unchanged, so SCC14 becomes scc14.
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // Both spellings must be reported under the table's own spelling, which is why the JSON is
        // compared with name and not with given.
        for (const std::string& given : {name, lower}) {
            const RunResult r = RunEncoder({"--json", "--mode", given, sample(info.mode)});
            EXPECT_EQ(r.status, 0) << given << ": " << r.err;
            // With exceptions turned off, bad JSON gives a discarded value. That is no object, so
            // the next check fails and prints the output instead of an exception ending the test.
            const auto j = nlohmann::json::parse(r.out, nullptr, false);
            ASSERT_TRUE(j.is_object()) << given << ": " << r.out;
            EXPECT_EQ(j["mode"], name);
            EXPECT_EQ(j["family"], info.family == tavimo::Family::AB ? "AB" : "C") << name;
        }
        // Ties the help to the table: each mode must stand there as its name, a blank and its
        // description in brackets.
        EXPECT_NE(help.out.find(name + " (" + std::string(info.description) + ")"),
                  std::string::npos)
            << name;
    }
    // Near misses: a trailing blank, a hyphen, a longer name and the empty string. They show that
    // a name is matched as a whole and is neither trimmed nor completed.
    for (const char* unknown : {"D", "", "SCC-14", "GS1-128", "AUTO ", "Subset B"}) {
        const RunResult r = RunEncoder({"--mode", unknown, "12"});
        EXPECT_EQ(r.status, 2) << unknown;
        EXPECT_EQ(r.out, "") << unknown;
        // The list of names is fixed text here, unlike the loop over the table above. When a mode
        // is added to the message, this string has to follow.
        EXPECT_NE(r.err.find("(use A, B, C, SCC14, SSCC18, AUTO, SHORTEST or GS1)"),
                  std::string::npos)
            << unknown << ": " << r.err;
    }
}

// --- The longest bar codes ---------------------------------------------------

// The checksum of a --codes line, recomputed from the Code 128 values of its
// font characters: true when the checksum character matches the sum.
bool ChecksumHolds(const std::string& codesLine, bool familyAB) {
    // The numbers are read back in order, so index 0 is the start character, the last is the stop
    // and the one before it is the checksum. An empty line gives no numbers and is turned down by
    // the size check below.
    std::vector<long long> codes;
    std::size_t pos = 0;
    while (pos < codesLine.size()) {
        std::size_t end = codesLine.find(' ', pos);
        if (end == std::string::npos)
            end = codesLine.size();
        codes.push_back(std::stoll(codesLine.substr(pos, end - pos)));
        // After the last number, end is the size of the line, so pos goes past it and the loop
        // ends.
        pos = end + 1;
    }
    // Turns a font code back into its Code 128 value, the reverse of how the fonts place their
    // characters. In the AB family 66 is 34 and 205 is 102; in the C family 45 is 12 and 206 is
    // 102.
    const auto value = [familyAB](long long c) -> long long {
        if (c == 226)
            return familyAB ? 2 : 1;
        // 228 is the blank of the AB family, value 0, and is also tested before the upper range.
        // Values 0 to 90 lie 32 below their codes and those from 91 up lie 103 below: 122 is 90
        // and 194 is 91.
        if (familyAB)
            return c == 228 ? 0 : c <= 122 ? c - 32 : c - 103;
        return c <= 122 ? c - 33 : c - 104;
    };
    // Start, checksum and stop are the least a line can have. The check also keeps the indexes
    // from the end below within the vector.
    if (codes.size() < 3 || codes.back() != 126)
        return false;
    // The start character adds its value without a weight: 123, 124 and 125 give 103, 104 and 105.
    long long sum = codes[0] - 123 + 103; // start A, B or C: 103 to 105
    // The weight is the position after the start, from 1. The condition leaves out the last two
    // codes, the checksum and the stop.
    for (std::size_t k = 1; k + 2 < codes.size(); ++k)
        sum += static_cast<long long>(k) * value(codes[k]);
    // Traced for "125 45 67 89 77 126" in the C family: 105 + 1*12 + 2*34 + 3*56 = 353, 353 % 103
    // = 44, and the checksum 77 has the value 77 - 33 = 44.
    return value(codes[codes.size() - 2]) == sum % 103;
}

struct LimitCase {
    const char* name;
    const char* mode;
    // 5997 symbols of data, with the start, the checksum and the stop making up the 6000.
    std::string fits;    // exactly 6000 symbol characters
    std::string tooLong; // one more
    // Which of the two code layouts ChecksumHolds reads the line with. AUTO and SHORTEST use that
    // of the C family even when their data is encoded as letters.
    bool familyAB;
};

// Each mode gets both texts in one run, so the test also shows that the refused line leaves the
// result of the good one untouched.
TEST(Limit, BothSidesInEveryMode) {
    const auto repeat = [](const std::string& unit, std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += unit;
        return s;
    };
    // Both come to 5997 symbols but not to the same length: subset C packs two digits into a
    // symbol, so pairs is 11994 characters long.
    const std::string letters = repeat("z", 5997), pairs = repeat("12", 5997);
    // Latched Latin-1: the double FNC4, then one symbol a letter.
    const std::string latin1 = "a" + repeat("\u00e9", 5994);
    // The SHORTEST text adds up as 1 for "a", 2 for the double FNC4 and 5994 for the letters,
    // which is 5997 symbols of data. One more letter passes the limit by one.
    const LimitCase cases[] = {
        {"A", "A", repeat("A", 5997), repeat("A", 5998), true},
        {"B", "B", letters, letters + "z", true},
        {"C", "C", pairs, pairs + "12", false},
        {"AUTO", "AUTO", letters, letters + "z", false},
        {"SHORTEST", "SHORTEST", latin1, latin1 + "\u00e9", false},
    };
    for (const LimitCase& c : cases) {
        const RunResult r =
            RunEncoder({"--codes", "--mode", c.mode, "--input", "-"}, c.fits + "\n" + c.tooLong);
        EXPECT_EQ(r.status, 1) << c.name;
        const std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 2u) << c.name;
        // 6000 codes have 5999 blanks between them, so this counts the symbols without parsing the
        // line.
        EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ' '), 5999) << c.name;
        EXPECT_TRUE(ChecksumHolds(lines[0], c.familyAB)) << c.name;
        EXPECT_EQ(lines[1], "") << c.name;
        EXPECT_EQ(r.err, "tavimo-encode: line 2: Error, too much data: a bar code holds at most "
                         "6000 symbol characters\n")
            << c.name;
    }
    // The JSON of the longest subset B bar code: its exact sum and checksum.
    const RunResult j = RunEncoder({"--json", "--input", "-"}, repeat("\u00cd", 5997));
    // U+00CD is FNC1 in subset B with value 102, the highest a data character can have, so this is
    // the largest sum a subset B bar code of this length reaches.
    EXPECT_EQ(j.status, 0) << j.err;
    const auto json = nlohmann::json::parse(j.out);
    // The weights 1 to 5997 add up to 5997 * 5998 / 2 = 17985003, and the sum is 1834470410. That
    // fits in 32 bits, but the product before the halving does not, so the LL suffix is needed.
    EXPECT_EQ(json["sum"].get<long long>(), 104 + 102LL * 5997 * 5998 / 2);
    EXPECT_EQ(json["checksumValue"].get<int>(), int((104 + 102LL * 5997 * 5998 / 2) % 103));
}

// A line far past the longest that could encode is read only that far: under
// an address-space limit of 64 MB a line of 256 MB (a sparse file) is refused
// as too long, and the next line encodes.
TEST(Limit, HugeLineReadOnlyAsFarAsItCouldEncode) {
    // The memory limit is set by this outside program. Where it is missing the test is skipped,
    // not failed.
    if (::access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "prlimit is not installed";
    const std::string path = ScratchDir() + "/huge-line.txt";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Growing the file this way leaves a hole that reads as zero bytes and takes up hardly any
    // disk space.
    ASSERT_EQ(::ftruncate(fd, off_t(256) << 20), 0);
    // ftruncate does not move the file position, which is still 0. Without this step the write
    // would land at the start of the file and not behind the hole.
    ASSERT_EQ(::lseek(fd, 0, SEEK_END), off_t(256) << 20);
    // Ten bytes: the first LF ends the huge line and the rest is a good second line.
    ASSERT_EQ(::write(fd, "\nBar Code\n", 10), 10);
    ::close(fd);
    // prlimit sets the limit of 67108864 bytes and then runs the encoder under it, so the test
    // program itself is not limited. Holding the whole line in memory would need four times as
    // much as is allowed.
    const RunResult r = RunProgram("/usr/bin/prlimit", {"--as=" + std::to_string(64 << 20),
                                                        TAVIMO_ENCODE_PATH, "--input", path});
    ::unlink(path.c_str());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "\n" + kBarCode + "\n");
    // The line consists of zero bytes, yet the error is about its length and not about an illegal
    // character.
    EXPECT_EQ(r.err,
              kE + "1: Error, too much data: a bar code holds at most 6000 symbol characters\n");
}

TEST(Usage, HelpAndVersion) {
    const RunResult help = RunEncoder({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* text :
         {"--mode", "--escapes", "--json", "--codes", "--input",
          "Examples:", "Exit status:", "SHORTEST", "GS1", "--complete-check-digit",
          "--gs1-unchecked", "tavimo-encode --mode GS1 \"(01)09501101530003(17)250101(10)ABC123\""})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;

    const RunResult version = RunEncoder({"--version"});
    EXPECT_EQ(version.status, 0);
    // The literals are joined by the compiler, so TAVIMO_VERSION has to be a string literal.
    EXPECT_EQ(version.out, "tavimo-encode " TAVIMO_VERSION "\n");
}

// --- JSON --------------------------------------------------------------------

TEST(Json, FieldsOfGoodAndFailedItems) {
    const RunResult r =
        RunEncoder({"--json", "--mode", "SCC14", "--input", "-"}, "1234567890123\n12\n");
    // The run ends with 1 because of the second item. ASSERT is used here and for the line count
    // because the code below indexes both lines.
    ASSERT_EQ(r.status, 1);
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u);

    const auto good = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(good["data"], "1234567890123");
    EXPECT_EQ(good["mode"], "SCC14");
    // After the start and FNC1 come the pairs 01, 12, 34, 56, 78, 90, 12 and 31. The 01 is put in
    // front by the encoder, and the last pair joins the final digit 3 to the computed check digit
    // 1.
    EXPECT_EQ(good["fontString"], "}\u00CE\"-CYo\u00C2-@k~");
    EXPECT_EQ(good["barTextOut"], good["fontString"]);
    EXPECT_EQ(good["codes"], nlohmann::json::parse("[125,206,34,45,67,89,111,194,45,64,107,126]"));
    // 105 + 1*102 + 2*1 + 3*12 + 4*34 + 5*56 + 6*78 + 7*90 + 8*12 + 9*31 = 2134, and 2134 % 103 =
    // 74, written as 74 + 33 = 107, "k".
    EXPECT_EQ(good["sum"], 2134);
    EXPECT_EQ(good["checksumValue"], 74);
    EXPECT_EQ(good["checksumChar"], "k");
    EXPECT_EQ(good["checksumText"], "  74");
    EXPECT_EQ(good["mod10Digit"], "1");
    EXPECT_EQ(good["humanReadable"], " (01) 1 23 45678 90123 1");
    EXPECT_TRUE(good["error"].is_null());

    // A failed item keeps its place and its data and gives the reason in "error", while every
    // result field is null. A reader can so test one field to tell the two kinds apart.
    const auto bad = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(bad["data"], "12");
    EXPECT_EQ(bad["error"],
              "Error, SCC-14 data is 13 digits long plus a checksum that we calculate");
    for (const char* key : {"fontString", "barTextOut", "codes", "sum", "checksumValue",
                            "checksumChar", "checksumText", "mod10Digit", "humanReadable"})
        EXPECT_TRUE(bad[key].is_null()) << key;
}

TEST(Json, SubsetBWithReportAndAlternateChecksum) {
    // "!" sums to 105: checksum value 2, written as 226 rather than the quote.
    const RunResult r = RunEncoder({"--json", "--show-checksum", "!", "Bar\xFF"});
    ASSERT_EQ(r.status, 1);
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    const auto j = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(j["mode"], "B");
    EXPECT_EQ(j["fontString"], "|!\u00E2~");
    // Here barTextOut and fontString differ: the report follows the stop character in barTextOut
    // alone. The report names 34, the code that value 2 would have, although 226 is written in its
    // place.
    EXPECT_EQ(j["barTextOut"], "|!\u00E2~   Sum: 105  Checksum: 2  ASCII: 34 \u00E2");
    // The codes follow barTextOut and not fontString: 4 characters of the bar code and 37 of the
    // report.
    EXPECT_EQ(j["codes"].size(), 41u);
    EXPECT_EQ(j["checksumChar"], "\u00E2");
    EXPECT_TRUE(j["mod10Digit"].is_null());
    EXPECT_TRUE(j["humanReadable"].is_null());

    // Invalid UTF-8 in the data is shown as U+FFFD.
    const auto invalid = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(invalid["data"], "Bar\uFFFD");
    EXPECT_EQ(invalid["error"], "invalid UTF-8");
}

// --- Streaming across buffer boundaries ----------------------------------------

TEST(Streaming, ManyLinesAndOneLongLine) {
    std::string input;
    std::string expected;
    const std::string longData(3 << 20, 'A'); // longer than the read buffer
    // Every third line is good and ends in CR LF; the others are empty and fail. The uneven
    // lengths make lines and their CR LF pairs fall across buffer ends at many places.
    for (int i = 0; i < 200000; ++i) {
        if (i == 100000) {
            input += longData + "\n";
            // A marker and not real output. The long line gives an empty line, which would look
            // like its failed neighbours, so its place is checked by index and the marker is put
            // there before the comparison.
            expected += "LONG\n";
        }
        input += (i % 3 == 0) ? "Bar Code\r\n" : "\n";
        expected += (i % 3 == 0) ? kBarCode + "\n" : "\n";
    }
    const RunResult r = RunEncoder({}, input);
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 200001u);
    // The long line is refused: more than a bar code holds.
    EXPECT_EQ(lines[100000], "");
    EXPECT_NE(r.err.find("tavimo-encode: line 100001: Error, too much data"), std::string::npos);
    lines[100000] = "LONG";
    std::string joined;
    for (const std::string& l : lines)
        joined += l + "\n";
    // Compared as a bool so that a failure does not print both texts, which run to hundreds of
    // thousands of lines.
    EXPECT_TRUE(joined == expected);
    // One message for each failed line. Of 0 to 199999, 66667 numbers divide by 3 and are good,
    // which leaves 133333 empty lines, and the long line makes 133334.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 200000 - 66667 + 1);

    // Of its data the JSON holds what was read: the bytes up to the longest
    // line that could encode (12000 characters, each at most the 17 bytes of
    // {Carriage Return}, and a CR), no more.
    const RunResult j = RunEncoder({"--json"}, "x\n" + longData + "\n");
    const std::vector<std::string> objects = Lines(j.out);
    ASSERT_EQ(objects.size(), 2u);
    const auto json = nlohmann::json::parse(objects[1]);
    // 2 * 6000 * 17 + 1 = 204001 bytes of the 3145728 given.
    EXPECT_EQ(json["data"].get<std::string>(), longData.substr(0, 2 * 6000 * 17 + 1));
    EXPECT_TRUE(json["fontString"].is_null());
    EXPECT_EQ(json["error"],
              "Error, too much data: a bar code holds at most 6000 symbol characters");
}

// --- GS1-128 -----------------------------------------------------------------

TEST(Gs1, TextErrorsAndCheckDigitCompletion) {
    const RunResult r =
        RunEncoder({"--mode", "GS1", "--input", "-"}, "(01)09501101530003(17)250101(10)ABC123\n"
                                                      "(00)00614141123456789\n"
                                                      "(17)251301\n");
    EXPECT_EQ(r.status, 1);
    // The two failed lines show as the two extra LFs at the end.
    EXPECT_EQ(r.out, "}\u00CE\"*S,\"V!$2:\"\"+\u00CCBCD234X~\n\n\n");
    // The SSCC message works out the digit that is missing: for 00614141123456789 the weights 3
    // and 1 give 117 + 23 = 140, so the check digit is 0. In 251301 the month would be 13.
    EXPECT_EQ(r.err,
              "tavimo-encode: line 2: Error, AI (00) SSCC takes 18 digits, not 17; its check "
              "digit would be 0\n"
              "tavimo-encode: line 3: Error, AI (17) USE BY or EXPIRY: 251301 is no date "
              "(YYMMDD)\n");

    const RunResult completed =
        RunEncoder({"--mode", "gs1", "--complete-check-digit", "(00)00614141123456789"});
    EXPECT_EQ(completed.status, 0) << completed.err;
    // The same 17 digits that failed above now encode. U+00C2 (194) is the pair 90, the last digit
    // 9 and the added check digit 0.
    EXPECT_EQ(completed.out, "}\u00CE!!^JJ-CYo\u00C2?~\n");

    // Separators come from the AIs: no escapes in element strings.
    const RunResult escaped = RunEncoder({"--mode", "GS1", "--escapes", "(10)A{FNC1}(21)1"});
    EXPECT_EQ(escaped.status, 1);
    EXPECT_EQ(escaped.err, "tavimo-encode: line 1: {FNC1}: GS1 element strings have no special "
                           "characters: the separators are set by the AIs\n");
}

TEST(Gs1, JsonElements) {
    const RunResult r = RunEncoder({"--json", "--mode", "GS1", "--input", "-"},
                                   "(01)09501101530003(3103)000123(10)ABC123\n(99)\n");
    ASSERT_EQ(r.status, 1);
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    const auto good = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(good["mode"], "GS1");
    EXPECT_EQ(good["family"], "C");
    EXPECT_EQ(good["humanReadable"], "(01) 09501101530003 (3103) 000123 (10) ABC123");
    EXPECT_TRUE(good["mod10Digit"].is_null());
    // Both sides are compared as parsed JSON, so blanks and the order of keys do not matter, but
    // the order of the elements does.
    EXPECT_EQ(good["elements"], nlohmann::json::parse(R"json([
        {"ai":"01","title":"GTIN","value":"09501101530003"},
        {"ai":"3103","title":"NET WEIGHT (kg)","value":"000123"},
        {"ai":"10","title":"BATCH/LOT","value":"ABC123"}])json"));
    // An encoded GS1 item without warnings has an empty array, a failed one has null, and the
    // other modes have no such key at all.
    EXPECT_EQ(good["warnings"], nlohmann::json::array());
    const auto bad = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(bad["error"], "Error, AI (99) INTERNAL has no data");
    for (const char* key : {"fontString", "family", "humanReadable", "elements", "warnings"})
        EXPECT_TRUE(bad[key].is_null()) << key;

    // Other modes have no elements; the family is that of the faces.
    const RunResult b = RunEncoder({"--json", "Bar Code"});
    const auto j = nlohmann::json::parse(Lines(b.out).at(0));
    EXPECT_EQ(j["family"], "AB");
    // Asks with contains because operator[] on a const JSON object needs the key to exist.
    EXPECT_FALSE(j.contains("elements"));
    const RunResult shortest = RunEncoder({"--json", "--mode", "SHORTEST", "Bar Code"});
    EXPECT_EQ(nlohmann::json::parse(Lines(shortest.out).at(0))["family"], "C");
    EXPECT_FALSE(j.contains("warnings"));
}

// Pairing rules broken within the bar code warn on standard error (and in
// the JSON warnings) and the item is encoded: exit status 0.
TEST(Gs1, PairingWarnings) {
    const RunResult r = RunEncoder({"--mode", "GS1", "--input", "-"},
                                   "(01)09501101530003(10)A\n(10)A(4330)001250-(4331)001250\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out).size(), 2u);
    // The first line gives no warning since its (10) stands with (01). The four of the second line
    // follow its AIs from left to right, and the clash of (4330) and (4331) is reported once, not
    // once for each of the two.
    EXPECT_EQ(
        r.err,
        "tavimo-encode: line 2: warning: AI (10) BATCH/LOT needs (01), (02), (03), (8006) or "
        "(8026) on the same item\n"
        "tavimo-encode: line 2: warning: AI (4330) MAX TEMP F. needs (00) on the same item\n"
        "tavimo-encode: line 2: warning: AIs (4330) and (4331) must not stand together on "
        "an item\n"
        "tavimo-encode: line 2: warning: AI (4331) MAX TEMP C. needs (00) on the same item\n");

    const RunResult json = RunEncoder({"--json", "--mode", "GS1", "(10)A"});
    EXPECT_EQ(json.status, 0);
    const auto item = nlohmann::json::parse(Lines(json.out).at(0));
    EXPECT_TRUE(item["error"].is_null());
    EXPECT_EQ(item["warnings"], nlohmann::json::parse(R"json(
        ["AI (10) BATCH/LOT needs (01), (02), (03), (8006) or (8026) on the same item"])json"));
    // With --json the warning goes to standard error as well, with the line number that the text
    // in the JSON array does not have.
    EXPECT_EQ(json.err, "tavimo-encode: line 1: warning: AI (10) BATCH/LOT needs (01), (02), (03), "
                        "(8006) or (8026) on the same item\n");
}

TEST(Gs1, UncheckedAndClearMessages) {
    const RunResult unknown = RunEncoder({"--mode", "GS1", "(7777)AB(10)1"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "tavimo-encode: line 1: Error, unknown Application Identifier (7777)\n");
    // The same data as above. Besides accepting (7777), the option leaves out the pairing warning
    // that (10) without a GTIN gives in the test before, hence the empty standard error.
    const RunResult unchecked = RunEncoder({"--mode", "GS1", "--gs1-unchecked", "(7777)AB(10)1"});
    EXPECT_EQ(unchecked.status, 0) << unchecked.err;
    EXPECT_EQ(unchecked.err, "");
    EXPECT_FALSE(unchecked.out.empty());

    // Thirteen digits can be read in two ways here: as 14 digits without the last, or as a
    // complete GTIN-13. 9501101530003 ends in its own correct check digit, so adding another would
    // make a different number, and the encoder refuses and names both ways out.
    const RunResult refused =
        RunEncoder({"--mode", "GS1", "--complete-check-digit", "(01)9501101530003"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(
        refused.err,
        "tavimo-encode: line 1: Error, AI (01) GTIN takes 14 digits, not 13: 9501101530003 is "
        "itself a valid GTIN-13: write it with zeros in front to 14 digits, "
        "(01)09501101530003, or give it without its check digit, (01)950110153000, to have "
        "the check digit completed\n");

    // A blank after the last element gets a message of its own, so the user is not left with a
    // complaint about the length or the digits of the GTIN.
    const RunResult blank = RunEncoder({"--mode", "GS1", "(01)09501101530003 "});
    EXPECT_EQ(blank.err, "tavimo-encode: line 1: Error, GS1 data ends with a blank: remove it (the "
                         "data of an AI holds no blanks)\n");
}

} // namespace
