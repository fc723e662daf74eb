// tavimo-encode --export: the pictures it writes decode to the data, have the
// size and the pixels of the export dialog's rendering of the same bar code,
// and every usage error and failure gives its exit status and message.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <tavimo/encoder.h>

#include "barcodefaces.h"
#include "exportrender.h"
#include "runencoder.h"

using namespace tavimo;
using namespace tavimo_test;

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The picture settings as the export dialog takes them.
struct Settings {
    Mode mode = Mode::SubsetB;
    bool humanReadable = false;
    ExportResolution resolution = ExportResolution::R600;
    char height = 'd';
    int width = 22;
};

// What the export dialog draws for data made with settings in the window.
ExportInput DialogInput(const std::string& data, const Settings& s) {
    Options options;
    options.mode = s.mode;
    const Encoding e = Encode(FromUtf8(data), options);
    EXPECT_TRUE(e.ok) << e.error;
    ExportInput in;
    in.fontString = QString::fromUcs4(e.fontString.data(), qsizetype(e.fontString.size()));
    in.faceName = QString::fromStdString(BarCodeFontName(s.mode, s.humanReadable, s.height));
    in.widthPoints = s.width;
    in.resolution = s.resolution;
    in.heightA = s.height == 'a';
    in.humanReadable =
        s.humanReadable && (s.mode == Mode::SCC14 || s.mode == Mode::SSCC18 || s.mode == Mode::GS1);
    in.humanReadableText =
        QString::fromUcs4(e.humanReadableText.data(), qsizetype(e.humanReadableText.size()));
    return in;
}

std::string FontStringLine(const std::string& data, Mode mode) {
    Options options;
    options.mode = mode;
    return ToUtf8(Encode(FromUtf8(data), options).fontString) + "\n";
}

// Reads the picture back and compares it with the dialog's rendering: the
// size always, the pixels for the lossless formats.
void ExpectPicture(const std::string& path, const ExportInput& input, bool lossless) {
    const QImage written(QString::fromStdString(path));
    ASSERT_FALSE(written.isNull()) << path;
    EXPECT_EQ(written.size(), layoutExport(input).size);
    if (lossless) {
        EXPECT_TRUE(written.convertToFormat(QImage::Format_RGB32) ==
                    renderExport(input).convertToFormat(QImage::Format_RGB32))
            << "pixels differ from the export dialog's picture";
    }
}

// --- Every format and mode, decoded ------------------------------------------

struct FormatCase {
    const char* extension;
    bool lossless;
};

struct ModeCase {
    const char* name;
    Mode mode;
    bool humanReadable; // A/B/C: the hr face; SCC14/SSCC18/GS1: the line under the bars
    const char* data;
    const char* decoded; // what zbarimg --raw reads; GS1 data without its FNC1
};

const FormatCase kFormats[] = {{"bmp", true}, {"gif", true}, {"jpg", false}, {"png", true}};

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

TEST_P(EveryFormatAndMode, DecodesToTheData) {
    const auto& [format, m] = GetParam();
    const std::string path = ScratchDir() + "/" + m.name + "." + format.extension;
    std::vector<std::string> args{"--mode", m.name, "--resolution", "300", "--export", path};
    if (m.humanReadable)
        args.push_back("--human-readable");
    args.push_back(m.data);

    const RunResult r = RunEncoder(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, FontStringLine(m.data, m.mode));

    Settings s;
    s.mode = m.mode;
    s.humanReadable = m.humanReadable;
    s.resolution = ExportResolution::R300;
    ExpectPicture(path, DialogInput(m.data, s), format.lossless);

#ifdef TAVIMO_ZBARIMG
    const RunResult zbar = RunProgram(TAVIMO_ZBARIMG, {"--raw", "-q", path});
    EXPECT_EQ(zbar.status, 0) << zbar.err;
    EXPECT_EQ(zbar.out, std::string(m.decoded) + "\n");
#endif
}

