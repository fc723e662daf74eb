// tavimo-encode --export: the pictures it writes decode to the data, have the
// size and the pixels of the export dialog's rendering of the same bar code,
// and every usage error and failure gives its exit status and message.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tavimo/encoder.h>

#include "export.h"
#include "runencoder.h"
#include <tavimo/picture/exportchoices.h>
#include <tavimo/picture/exportrender.h>
#include <tavimo/picture/imagewriters.h>
#include <tavimo/picture/vectorwriter.h>

using namespace tavimo;
using namespace tavimo_test;

namespace {

// True for anything stat can reach, a folder included, and false for any stat failure, not just a
// missing file. Tests that put a folder where a picture belongs therefore can't use this to show
// that no picture was written there.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The picture settings as the export dialog takes them.
struct Settings {
    // These defaults must match what the program uses when the options are left out: the
    // "Defaults" row passes no options and compares against an untouched Settings. The tables also
    // fill this struct by position, so a field moved or inserted here changes what their rows
    // mean.
    Mode mode = Mode::SubsetB;
    bool humanReadable = false;
    int dpi = 600;
    // Lower case here, while the command line is given both "A" and "a"; rows with --height A pair
    // it with 'a' in this field.
    char height = 'd';
    int width = 22;
};

// What the export dialog draws for data made with settings in the window.
ExportInput DialogInput(const std::string& data, const Settings& s) {
    // Encodes in-process, apart from the program under test, so the expected picture doesn't
    // depend on how the command line was parsed. Just the mode goes into the options, so a
    // checksum report can never reach the expected picture. Its callers pass the same data and
    // settings that they put on the command line.
    Options options;
    options.mode = s.mode;
    const Encoding e = Encode(FromUtf8(data), options);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one. After a failed encoding the code still goes on to build an input,
    // so this message is the one to read first.
    EXPECT_TRUE(e.ok) << e.error;
    return makeExportInput(e, s.mode, s.humanReadable, s.height, s.width, s.dpi);
}

// The line that a successful item puts on standard output: the font string in UTF-8 and a line
// feed. The checksum report isn't part of it.
std::string FontStringLine(const std::string& data, Mode mode) {
    Options options;
    options.mode = mode;
    return ToUtf8(Encode(FromUtf8(data), options).fontString) + "\n";
}

// The written picture is byte for byte the file the export dialog's renderer
// and writer make of the same bar code.
void ExpectPicture(const std::string& path, const ExportInput& input) {
    // ASSERT leaves this helper and not the test that called it, so a missing picture is reported
    // and the caller carries on with its remaining checks and clean-up.
    ASSERT_TRUE(Exists(path)) << path;
    // The expected file is written beside the picture and so lands in the folder under test. Tests
    // that list or count a folder's files must do so before they call this helper, or the extra
    // name could be counted.
    const std::string expected = path + ".expected";
    // The format is taken from the picture's own path, since the name written to ends in
    // ".expected" and tells nothing about the format.
    writeImage(renderExport(input), expected, formatOfFileName(path).value());
    // Comparing inside EXPECT_TRUE keeps the message to the path; EXPECT_EQ on the two strings
    // would print the binary contents of both files.
    EXPECT_TRUE(ReadFile(path) == ReadFile(expected)) << "the picture differs: " << path;
    std::filesystem::remove(expected);
}

// --- Every format and mode, decoded ------------------------------------------

struct FormatCase {
    const char* extension;
};

// One row gives both the command line and the two expectations: data is what is typed, decoded is
// what a reader must give back. They differ for the modes that add or drop characters.
struct ModeCase {
    const char* name;
    Mode mode;
    bool humanReadable; // A/B/C: the hr face; SCC14/SSCC18/GS1: the line under the bars
    const char* data;
    const char* decoded; // what zbarimg --raw reads; GS1 data without its FNC1
};

// The extension does double duty: it ends the file name, from which the program picks the format,
// and it starts the test's name.
const FormatCase kFormats[] = {{"bmp"}, {"gif"}, {"jpg"}, {"png"}};

// For SCC14 the decoded text is "01", the 13 digits and a mod 10 digit. Weighted 3, 1, 3 and so on
// from the right, 1234567890123 sums to 109, and 1 more makes 110, so the digit is 1. For SSCC18
// it is "00", the 17 digits and 5, since their sum is 155 and 160 is the next ten. In the GS1 row
// the parentheses vanish, and the field of variable length comes last, so no separator is needed
// inside the data.
const ModeCase kModes[] = {
    {"A", Mode::SubsetA, false, "BAR CODE 128", "BAR CODE 128"},
    {"B", Mode::SubsetB, true, "Bar Code 128", "Bar Code 128"},
    {"C", Mode::SubsetC, true, "12345678", "12345678"},
    {"AUTO", Mode::AutoSense, true, "Item 12345678", "Item 12345678"},
    {"SCC14", Mode::SCC14, true, "1234567890123", "0112345678901231"},
    {"SSCC18", Mode::SSCC18, false, "12345678901234567", "00123456789012345675"},
    {"GS1", Mode::GS1, true, "(01)09501101530003(17)250101(10)ABC123",
     "01095011015300031725010110ABC123"},
    {"SHORTEST", Mode::Shortest, false, "Lot 12345678 ok", "Lot 12345678 ok"},
};

class EveryFormatAndMode : public ::testing::TestWithParam<std::tuple<FormatCase, ModeCase>> {};

// Runs the program once per pair of format and mode and checks three things in turn: the text
// output, the picture against the dialog's renderer, and, where zbarimg is available, the picture
// as a reader sees it.
TEST_P(EveryFormatAndMode, DecodesToTheData) {
    const auto& [format, m] = GetParam();
    // Mode and extension together make the path unique, so no two cases of this suite write to the
    // same file.
    const std::string path = ScratchDir() + "/" + m.name + "." + format.extension;
    // The resolution given here and s.dpi further down must be changed together, or the expected
    // picture is drawn at another size.
    std::vector<std::string> args{"--mode", m.name, "--resolution", "300", "--export", path};
    if (m.humanReadable)
        args.push_back("--human-readable");
    // The data goes last, after the optional switch.
    args.push_back(m.data);

    const RunResult r = RunEncoder(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Exporting doesn't replace the text output: the font string is still printed, as it is
    // without --export.
    EXPECT_EQ(r.out, FontStringLine(m.data, m.mode));

    // Height and width stay at their defaults because the command line doesn't set them either.
    Settings s;
    s.mode = m.mode;
    s.humanReadable = m.humanReadable;
    s.dpi = 300;
    ExpectPicture(path, DialogInput(m.data, s));

#ifdef TAVIMO_ZBARIMG
    // The comparison above draws both pictures with the same library, so a mistake common to both
    // would pass it. A separate reader catches that, because it has to recover the data from the
    // bars alone.
    const RunResult zbar = RunProgram(TAVIMO_ZBARIMG, {"--raw", "-q", path});
    EXPECT_EQ(zbar.status, 0) << zbar.err;
    EXPECT_EQ(zbar.out, std::string(m.decoded) + "\n");
#endif
}

// Combine pairs each format with each mode, 4 times 8, which makes 32 cases.
INSTANTIATE_TEST_SUITE_P(Pictures, EveryFormatAndMode,
                         ::testing::Combine(::testing::ValuesIn(kFormats),
                                            ::testing::ValuesIn(kModes)),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores and must be
                             // unique within the suite. The parts join to names such as
                             // "png_SCC14", so a new mode name has to keep to those characters.
                             return std::string(std::get<0>(info.param).extension) + "_" +
                                    std::get<1>(info.param).name;
                         });

// --- Latin-1 in the shortest mode, read back ----------------------------------

// The hexadecimal bytes of the Latin-1 form of UTF-8 text (all below U+0100).
std::string Latin1Hex(const std::string& utf8) {
    // Lower case, to match what Python's bytes.hex() prints.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Each character gives two digits, the high half first: U+00E9 gives 14 and 9, so "e9", and a
    // tab gives "09" with its leading zero. The masks keep the low eight bits, so a character
    // above U+00FF would silently turn into another byte; the table must not hold one.
    for (char32_t c : FromUtf8(utf8)) {
        hex.push_back(kHex[(c >> 4) & 15]);
        hex.push_back(kHex[c & 15]);
    }
    // No separators stand between the bytes, so the string can be compared directly with the
    // reader's output.
    return hex;
}

// data and read are equal in the rows without escapes. With escapes they differ: "{FNC4}G" raises
// the G, 71, by 128 to 199, which is U+00C7, so the last escape row types G twice and expects that
// letter twice.
struct Latin1Case {
    const char* name;
    const char* data; // UTF-8, as typed
    bool escapes;     // --escapes
    const char* read; // what the bar code holds, UTF-8
};

// The characters that once stood for FNC1 to FNC4 (Ç È Ë Í) and their
// neighbours, whole words, digit runs beside Latin-1 (subset C between the
// extended characters), controls with escapes.
const Latin1Case kLatin1Cases[] = {
    {"Garcon", "GAR\u00c7ON", false, "GAR\u00c7ON"},
    {"FormerFunctionLetters", "\u00c7\u00c8\u00cb\u00cd\u00c9", false,
     "\u00c7\u00c8\u00cb\u00cd\u00c9"},
    {"Facade", "fa\u00e7ade", false, "fa\u00e7ade"},
    {"DigitsBetween", "Gr\u00f6\u00dfe 12345678 \u00e9t\u00e9", false,
     "Gr\u00f6\u00dfe 12345678 \u00e9t\u00e9"},
    {"Punctuation", "\u00a1Hola! \u00bfqu\u00e9? \u00a9\u00ae\u00b0\u00b1\u00b5\u00d7\u00f7", false,
     "\u00a1Hola! \u00bfqu\u00e9? \u00a9\u00ae\u00b0\u00b1\u00b5\u00d7\u00f7"},
    {"LastOfLatin1", "\u00ff\u00a0\u00e0", false, "\u00ff\u00a0\u00e0"},
    {"ControlsAndLetters", "{Tab}\u00dcber{Escape}\u00e0", true, "\t\u00dcber\x1b\u00e0"},
    {"Fnc4Escape", "{FNC4}GAR{FNC4}GON", true, "\u00c7AR\u00c7ON"},
    // Runs of three and more latched with a double FNC4: to the end, with
    // FNC4 before one ASCII character inside, unlatched for digits, in A.
    {"LatchedRun", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", false,
     "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
    {"AsciiInsideLatchedRun", "\u00c0\u00c1\u00c2x\u00c3\u00c4\u00c5", false,
     "\u00c0\u00c1\u00c2x\u00c3\u00c4\u00c5"},
    {"DigitsInsideLatchedRun", "\u00e9\u00e8\u00ea\u00eb\u00e912345678\u00e0\u00e2\u00e4\u00e6\u00e7",
     false, "\u00e9\u00e8\u00ea\u00eb\u00e912345678\u00e0\u00e2\u00e4\u00e6\u00e7"},
    {"LatchedRunInA", "{Tab}\u00c9\u00c8\u00ca{Tab}\u00cb\u00c9\u00c8", true,
     "\t\u00c9\u00c8\u00ca\t\u00cb\u00c9\u00c8"},
};

class Latin1Shortest : public ::testing::TestWithParam<Latin1Case> {};

// Nothing is compared with the dialog's rendering here. What counts is what independent readers
// get from the picture, since the shortest mode is free to choose among several encodings of the
// same text.
TEST_P(Latin1Shortest, ReadsBackFromThePicture) {
    const Latin1Case& c = GetParam();
    const std::string path = ScratchDir() + "/latin1-" + c.name + ".png";
    std::vector<std::string> args{"--mode", "SHORTEST", "--resolution", "300", "--export", path};
    // Without this switch braces are plain data, so the rows with {Tab} or {FNC4} depend on it.
    if (c.escapes)
        args.push_back("--escapes");
    args.push_back(c.data);
    const RunResult r = RunEncoder(args);
    ASSERT_EQ(r.status, 0) << r.err;

#ifdef TAVIMO_ZXING_PYTHON
    // ZXing-C++ decodes FNC4: the bytes are the data in Latin-1.
    const RunResult zxing = RunProgram(
        TAVIMO_ZXING_PYTHON, {"-c",
                              "import sys, zxingcpp\nfrom PIL import Image\n"
                              "for r in zxingcpp.read_barcodes(Image.open(sys.argv[1])):\n"
                              "    print(r.format.name, r.symbology_identifier, r.bytes.hex())\n",
                              path});
    EXPECT_EQ(zxing.status, 0) << zxing.err;
    // The script prints one line per bar code found, so this fails both when nothing is found and
    // when the picture reads as more than one. "]C0" is the standard identifier for plain Code 128
    // data; a GS1 symbol, with FNC1 in front, would give "]C1".
    EXPECT_EQ(zxing.out, "Code128 ]C0 " + Latin1Hex(c.read) + "\n");
#else
    GTEST_SKIP() << "python3-zxing-cpp is not installed";
#endif
#ifdef TAVIMO_ZBARIMG
    // zbar knows no FNC4: it reads every extended character as the one 128
    // below it, and so checks the bars and the checksum.
    std::string below;
    for (char32_t ch : FromUtf8(c.read))
        below.push_back(char(ch & 0x7F));
    const RunResult zbar = RunProgram(TAVIMO_ZBARIMG, {"--raw", "-q", path});
    EXPECT_EQ(zbar.status, 0) << zbar.err;
    EXPECT_EQ(zbar.out, below + "\n");
#endif
}

// The row's name becomes both the test's name and part of the picture's file name, so it must be
// unique and free of characters that either can't hold.
INSTANTIATE_TEST_SUITE_P(Table, Latin1Shortest, ::testing::ValuesIn(kLatin1Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A pattern whose folder is missing is refused once, before any item.
TEST(ExportErrors, MissingPatternFolder) {
    const std::string folder = ScratchDir() + "/no-such-folder";
    // Three lines of input, yet the whole of standard error is compared below, so a message
    // repeated for each item would fail. The empty standard output shows that no item was encoded
    // before the refusal.
    const RunResult r = RunEncoder({"--export", folder + "/p-{n}.png"}, "a\nb\nc\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tavimo-encode: cannot save the pictures in \"" + folder +
                         "\": no such folder (create it first)\n");
    // Here the folder part of the pattern has to exist as something other than a folder. The test
    // doesn't create it itself but relies on a file of that name in the scratch folder.
    const RunResult file = RunEncoder({"--export", ScratchDir() + "/stdin/p-{n}.png", "x"});
    EXPECT_EQ(file.status, 2);
    EXPECT_NE(file.err.find("it is no folder"), std::string::npos) << file.err;
}

// --- The picture options -----------------------------------------------------

struct OptionsCase {
    // args and settings say the same thing twice, once for the program and once for the expected
    // picture. They are matched by hand, so a row that changes one must change the other.
    const char* name;
    std::vector<std::string> args; // before --export FILE
    // A row that fills this gets no data argument. Its data field then serves the expected picture
    // alone: "PART 42\r\n" is read from standard input while "PART 42" is drawn.
    std::string input;             // standard input when no data is given
    Settings settings;
    const char* data;
};

// GoogleTest finds this overload by the argument's namespace. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const OptionsCase& c, std::ostream* os) {
    *os << c.name;
}

class PictureOptions : public ::testing::TestWithParam<OptionsCase> {};

// The settings reach the program as text options and the expected picture as a Settings value. If
// any option is misread, ignored or given another default, the two files differ.
TEST_P(PictureOptions, SameAsTheDialog) {
    const OptionsCase& c = GetParam();
    const std::string path = ScratchDir() + "/options-" + c.name + ".png";
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--export", path});
    // An empty input marks a row that passes its data as an argument, so a row meant to test empty
    // standard input doesn't fit this table; the error table has one.
    if (c.input.empty())
        args.push_back(c.data);
    const RunResult r = RunEncoder(args, c.input);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectPicture(path, DialogInput(c.data, c.settings));
}

// Between them the rows use 300, 600, 900 and 1200 dpi, heights on both sides of the default and
// both letter cases. In each one, whatever args leaves out has its default value in the settings.
INSTANTIATE_TEST_SUITE_P(Settings, PictureOptions,
                         ::testing::Values(
                             // 600 dpi, height D, Width 22 and no human-readable text.
                             OptionsCase{"Defaults", {}, "", {}, "Bar Code"},
                             OptionsCase{"HeightAWidth10At1200",
                                         {"--height", "A", "--width", "10", "--resolution", "1200"},
                                         "",
                                         {Mode::SubsetB, false, 1200, 'a', 10},
                                         "Bar Code"},
                             OptionsCase{"Sscc18LineAtHeightA",
                                         {"--mode", "SSCC18", "--human-readable", "--height", "a",
                                          "--resolution", "900"},
                                         "",
                                         {Mode::SSCC18, true, 900, 'a', 22},
                                         "12345678901234567"},
                             OptionsCase{"HeightFLowerCase",
                                         {"--mode", "C", "--height", "f", "--resolution", "300"},
                                         "",
                                         {Mode::SubsetC, false, 300, 'f', 22},
                                         "123456"},
                             // The picture holds the font string without the checksum report.
                             OptionsCase{"ShowChecksum",
                                         {"--show-checksum", "--resolution", "300"},
                                         "",
                                         {Mode::SubsetB, false, 300, 'd', 22},
                                         "Bar Code"},
                             // One line of standard input, with a CR before its LF.
                             OptionsCase{"OneInputLine",
                                         {"--mode", "A", "--resolution", "300"},
                                         "PART 42\r\n",
                                         {Mode::SubsetA, false, 300, 'd', 22},
                                         "PART 42"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Usage errors and failures -------------------------------------------------

struct ErrorCase {
    // The name also makes the file name, so each case checks for a picture of its own.
    const char* name;
    std::vector<std::string> args; // "FILE" stands for a fresh picture path
    std::string input;
    // In these tables 2 goes with a command line or input that is refused before any work, and 1
    // with an item or a file that fails afterwards.
    int status;
    // Compared in full. A refused command line prints nothing, a failed item prints an empty line
    // in its place, and an item whose picture fails still prints its font string.
    const char* out;
    // Any part of the message will do here, so wording around it can change without breaking the
    // row.
    const char* errContains;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class ExportErrors : public ::testing::TestWithParam<ErrorCase> {};

// Checks the outcome from all sides: the exit status, the exact standard output, part of the
// message, and that a failed run leaves no picture behind.
TEST_P(ExportErrors, StatusAndMessageAndNoPicture) {
    const ErrorCase& c = GetParam();
    const std::string file = ScratchDir() + "/error-" + c.name + ".png";
    std::vector<std::string> args;
    // Only an argument that is exactly "FILE" is replaced. Rows that name their own path, such as
    // "bar.tif", pass it on as written, because the message has to quote it.
    for (const std::string& a : c.args)
        args.push_back(a == "FILE" ? file : a);
    const RunResult r = RunEncoder(args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(file));
}

// Nothing is encoded in these rows, so their expected output is empty. TwoInputLines and
// EmptyInput are refused for the number of items, which for standard input is known only once it
// has been read.
INSTANTIATE_TEST_SUITE_P(
    Usage, ExportErrors,
    ::testing::Values(
        ErrorCase{"UnknownExtension",
                  {"--export", "bar.tif", "x"},
                  "",
                  2,
                  "",
                  "unknown picture format of \"bar.tif\""},
        ErrorCase{"NoExtension", {"--export", "bar", "x"}, "", 2, "", "unknown picture format"},
        ErrorCase{"TwoArguments",
                  {"--export", "FILE", "x", "y"},
                  "",
                  2,
                  "",
                  "tavimo-encode: --export takes exactly one data item, not 2 arguments"},
        ErrorCase{"TwoInputLines",
                  {"--export", "FILE"},
                  "x\ny\n",
                  2,
                  "",
                  "tavimo-encode: --export takes exactly one data item, but standard input has "
                  "more than one line"},
        ErrorCase{"EmptyInput",
                  {"--export", "FILE"},
                  "",
                  2,
                  "",
                  "tavimo-encode: --export takes exactly one data item, but standard input is "
                  "empty"},
        ErrorCase{"HeightWithoutExport", {"--height", "A", "x"}, "", 2, "", "--height requires"},
        ErrorCase{"UnknownHeight",
                  {"--height", "G", "--export", "FILE", "x"},
                  "",
                  2,
                  "",
                  "unknown height \"G\""},
        ErrorCase{"UnknownResolution",
                  {"--resolution", "500", "--export", "FILE", "x"},
                  "",
                  2,
                  "",
                  "--resolution"},
        ErrorCase{"WidthZero",
                  {"--width", "0", "--export", "FILE", "x"},
                  "",
                  2,
                  "",
                  "the width \"0\" is no whole number of points from 1 to 9999"}),
    [](const auto& info) { return std::string(info.param.name); });

// These command lines are well formed, so the status is 1. In TooLarge both values are allowed
// ones, but 9999 points at 1200 dpi is already 9999 * 1200 / 72 = 166650 pixels, so the limit is
// met when the picture is made, after the font string has been printed.
INSTANTIATE_TEST_SUITE_P(
    Failures, ExportErrors,
    ::testing::Values(
        ErrorCase{"FailedItem",
                  {"--mode", "C", "--export", "FILE", "123"},
                  "",
                  1,
                  "\n",
                  "tavimo-encode: line 1: Error, you must encode an even number of digits"},
        ErrorCase{"TooLarge",
                  {"--width", "9999", "--resolution", "1200", "--export", "FILE", "x"},
                  "",
                  1,
                  "|xy~\n",
                  "tavimo-encode: The bar code font would be 213312 pixels high"}),
    [](const auto& info) { return std::string(info.param.name); });

// A single file in a missing folder fails with status 1 after its item has been encoded, unlike a
// pattern with a missing folder, which is refused with status 2 before any item.
TEST(ExportErrors, UnwritableFile) {
    const std::string path = ScratchDir() + "/no-such-folder/bar.png";
    const RunResult r = RunEncoder({"--export", path, "x"});
    EXPECT_EQ(r.status, 1);
    // The font string by hand: '|' starts subset B and counts 104, and 'x' has the value 120 - 32
    // = 88 at position 1. The sum is 192, the remainder by 103 is 89, and 89 + 32 = 121 is 'y'.
    // '~' ends it.
    EXPECT_EQ(r.out, "|xy~\n");
    // The last part is the system's own text for a missing path, so this comparison expects
    // English messages.
    EXPECT_EQ(r.err,
              "tavimo-encode: Cannot create file \"" + path + "\". No such file or directory\n");
}

// The text is black and white (a 1-bit PNG) unless --grey-text asks for the
// antialiased greys (2-bit); either way the dialog's pixels for the choice.
TEST(PictureOptions, GreyTextOnlyWhenAsked) {
    // Both values run with the same data and differ only in the switch, so a difference between
    // the two files comes from it alone.
    for (bool grey : {false, true}) {
        const std::string path =
            ScratchDir() + "/grey-text-" + (grey ? "yes" : "no") + ".png";
        std::vector<std::string> args = {"--mode", "SSCC18", "--human-readable"};
        if (grey)
            args.push_back("--grey-text");
        // The path and the data follow the optional switch in both runs, which keeps the rest of
        // the command line identical.
        args.insert(args.end(), {"--export", path, "12345678901234567"});
        const RunResult r = RunEncoder(args);
        ASSERT_EQ(r.status, 0) << r.err;
        ExportInput input = DialogInput("12345678901234567", {Mode::SSCC18, true, 600, 'd', 22});
        // Settings has no field for this choice, so it is set on the finished input before the
        // expected picture is drawn.
        input.greyText = grey;
        ExpectPicture(path, input);
        const std::string bytes = ReadFile(path);
        // Guards the index below: reading byte 24 needs at least 25 bytes.
        ASSERT_GT(bytes.size(), 24u);
        // A PNG opens with an 8-byte signature, then a 4-byte length and a 4-byte type for its
        // first chunk, then 4 bytes each of width and height. That makes 24, so the byte at offset
        // 24 is the bit depth. The picture comparison can't show this by itself, as it would pass
        // if both files had the same wrong depth.
        EXPECT_EQ(int(bytes[24]), grey ? 2 : 1) << "bit depth";
    }
}

TEST(ExportHelp, ListsTheOptions) {
    const RunResult help = RunEncoder({"--help"});
    EXPECT_EQ(help.status, 0);
    // Looks for fragments, so the help may be laid out or worded differently as long as these
    // options and examples stay in it.
    for (const char* text :
         {"--export FILE|PATTERN", "--resolution DPI", "--height A..F", "--width POINTS",
          "--human-readable", "--grey-text", "Pictures (--export FILE, --export PATTERN):",
          "--export case.png",
          "{n:W}", "labels/sscc-{n:4}.png"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

// --- Batches: one picture per item ---------------------------------------------

struct BatchCase {
    // One run of the program with many items. The row lists the whole contents of the folder
    // afterwards, so a picture too many fails as well as one too few.
    const char* name;
    std::string pattern; // in a fresh folder
    // When input is empty this must hold data items and nothing else, because its size is then
    // taken as the number of output lines expected.
    std::vector<std::string> args;
    std::string input;
    int status;
    // In sorted order, since the listing is sorted before it is compared. Sorting is by character,
    // so "label-10" would come before "label-2"; a longer row needs padded numbers or this order.
    std::vector<std::string> pictures; // the files the folder holds afterwards
    // Matched to pictures by index, so a failed item is left out here too: the row with an empty
    // second line lists "x" and "z" beside code01 and code03.
    std::vector<std::string> data;     // the data of each picture, in order
    // All of standard error, not a fragment, so the empty string means that nothing may be
    // reported.
    const char* err;
};

void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchPictures : public ::testing::TestWithParam<BatchCase> {};

// Checks a batch from both ends: the text output keeps step with the input lines, and the folder
// holds a picture for each item that succeeded and nothing else.
TEST_P(BatchPictures, OnePicturePerItem) {
    const BatchCase& c = GetParam();
    const std::string folder = ScratchDir() + "/batch-" + c.name;
    // The folder must exist first, as the program refuses a pattern whose folder is missing
    // instead of creating it.
    std::filesystem::create_directories(folder);
    std::vector<std::string> args = c.args;
    // The options are added to a copy, after any data arguments, so c.args keeps its size for the
    // line count below.
    args.insert(args.end(), {"--resolution", "300", "--export", folder + "/" + c.pattern});
    const RunResult r = RunEncoder(args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);

    // One output line per input line, failed items included.
    std::size_t lines = 0;
    for (char ch : r.out)
        lines += ch == '\n';
    // With "x\n\nz\n" three lines are expected though just two pictures are made: the failed item
    // leaves an empty line, so line n of the output still belongs to line n of the input.
    EXPECT_EQ(lines, c.input.empty()
                         ? c.args.size()
                         : std::size_t(std::count(c.input.begin(), c.input.end(), '\n')));

    std::vector<std::string> names;
    // Listed before any picture is compared, since the comparison writes files of its own into
    // this folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The order in which a folder is listed is unspecified, so without sorting the comparison
    // would depend on the file system.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.pictures);
    Settings s;
    s.dpi = 300;
    // Bounded by both lists, so a row whose lists differ in length doesn't read past the shorter
    // one. The names checked are the expected ones; a file that is missing is reported by the
    // helper.
    for (std::size_t i = 0; i < c.pictures.size() && i < c.data.size(); ++i)
        ExpectPicture(folder + "/" + c.pictures[i], DialogInput(c.data[i], s));
}

INSTANTIATE_TEST_SUITE_P(
    Names, BatchPictures,
    ::testing::Values(
        BatchCase{"Numbered",
                  "label-{n}.png",
                  {},
                  "one\ntwo\nthree\n",
                  0,
                  {"label-1.png", "label-2.png", "label-3.png"},
                  {"one", "two", "three"},
                  ""},
        BatchCase{
            "ZeroPadded", "{n:4}.gif", {}, "a\nb\n", 0, {"0001.gif", "0002.gif"}, {"a", "b"}, ""},
        // Line numbers stay aligned with the input: the failed (empty) line 2
        // makes no picture and is reported as usual.
        BatchCase{"FailedItem",
                  "code{n:2}.png",
                  {},
                  "x\n\nz\n",
                  1,
                  {"code01.png", "code03.png"},
                  {"x", "z"},
                  "tavimo-encode: line 2: Error, no data to bar code\n"},
        // Data arguments are numbered as lines are.
        BatchCase{"Arguments",
                  "arg-{n}.bmp",
                  {"p", "q"},
                  "",
                  0,
                  {"arg-1.bmp", "arg-2.bmp"},
                  {"p", "q"},
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A batch picture that cannot be written names its line; the others are made.
TEST(BatchPictures, UnwritablePictureNamesItsLine) {
    const std::string folder = ScratchDir() + "/batch-blocked";
    // Creates the batch's folder along the way. Because a folder already holds the name, the
    // second picture can't be put in place, while its data is perfectly encodable.
    std::filesystem::create_directories(folder + "/p-2.png"); // a folder where a picture goes
    const RunResult r =
        RunEncoder({"--resolution", "300", "--export", folder + "/p-{n}.png"}, "a\nb\nc\n");
    // One picture that fails is enough for status 1, though the others succeed.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tavimo-encode: line 2: Cannot create file \"" + folder +
                         "/p-2.png\". Is a directory\n");
    EXPECT_TRUE(Exists(folder + "/p-1.png"));
    // The item after the failed one is the telling check: it shows that the batch went on instead
    // of stopping at the error.
    EXPECT_TRUE(Exists(folder + "/p-3.png"));
}

// A batch's pictures are put in place a group at a time: more than two groups
// all end under their names, each the picture of its line, and no temporary
// file is left.
TEST(BatchPictures, EveryGroupInPlace) {
    const std::string folder = ScratchDir() + "/batch-groups";
    std::filesystem::create_directories(folder);
    // Two full groups and a third of 3 files. That covers going from one group to the next and
    // also the last, partly filled group, which has to be put in place when the input ends.
    const std::size_t count = 2 * tavimo::cli::PictureSink::kGroupFiles + 3;
    std::string input;
    for (std::size_t n = 1; n <= count; ++n)
        input += "item " + std::to_string(n) + "\n";
    const RunResult r =
        RunEncoder({"--resolution", "300", "--export", folder + "/g-{n:3}.png"}, input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::size_t pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 looks for the prefix at the start of the name and nowhere else.
        EXPECT_EQ(name.rfind("g-", 0), 0u) << name; // no temporary file left
        ++pictures;
    }
    // Together with the prefix check this shows that each item has its file: a name used twice
    // would leave fewer files than lines.
    EXPECT_EQ(pictures, count);
    Settings s;
    s.dpi = 300;
    // The lines on each side of the first group boundary, and the first and last of all. If
    // pictures were mixed up between groups, or a last group were given the wrong names, one of
    // these would hold another line's data.
    for (std::size_t n : {std::size_t(1), tavimo::cli::PictureSink::kGroupFiles,
                          tavimo::cli::PictureSink::kGroupFiles + 1, count}) {
        char name[16];
        std::snprintf(name, sizeof name, "/g-%03zu.png", n);
        ExpectPicture(folder + name, DialogInput("item " + std::to_string(n), s));
    }
}

// The placeholder may not stand in the folder, so no name leaves the
// pattern's folder; malformed placeholders are refused.
TEST(BatchPictures, PatternsThatAreRefused) {
    // The first two rows put the number in a folder name, where it could lead out of the pattern's
    // folder. The rest have a bad width, a bad name or a second placeholder. Widths 2, 3 and 4 are
    // accepted in the tests above, while 0 and 12 are refused.
    const struct {
        const char* pattern;
        const char* message;
    } rows[] = {
        {"{n}/../../x.png", "stands in its folder; it may stand in the file name only"},
        {"out-{n}/x.png", "stands in its folder"},
        {"x-{n:0}.png", "has a placeholder other than {n} or {n:W}"},
        {"x-{n:12}.png", "has a placeholder other than {n} or {n:W}"},
        {"x-{name}.png", "has a placeholder other than {n} or {n:W}"},
        {"x-{n}-{n}.png", "has more than one placeholder"},
    };
    for (const auto& row : rows) {
        // The folder "refused" is never created, so these messages must appear even though the
        // folder is missing as well.
        const std::string pattern = ScratchDir() + "/refused/" + row.pattern;
        const RunResult r = RunEncoder({"--export", pattern}, "a\nb\n");
        EXPECT_EQ(r.status, 2) << row.pattern;
        EXPECT_EQ(r.out, "") << row.pattern;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    }
    // A refused pattern must leave nothing behind, not even the folder it names.
    EXPECT_FALSE(Exists(ScratchDir() + "/refused"));
}

// --- No display needed ---------------------------------------------------------

TEST(NoDisplay, PicturesWhateverDisplayHolds) {
    const char* saved = std::getenv("DISPLAY");
    // Copied because changing the environment may invalidate the pointer from getenv. Afterwards
    // saved only tells whether the variable was set, which an empty copy could not.
    const std::string savedDisplay = saved ? saved : "";
    const struct {
        const char* name;
        const char* display; // nullptr: unset
    } rows[] = {{"unset", nullptr}, {"empty", ""}, {"unusable", ":99"}};
    // Unset and empty are separate rows because a program can tell them apart. The checks inside
    // the loop are EXPECTs, so a failing row doesn't return before DISPLAY is put back at the end.
    for (const auto& row : rows) {
        if (row.display)
            ::setenv("DISPLAY", row.display, 1);
        else
            ::unsetenv("DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        const std::string path = ScratchDir() + "/display-" + row.name + ".png";
        const RunResult r = RunEncoder({"--resolution", "300", "--export", path, "x"});
        EXPECT_EQ(r.status, 0) << row.name << ": " << r.err;
        EXPECT_EQ(r.err, "") << row.name;
        Settings s;
        s.dpi = 300;
        ExpectPicture(path, DialogInput("x", s));
    }
    // Restores the difference between unset and empty as well, so later tests see the variable as
    // it was.
    if (saved)
        ::setenv("DISPLAY", savedDisplay.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

// The human-readable line is laid out in the program's own face from its
// table: a picture or an SVG or EPS file with the line loads no fontconfig
// (its configuration costs a process about 10 ms) and no HarfBuzz; a picture
// rasterises its glyphs with FreeType, a vector file outlines them from the
// table and loads no font library at all (sized by its module, or by the
// picture's layout, whose line height the table holds for every em a
// picture can have). libpng (and zlib with it) is loaded by a PNG alone, and
// the maths library only by the libraries that need it. The loader's trace
// names what is loaded.
TEST(PictureLibraries, LineWithoutFontLibraries) {
    // Each row pairs a kind of file with the libraries its export may load. Both forms of SVG and
    // EPS are here, sized by module and sized by the picture's layout, because the second needs
    // the line height too.
    const struct {
        const char* extension;
        std::vector<std::string> sizes;
        bool freeType;
        bool png; // libpng, zlib and the maths library they need
    } rows[] = {
        {"png", {}, true, true},
        {"svg", {"--module", "0.33mm", "--bar-height", "15mm"}, false, false},
        {"eps", {"--module", "0.33mm", "--bar-height", "15mm"}, false, false},
        {"svg", {}, false, false},
        {"eps", {"--resolution", "300", "--width", "500"}, false, false}, // a large line
    };
    for (const auto& row : rows) {
        const std::string path = ScratchDir() + "/libraries." + row.extension;
        // The human-readable line is switched on in all rows, since without text there would be
        // nothing to show about fonts.
        std::vector<std::string> args{"--mode", "SSCC18", "--human-readable"};
        args.insert(args.end(), row.sizes.begin(), row.sizes.end());
        args.insert(args.end(), {"--export", path, "01234567890123456"});
        ::setenv("LD_DEBUG", "libs", 1);
        // LD_DEBUG makes the dynamic loader write its trace to standard error, so r.err isn't
        // expected to be empty here. The variable is set for this one run; left in place, it would
        // fill the standard error that other tests compare.
        const RunResult r = RunEncoder(args);
        ::unsetenv("LD_DEBUG");
        EXPECT_EQ(r.status, 0) << row.extension << ": " << r.err;
        EXPECT_EQ(r.err.find("libharfbuzz"), std::string::npos) << row.extension;
        EXPECT_EQ(r.err.find("libfontconfig"), std::string::npos) << row.extension;
        // Compares two truth values, so it fails both when a library is loaded that shouldn't be
        // and when an expected one is absent. The rows that expect it show that the trace is
        // really being captured.
        EXPECT_EQ(r.err.find("libfreetype") != std::string::npos, row.freeType) << row.extension;
        EXPECT_EQ(r.err.find("libpng") != std::string::npos, row.png) << row.extension;
        // The dot keeps other libraries whose names begin with "libz" from matching.
        EXPECT_EQ(r.err.find("libz.") != std::string::npos, row.png) << row.extension;
        EXPECT_EQ(r.err.find("libm.so") != std::string::npos, row.png) << row.extension;
    }
}

// --- Messages that echo input ----------------------------------------------------

TEST(VisibleControls, MessagesShowControlCharacters) {
    // The cases cover escape and bell, which are single bytes, and U+009B, a control character
    // that takes two bytes in UTF-8. Its literal is split before "31m" because \x takes as many
    // hexadecimal digits as follow and would absorb the 3 and the 1.
    const struct {
        std::vector<std::string> args;
        std::string input;
        const char* err;
    } rows[] = {
        {{"--mode", "B"},
         "ab\x1b[2J\n",
         "tavimo-encode: line 1: Error: input character \"U+001B\" not legal in bar code 128 "
         "subset B\n"},
        {{"--mode", "A\x1b]0;x\x07"}, "", "unknown mode \"AU+001B]0;xU+0007\""},
        {{"--export", "a\x1b.tif", "x"}, "", "unknown picture format of \"aU+001B.tif\""},
        {{"--mode", "B"},
         "\xc2\x9b"
         "31m\n",
         "U+009B"},
    };
    for (const auto& row : rows) {
        const RunResult r = RunEncoder(row.args, row.input);
        // The readable form must be there, and the checks below make sure that the raw character
        // isn't there as well; either check alone would let a half-converted message pass.
        EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\x07'), std::string::npos) << r.err;
        // Searches for the two bytes together, because either one alone can be part of another
        // character.
        EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos) << r.err;
    }
}

// --- Vector files --------------------------------------------------------------

namespace vector {

// Looks at the folder's own entries and not into subfolders. The iterator throws if the folder is
// missing, so callers create it first.
bool HasTemporaryFiles(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".tavimo-"))
            return true;
    return false;
}

// The sizes are given twice, as text in args and in points here, so each row also checks the
// conversion of its unit.
struct VectorCase {
    const char* name;
    std::vector<std::string> args; // before --export
    // Without the dot. It ends the file name and, with a dot put in front, picks the format of the
    // expected bytes.
    const char* suffix;
    Settings settings;
    // Above 0 this selects the layout by measured sizes, and the two fields below go with it. At 0
    // they are ignored and the layout comes from the dpi, height and width in settings.
    double modulePt = 0; // 0: the picture's layout of settings
    double barHeightPt = 0;
    double reductionPt = 0;
};

void PrintTo(const VectorCase& c, std::ostream* os) {
    *os << c.name;
}

class VectorFiles : public ::testing::TestWithParam<VectorCase> {};

// The file is the vector writer's file of the same layout, the same in two
// runs, and no temporary file stays beside it.
TEST_P(VectorFiles, SameAsTheWriterInEveryRun) {
    const VectorCase& c = GetParam();
    // A folder for each case, so the search for temporary files isn't disturbed by other tests.
    const std::string folder = ScratchDir() + "/vector-" + c.name;
    std::filesystem::create_directories(folder);
    std::string previous;
    // The two runs write to different names, so bytes that depend on the file name, the time or
    // the process would show up as a difference.
    for (int run = 0; run < 2; ++run) {
        const std::string path = folder + "/" + std::to_string(run) + "." + c.suffix;
        std::vector<std::string> args = c.args;
        // "--" ends the options, so what follows is taken as data.
        args.insert(args.end(), {"--export", path, "--", "Bar Code"});
        const RunResult r = RunEncoder(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, FontStringLine("Bar Code", c.settings.mode));
        const std::string bytes = ReadFile(path);
        if (run == 1) {
            EXPECT_TRUE(bytes == previous) << "two runs differ";
        }
        // After the loop this holds the second run's bytes, which are then compared with the
        // writer's own.
        previous = bytes;
    }
    const ExportInput input = DialogInput("Bar Code", c.settings);
    // The two overloads match the two ways to size a vector file. The measured one still takes the
    // input for the bars and the text.
    const VectorLayout layout = c.modulePt > 0
                                    ? vectorLayout(input, c.modulePt, c.barHeightPt, c.reductionPt)
                                    : vectorLayout(layoutExport(input));
    EXPECT_TRUE(previous ==
                vectorFileBytes(layout, *formatOfFileName(std::string(".") + c.suffix)));
    EXPECT_FALSE(HasTemporaryFiles(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Export, VectorFiles,
    ::testing::Values(VectorCase{"PdfInMillimetres",
                                 {"--human-readable", "--module", "0.33mm", "--bar-height", "15mm"},
                                 "pdf",
                                 {Mode::SubsetB, true, 600, 'd', 22},
                                 0.33 * kPointsPerMm,
                                 15 * kPointsPerMm},
                      VectorCase{"SvgInMilWithReduction",
                                 {"--module", "13mil", "--bar-reduction", "1 mil"},
                                 "svg",
                                 {Mode::SubsetB, false, 600, 'd', 22},
                                 13 * kPointsPerMil,
                                 0,
                                 1 * kPointsPerMil},
                      VectorCase{"EpsOfTheWindowsChoices",
                                 {"--resolution", "300", "--height", "A", "--width", "30"},
                                 "eps",
                                 {Mode::SubsetB, false, 300, 'a', 30}},
                      VectorCase{"PdfOfTheWindowsChoicesHr",
                                 {"--human-readable"},
                                 "pdf",
                                 {Mode::SubsetB, true, 600, 'd', 22}}),
    [](const auto& info) { return std::string(info.param.name); });

// Errors of the vector options. Each row has a folder of its own, which lets the test check for
// stray temporary files as well as for the file itself.
struct VectorErrorCase {
    const char* name;
    std::vector<std::string> args; // "FILE" stands for the file's path
    // Also chooses the case: with "png" the same --module option is refused that "pdf" accepts.
    const char* suffix;
    int status;
    const char* errContains;
};

void PrintTo(const VectorErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class VectorErrors : public ::testing::TestWithParam<VectorErrorCase> {};

TEST_P(VectorErrors, StatusAndMessageAndNoFile) {
    const VectorErrorCase& c = GetParam();
    const std::string folder = ScratchDir() + "/vector-error-" + c.name;
    // Created beforehand so that a missing folder can't be the reason for the failure.
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/bar." + c.suffix;
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(a == "FILE" ? file : a);
    const RunResult r = RunEncoder(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(file));
    // Matters most in the rows with status 1, where the command line was accepted and the export
    // had begun.
    EXPECT_FALSE(HasTemporaryFiles(folder));
}

// 10 mil is 0.254 mm, so a reduction equal to the module is refused: it must be strictly less. In
// the page rows "x" makes 46 modules, three characters of 11 and a stop of 13. At 100 mm each that
// is 4600 mm of bars, below the limit of 5080 mm, so the margins beside them count towards the
// page.
INSTANTIATE_TEST_SUITE_P(
    Export, VectorErrors,
    ::testing::Values(
        VectorErrorCase{"ModuleForAPicture",
                        {"--module", "0.33mm", "--export", "FILE", "x"},
                        "png",
                        2,
                        "--module, --bar-height and --bar-reduction size PDF, SVG and EPS files"},
        VectorErrorCase{"ModuleInAnUnknownUnit",
                        {"--module", "0.03yd", "--export", "FILE", "x"},
                        "pdf",
                        2,
                        "the module \"0.03yd\" is no length (a number with mm, cm, in, pt or mil; "
                        "a bare number is mm)"},
        VectorErrorCase{"ModuleZero",
                        {"--module", "0mm", "--export", "FILE", "x"},
                        "pdf",
                        2,
                        "the module \"0mm\" is no length"},
        VectorErrorCase{"BarHeightWithoutModule",
                        {"--bar-height", "15mm", "--export", "FILE", "x"},
                        "svg",
                        2,
                        "--bar-height requires --module"},
        VectorErrorCase{"ReductionOfAWholeModule",
                        {"--module", "10mil", "--bar-reduction", "10mil", "--export", "FILE", "x"},
                        "eps",
                        1,
                        "tavimo-encode: The bar width reduction 0.254 mm is not less than the "
                        "module 0.254 mm."},
        VectorErrorCase{"PageTooLarge",
                        {"--module", "100mm", "--bar-height", "50mm", "--export", "FILE", "x"},
                        "pdf",
                        1,
                        "larger than the 5080 mm a PDF reader takes"},
        VectorErrorCase{"SvgPageTooLarge",
                        {"--module", "100mm", "--bar-height", "50mm", "--export", "FILE", "x"},
                        "svg",
                        1,
                        "larger than the 5080 mm this program writes in an SVG file"},
        VectorErrorCase{"EpsPageTooLarge",
                        {"--module", "100mm", "--bar-height", "50mm", "--export", "FILE", "x"},
                        "eps",
                        1,
                        "larger than the 5080 mm this program writes in an EPS file"},
        VectorErrorCase{"FailedItem",
                        {"--mode", "C", "--export", "FILE", "123"},
                        "svg",
                        1,
                        "tavimo-encode: line 1: Error, you must encode an even number of digits"}),
    [](const auto& info) { return std::string(info.param.name); });

// A batch: one file per item, none for a failed item or one that cannot be
// written (a folder stands where it goes), and no temporary file left.
TEST(VectorFiles, BatchOneFilePerItem) {
    const std::string folder = ScratchDir() + "/vector-batch";
    // Makes the batch's folder and blocks the fourth file in one step.
    std::filesystem::create_directories(folder + "/v-4.pdf");
    const RunResult r =
        RunEncoder({"--mode", "C", "--module", "0.4mm", "--export", folder + "/v-{n}.pdf"},
                   "12\n123\n34\n56\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tavimo-encode: line 2: Error, you must encode an even number"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("tavimo-encode: line 4: Cannot create file \"" + folder +
                         "/v-4.pdf\". Is a directory"),
              std::string::npos)
        << r.err;
    // Nothing is asserted about v-4.pdf itself, because the folder standing there would count as
    // existing.
    EXPECT_TRUE(Exists(folder + "/v-1.pdf"));
    EXPECT_FALSE(Exists(folder + "/v-2.pdf"));
    EXPECT_TRUE(Exists(folder + "/v-3.pdf"));
    EXPECT_FALSE(HasTemporaryFiles(folder));
#ifdef TAVIMO_ZBARIMG
    // zbarimg is given a raster image, so the PDF is drawn first. At 300 dpi a 0.4 mm module is
    // about 4.7 pixels wide, enough to read. -singlefile leaves out the page number, so with -gray
    // the result is v-3.pgm.
    const RunResult pdf = RunProgram("/usr/bin/pdftoppm", {"-r", "300", "-gray", "-singlefile",
                                                           folder + "/v-3.pdf", folder + "/v-3"});
    ASSERT_EQ(pdf.status, 0);
    const RunResult read = RunProgram(TAVIMO_ZBARIMG, {"--raw", "-q", folder + "/v-3.pgm"});
    EXPECT_EQ(read.out, "34\n");
#endif
}

} // namespace vector

} // namespace
