// Every picture the export can make scans: a matrix of resolutions, heights,
// Widths, modes, human-readable options and formats drawn by the real
// renderer, written by the real writers and decoded by zbarimg (many files a
// call). In pictures with the human-readable line every bar ends on the same
// row.
#include <tavimo/picture/exportchoices.h>
#include <tavimo/picture/exportrender.h>
#include <tavimo/picture/imagewriters.h>

#include <tavimo/encoder.h>

#include <gtest/gtest.h>

#include "zbarxml.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tavimo;

namespace {

struct Code {
    const char* name;
    Mode mode;
    const char* data;
    const char* decoded; // what zbarimg --raw reads: GS1 data without its FNC1
};

const Code kCodes[] = {
    {"A", Mode::SubsetA, "BAR CODE 128", "BAR CODE 128"},
    {"B", Mode::SubsetB, "Bar Code 128", "Bar Code 128"},
    {"C", Mode::SubsetC, "12345678", "12345678"},
    {"AUTO", Mode::AutoSense, "Item 12345678", "Item 12345678"},
    {"SCC14", Mode::SCC14, "1234567890123", "0112345678901231"},
    {"SSCC18", Mode::SSCC18, "12345678901234567", "00123456789012345675"},
};

struct Case {
    const Code* code;
    int dpi;
    char height;
    int width;
    bool humanReadable;
    const ImageFormatSuffix* format;
    std::string file;
};

std::vector<Case> matrix() {
    std::vector<Case> cases;
    const auto add = [&cases](int code, int dpi, char height, int width, bool hr, int format) {
        cases.push_back({&kCodes[code], dpi, height, width, hr, &kImageFormats[std::size_t(format)],
                         std::string()});
    };
    int i = 0;
    // The smallest and largest Widths of the list at every resolution and
    // height, going round the modes, the options and the formats.
    for (const ExportResolutionChoice& r : kExportResolutions)
        for (char height = 'a'; height <= 'f'; ++height)
            for (int width : {18, 48}) {
                // The largest pictures (up to 6000 x 3000 pixels) as PNG: a
                // BMP of them is 50 MB to write and to read back.
                const bool large = width == 48 && r.dpi >= 900;
                add(i % 6, r.dpi, height, width, (i / 2) % 2 == 1, large ? 3 : i % 4);
                ++i;
            }
    // Widths between, at 300 dpi where the modules are fewest pixels, for
    // every mode with and without the human-readable option.
    for (int width : {19, 20, 21, 24, 30, 36})
        for (char height : {'a', 'd'})
            for (int code = 0; code < 6; ++code)
                for (bool hr : {false, true}) {
                    add(code, 300, height, width, hr, i % 4);
                    ++i;
                }
    // Every mode, option and format at the defaults.
    for (int code = 0; code < 6; ++code)
        for (bool hr : {false, true})
            for (int format = 0; format < 4; ++format)
                add(code, 600, 'd', 22, hr, format);
    return cases;
}

std::string describe(const Case& c) {
    return std::string(c.code->name) + (c.humanReadable ? " hr" : "") + " " +
           std::to_string(c.dpi) + " dpi height " + c.height + " Width " + std::to_string(c.width) +
           " " + std::string(c.format->suffix);
}

// Whether every bar column is black from the top of the bars down to the same
// row.
bool barsEndTogether(const Picture& p, const ExportLayout& l) {
    std::set<int> ends;
    for (int x = l.barCodeAt.x; x < l.barCodeAt.x + l.W; ++x) {
        if (p.at(x, l.barCodeAt.y) != 0)
            continue;
        int y = l.barCodeAt.y;
        while (y < p.height && p.at(x, y) == 0)
            ++y;
        ends.insert(y);
    }
    return ends.size() == 1;
}

// zbarimg's XML for a list of files: the data read from each, by file name.
std::map<std::string, std::string> decode(const std::vector<std::string>& files) {
    std::string command = std::string(TAVIMO_ZBARIMG) + " --xml -q";
    for (const std::string& f : files)
        command += " '" + f + "'";
    command += " 2>/dev/null";
    std::map<std::string, std::string> found;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return found;
    std::string xml;
    char block[4096];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, pipe)) > 0)
        xml.append(block, n);
    ::pclose(pipe);
    return tavimo_test::ZbarXmlResults(xml);
}

TEST(ScanMatrix, EveryPictureDecodes) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("tavimo-scan-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<Case> cases = matrix();
    ExportRenderer renderer;
    int index = 0;
    for (Case& c : cases) {
        Options options;
        options.mode = c.code->mode;
        const Encoding e = Encode(FromUtf8(c.code->data), options);
        ASSERT_TRUE(e.ok) << c.code->name;
        const ExportInput in =
            makeExportInput(e, c.code->mode, c.humanReadable, c.height, c.width, c.dpi);
        const ExportLayout layout = renderer.layout(in);
        const Picture picture = renderer.render(in);
        if (in.humanReadableLine) {
            EXPECT_TRUE(barsEndTogether(picture, layout)) << describe(c);
        }
        c.file = (dir / (std::to_string(index++) + "." + std::string(c.format->suffix))).string();
        writeImage(picture, c.file, c.format->format);
    }
    // Large pictures take zbarimg longer; a few dozen files a call.
    std::map<std::string, std::string> decoded;
    for (std::size_t from = 0; from < cases.size(); from += 40) {
        std::vector<std::string> files;
        for (std::size_t i = from; i < std::min(cases.size(), from + 40); ++i)
            files.push_back(cases[i].file);
        decoded.merge(decode(files));
    }
    int failed = 0;
    for (const Case& c : cases) {
        const auto it = decoded.find(c.file);
        const std::string got = it == decoded.end() ? "(nothing)" : it->second;
        if (got != c.code->decoded) {
            ++failed;
            ADD_FAILURE() << describe(c) << ": read " << got;
        }
    }
    EXPECT_EQ(failed, 0) << "of " << cases.size() << " pictures";
    std::filesystem::remove_all(dir);
}

} // namespace