INSTANTIATE_TEST_SUITE_P(Pictures, EveryFormatAndMode,
                         ::testing::Combine(::testing::ValuesIn(kFormats),
                                            ::testing::ValuesIn(kModes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).extension) + "_" +
                                    std::get<1>(info.param).name;
                         });

// --- The picture options -----------------------------------------------------

struct OptionsCase {
    const char* name;
    std::vector<std::string> args; // before --export FILE
    std::string input;             // standard input when no data is given
    Settings settings;
    const char* data;
};

void PrintTo(const OptionsCase& c, std::ostream* os) {
    *os << c.name;
}

class PictureOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(PictureOptions, SameAsTheDialog) {
    const OptionsCase& c = GetParam();
    const std::string path = ScratchDir() + "/options-" + c.name + ".png";
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--export", path});
    if (c.input.empty())
        args.push_back(c.data);
    const RunResult r = RunEncoder(args, c.input);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectPicture(path, DialogInput(c.data, c.settings), true);
}

INSTANTIATE_TEST_SUITE_P(Settings, PictureOptions,
                         ::testing::Values(
                             // 600 dpi, height D, Width 22 and no human-readable text.
                             OptionsCase{"Defaults", {}, "", {}, "Bar Code"},
                             OptionsCase{"HeightAWidth10At1200",
                                         {"--height", "A", "--width", "10", "--resolution", "1200"},
                                         "",
                                         {Mode::SubsetB, false, ExportResolution::R1200, 'a', 10},
                                         "Bar Code"},
                             OptionsCase{"Sscc18LineAtHeightA",
                                         {"--mode", "SSCC18", "--human-readable", "--height", "a",
                                          "--resolution", "900"},
                                         "",
                                         {Mode::SSCC18, true, ExportResolution::R900, 'a', 22},
                                         "12345678901234567"},
                             OptionsCase{"HeightFLowerCase",
                                         {"--mode", "C", "--height", "f", "--resolution", "300"},
                                         "",
                                         {Mode::SubsetC, false, ExportResolution::R300, 'f', 22},
                                         "123456"},
                             // The picture holds the font string without the checksum report.
                             OptionsCase{"ShowChecksum",
                                         {"--show-checksum", "--resolution", "300"},
                                         "",
                                         {Mode::SubsetB, false, ExportResolution::R300, 'd', 22},
                                         "Bar Code"},
                             // One line of standard input, with a CR before its LF.
                             OptionsCase{"OneInputLine",
                                         {"--mode", "A", "--resolution", "300"},
                                         "PART 42\r\n",
                                         {Mode::SubsetA, false, ExportResolution::R300, 'd', 22},
                                         "PART 42"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Usage errors and failures -------------------------------------------------

struct ErrorCase {
    const char* name;
    std::vector<std::string> args; // "FILE" stands for a fresh picture path
    std::string input;
    int status;
    const char* out;
    const char* errContains;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class ExportErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ExportErrors, StatusAndMessageAndNoPicture) {
    const ErrorCase& c = GetParam();
    const std::string file = ScratchDir() + "/error-" + c.name + ".png";
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(a == "FILE" ? file : a);
    const RunResult r = RunEncoder(args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(file));
}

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

TEST(ExportErrors, UnwritableFile) {
    const std::string path = ScratchDir() + "/no-such-folder/bar.png";
    const RunResult r = RunEncoder({"--export", path, "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "|xy~\n");
    EXPECT_EQ(r.err,
              "tavimo-encode: Cannot create file \"" + path + "\". No such file or directory\n");
}

TEST(ExportHelp, ListsTheOptions) {
    const RunResult help = RunEncoder({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* text : {"--export FILE", "--resolution DPI", "--height A..F", "--width POINTS",
                             "--human-readable", "Pictures (--export FILE):", "--export case.png"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (registerBarCodeFaces() == 0) {
        std::fprintf(stderr, "the bar code faces cannot be registered\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
