// Every vector bar code reads back: a sampled matrix of modes, human-readable
// options, module sizes, formats (PDF, SVG, EPS) and resolutions. Each file is
// rasterised by a program no one here wrote (pdftoppm, rsvg-convert,
// Ghostscript) and decoded by zbarimg and ZXing-C++; every bar in the raster
// is its modules times the module at that resolution within one pixel; a
// PDF's text is the human-readable text; an SVG parses as XML; the same
// layout gives the same bytes.
#include <tavimo/picture/exportchoices.h>
#include <tavimo/picture/exportrender.h>
#include <tavimo/picture/vectorwriter.h>

#include <tavimo/encoder.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <png.h>

#include "zbarxml.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace tavimo;

namespace {

struct Code {
    const char* name;
    Mode mode;
    const char* data;
    const char* decoded; // what zbarimg --raw and ZXing read
};

const Code kCodes[] = {
    {"A", Mode::SubsetA, "BAR CODE 128", "BAR CODE 128"},
    {"B", Mode::SubsetB, "Bar Code 128", "Bar Code 128"},
    {"C", Mode::SubsetC, "12345678", "12345678"},
    {"AUTO", Mode::AutoSense, "Item 12345678", "Item 12345678"},
    {"SCC14", Mode::SCC14, "1234567890123", "0112345678901231"},
    {"SSCC18", Mode::SSCC18, "12345678901234567", "00123456789012345675"},
    {"GS1", Mode::GS1, "(01)09501101530003(17)250101(10)ABC123",
     "01095011015300031725010110ABC123"},
    {"SHORTEST", Mode::Shortest, "Lot 12345678", "Lot 12345678"},
};

struct Case {
    const Code* code;
    bool humanReadable;
    ImageFormat format;
    double moduleMm; // 0: the picture's layout of the window's choices
    int dpi;         // of the raster
    double reductionMm = 0;
    std::string file = {};   // the vector file
    std::string raster = {}; // its PNG
    VectorLayout layout = {};
};

const char* suffix(ImageFormat f) {
    return f == ImageFormat::Pdf ? "pdf" : f == ImageFormat::Svg ? "svg" : "eps";
}

std::string describe(const Case& c) {
    char text[160];
    std::snprintf(text, sizeof text, "%s%s %s module %.2f mm reduction %.2f mm at %d dpi",
                  c.code->name, c.humanReadable ? " hr" : "", suffix(c.format), c.moduleMm,
                  c.reductionMm, c.dpi);
    return text;
}

std::vector<Case> matrix() {
    std::vector<Case> cases;
    const ImageFormat formats[] = {ImageFormat::Pdf, ImageFormat::Svg, ImageFormat::Eps};
    const double modules[] = {0.25, 0.33, 0.5};
    int i = 0;
    // Every mode, option and format at 300 dpi, going round the module sizes.
    for (const Code& code : kCodes)
        for (bool hr : {false, true})
            for (ImageFormat f : formats)
                cases.push_back({&code, hr, f, modules[i++ % 3], 300});
    // Every format at 150 and 600 dpi for two modes. (ZXing-C++ 1.4 reads no
    // Ghostscript raster of 1.95-pixel modules, 0.33 mm at 150 dpi, where it
    // reads poppler's and librsvg's, and zbarimg reads all three: the EPS
    // takes 0.5 mm there.)
    for (int dpi : {150, 600})
        for (int code : {1, 5})
            for (ImageFormat f : formats)
                cases.push_back({&kCodes[code], true, f,
                                 dpi == 150 && f == ImageFormat::Eps ? 0.5 : 0.33, dpi});
    // The pictures' proportions (the window's choices), and a bar width
    // reduction.
    for (ImageFormat f : formats) {
        cases.push_back({&kCodes[5], true, f, 0, 300});
        cases.push_back({&kCodes[1], true, f, 0.5, 600, 0.05});
    }
    return cases;
}

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char block[4096];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, pipe)) > 0)
        out.append(block, n);
    ::pclose(pipe);
    return out;
}

std::string rasterCommand(const Case& c) {
    const std::string dpi = std::to_string(c.dpi);
    const std::string base = c.raster.substr(0, c.raster.size() - 4);
    switch (c.format) {
    case ImageFormat::Pdf:
        return "pdftoppm -r " + dpi + " -gray -png -singlefile '" + c.file + "' '" + base + "'";
    case ImageFormat::Svg:
        return "rsvg-convert --dpi-x " + dpi + " --dpi-y " + dpi + " -o '" + c.raster + "' '" +
               c.file + "'";
    default:
        // Antialiased: Ghostscript's plain fill paints every pixel a shape
        // touches, a pixel more for every bar.
        return "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -dGraphicsAlphaBits=4 "
               "-dTextAlphaBits=4 -sDEVICE=pnggray -r" +
               dpi + " -sOutputFile='" + c.raster + "' '" + c.file + "'";
    }
}

struct Gray {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    unsigned char at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

Gray readPng(const std::string& path) {
    Gray g;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return g;
    image.format = PNG_FORMAT_GRAY;
    g.width = int(image.width);
    g.height = int(image.height);
    g.pixels.resize(PNG_IMAGE_SIZE(image));
    // Transparent pixels (none are expected: the page is painted white)
    // come out white.
    png_color background{255, 255, 255};
    if (!png_image_finish_read(&image, &background, g.pixels.data(), 0, nullptr))
        g = Gray();
    return g;
}

void writePgm(const Gray& g, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << g.width << ' ' << g.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(g.pixels.data()), std::streamsize(g.pixels.size()));
}

// The bars of a row: the runs darker than mid-grey, each measured by its ink
// (an antialiased edge pixel counts by its darkness, so a bar's width is
// exact to a fraction of a pixel): left edge and width in pixels. An edge
// pixel between two runs counts half to each.
std::vector<std::pair<double, double>> bars(const Gray& g, int y) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < g.width;) {
        if (g.at(x, y) >= 128) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < g.width && g.at(x, y) < 128)
            ++x;
        runs.emplace_back(start, x);
    }
    const auto ink = [&](int x) { return (255 - g.at(x, y)) / 255.0; };
    std::vector<std::pair<double, double>> measured;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto [start, end] = runs[i];
        double width = 0;
        for (int x = start; x < end; ++x)
            width += ink(x);
        double left = start;
        if (start > 0) {
            const bool shared = i > 0 && runs[i - 1].second == start - 1;
            const double edge = ink(start - 1) * (shared ? 0.5 : 1.0);
            width += edge;
            left -= edge;
        }
        if (end < g.width) {
            const bool shared = i + 1 < runs.size() && runs[i + 1].first == end + 1;
            width += ink(end) * (shared ? 0.5 : 1.0);
        }
        measured.emplace_back(left, width);
    }
    return measured;
}

// "FILE TAB a TAB b" lines into FILE -> rest.
std::map<std::string, std::string> byFile(const std::string& output) {
    std::map<std::string, std::string> found;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            found[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return found;
}

// zbarimg --xml over files: the data read from each, by file name.
std::map<std::string, std::string> zbar(const std::vector<std::string>& files) {
    std::string command = std::string(TAVIMO_ZBARIMG) + " --xml -q";
    for (const std::string& f : files)
        command += " '" + f + "'";
    const std::string xml = run(command + " 2>/dev/null");
    return tavimo_test::ZbarXmlResults(xml);
}

std::string withoutBlanks(std::string text) {
    std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    return text;
}

// The text a reader should find in the file: the line, or the lettering.
std::string expectedText(const VectorLayout& l) {
    if (l.line)
        return ToUtf8(l.text);
    std::u32string text;
    for (const LetteredGlyph& g : l.lettered)
        text += g.text;
    return ToUtf8(text);
}

class VectorMatrix : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::path(::testing::TempDir()) /
              ("tavimo-vector-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(VectorMatrix, EveryFileReadsBack) {
    std::vector<Case> cases = matrix();
    ExportRenderer renderer;
    int index = 0;
    std::string rasterise; // the rasterisers' commands, run two at a time
    for (Case& c : cases) {
        Options options;
        options.mode = c.code->mode;
        const Encoding e = Encode(FromUtf8(c.code->data), options);
        ASSERT_TRUE(e.ok) << c.code->name;
        const ExportInput in = makeExportInput(e, c.code->mode, c.humanReadable, 'd', 22, 300);
        c.layout = c.moduleMm > 0 ? vectorLayout(in, c.moduleMm * kPointsPerMm, 0,
                                                 c.reductionMm * kPointsPerMm)
                                  : vectorLayout(renderer.layout(in));
        const std::string name = std::to_string(index++);
        c.file = (dir / (name + "." + suffix(c.format))).string();
        c.raster = (dir / (name + ".png")).string();
        writeVector(c.layout, c.file, c.format);
        // The same layout, the same bytes (Cairo's counters have moved on).
        std::ifstream written(c.file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(written)), {});
        EXPECT_EQ(bytes, vectorFileBytes(c.layout, c.format)) << describe(c);
        rasterise += rasterCommand(c) + "\n";
    }
    const std::string commands = (dir / "rasterise.txt").string();
    std::ofstream(commands) << rasterise;
    ASSERT_EQ(std::system(("xargs -P 2 -d '\\n' -I{} sh -c '{}' < '" + commands + "'").c_str()), 0);

    // The bars: every run of the layout is one black run of the raster, its
    // modules times the module wide within a pixel.
    std::vector<std::string> pngs, pgms, svgs;
    for (const Case& c : cases) {
        const Gray g = readPng(c.raster);
        ASSERT_GT(g.width, 0) << describe(c);
        const double scale = c.dpi / 72.0;
        // An EPS's bounding box is in whole points.
        EXPECT_NEAR(g.width, c.layout.width * scale, c.format == ImageFormat::Eps ? scale + 1 : 1.0)
            << describe(c);
        const int y = int((c.layout.y + c.layout.barHeight / 2) * scale);
        const auto runs = bars(g, y);
        ASSERT_EQ(runs.size(), c.layout.bars.size()) << describe(c);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const BarRun& bar = c.layout.bars[i];
            const double width = (bar.modules * c.layout.module - c.layout.barReduction) * scale;
            const double left =
                (c.layout.x + bar.start * c.layout.module + c.layout.barReduction / 2) * scale;
            EXPECT_NEAR(runs[i].second, width, 1.0) << describe(c) << " bar " << i;
            EXPECT_NEAR(runs[i].first, left, 1.0) << describe(c) << " bar " << i;
        }
        pngs.push_back(c.raster);
        pgms.push_back(c.raster + ".pgm");
        writePgm(g, pgms.back());
        if (c.format == ImageFormat::Svg)
            svgs.push_back(c.file);
    }

    std::map<std::string, std::string> zbarRead;
    for (std::size_t from = 0; from < pngs.size(); from += 40)
        zbarRead.merge(zbar(std::vector<std::string>(
            pngs.begin() + std::ptrdiff_t(from),
            pngs.begin() + std::ptrdiff_t(std::min(pngs.size(), from + 40)))));
    std::string zxingCommand = std::string(TAVIMO_PYTHON) + " '" + TAVIMO_READBACK + "' zxing";
    for (const std::string& f : pgms)
        zxingCommand += " '" + f + "'";
    const auto zxingRead = byFile(run(zxingCommand));
    std::string xmlCommand = std::string(TAVIMO_PYTHON) + " '" + TAVIMO_READBACK + "' xml";
    for (const std::string& f : svgs)
        xmlCommand += " '" + f + "'";
    const auto xmlRead = byFile(run(xmlCommand));

    for (const Case& c : cases) {
        const auto z = zbarRead.find(c.raster);
        EXPECT_EQ(z == zbarRead.end() ? "(nothing)" : z->second, c.code->decoded)
            << "zbarimg: " << describe(c);
        const auto x = zxingRead.find(c.raster + ".pgm");
        const std::string identifier =
            c.code->mode == Mode::GS1 || c.code->mode == Mode::SCC14 || c.code->mode == Mode::SSCC18
                ? "]C1"
                : "]C0";
        EXPECT_EQ(x == zxingRead.end() ? "(nothing)" : x->second,
                  std::string(c.code->decoded) + "\t" + identifier)
            << "ZXing: " << describe(c);
        if (c.format == ImageFormat::Pdf) {
            const std::string text = run("pdftotext -raw '" + c.file + "' -");
            EXPECT_EQ(withoutBlanks(text), withoutBlanks(expectedText(c.layout))) << describe(c);
            if (c.layout.line) {
                std::string line = ToUtf8(c.layout.text);
                line.erase(0, line.find_first_not_of(' '));
                EXPECT_NE(text.find(line), std::string::npos) << describe(c) << ": " << text;
            }
        }
        if (c.format == ImageFormat::Svg) {
            const auto it = xmlRead.find(c.file);
            EXPECT_EQ(it == xmlRead.end() ? "(nothing)" : it->second, "ok") << describe(c);
        }
    }
}

// An EPS on a PostScript device: Ghostscript without antialiasing fills every
// pixel a shape touches, as printers do, so every bar would print about a pixel
// wide. The file narrows its bars by one device pixel at print time: at 150,
// 300 and 600 dpi the bars are their width on average (within half a pixel)
// and both readers read the raster, at the window's default choices and at
// common modules. (Without the narrowing the bars are a pixel too wide on
// average, and ZXing reads neither bar code at 0.33 mm and 150 dpi.)
TEST_F(VectorMatrix, EpsOnAPrinterKeepsTheBarWidths) {
    struct PrinterCase {
        const Code* code;
        double moduleMm; // 0: the window's choices
        int dpi;
    };
    std::vector<PrinterCase> cases;
    // 0.25 mm is 1.48 pixels at 150 dpi, less than a reader resolves.
    for (int dpi : {150, 300, 600})
        for (int code : {1, 5})
            for (double module : {0.0, 0.25, 0.33})
                if (dpi > 150 || module != 0.25)
                    cases.push_back({&kCodes[code], module, dpi});
    ExportRenderer renderer;
    std::vector<std::string> pngs, pgms;
    std::vector<VectorLayout> layouts;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const PrinterCase& c = cases[i];
        Options options;
        options.mode = c.code->mode;
        const Encoding e = Encode(FromUtf8(c.code->data), options);
        ASSERT_TRUE(e.ok);
        const ExportInput in = makeExportInput(e, c.code->mode, true, 'd', 22, 300);
        layouts.push_back(c.moduleMm > 0 ? vectorLayout(in, c.moduleMm * kPointsPerMm, 0)
                                         : vectorLayout(renderer.layout(in)));
        const std::string eps = (dir / ("printer-" + std::to_string(i) + ".eps")).string();
        pngs.push_back((dir / ("printer-" + std::to_string(i) + ".png")).string());
        writeVector(layouts.back(), eps, ImageFormat::Eps);
        ASSERT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pnggray -r" +
                               std::to_string(c.dpi) + " -sOutputFile='" + pngs.back() + "' '" +
                               eps + "'")
                                  .c_str()),
                  0);
    }
    const auto zbarRead = zbar(pngs);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const PrinterCase& c = cases[i];
        const VectorLayout& l = layouts[i];
        const std::string what = std::string(c.code->name) + " module " +
                                 std::to_string(c.moduleMm) + " mm at " + std::to_string(c.dpi) +
                                 " dpi";
        const Gray g = readPng(pngs[i]);
        ASSERT_GT(g.width, 0) << what;
        const double scale = c.dpi / 72.0;
        const auto runs = bars(g, int((l.y + l.barHeight / 2) * scale));
        ASSERT_EQ(runs.size(), l.bars.size()) << what;
        double error = 0;
        for (std::size_t b = 0; b < runs.size(); ++b)
            error += runs[b].second - l.bars[b].modules * l.module * scale;
        EXPECT_LT(std::abs(error / double(runs.size())), 0.5) << what;
        pgms.push_back(pngs[i] + ".pgm");
        writePgm(g, pgms.back());
        const auto z = zbarRead.find(pngs[i]);
        EXPECT_EQ(z == zbarRead.end() ? "(nothing)" : z->second, c.code->decoded)
            << "zbarimg: " << what;
    }
    std::string zxingCommand = std::string(TAVIMO_PYTHON) + " '" + TAVIMO_READBACK + "' zxing";
    for (const std::string& f : pgms)
        zxingCommand += " '" + f + "'";
    const auto zxingRead = byFile(run(zxingCommand));

    // Made into a PDF (Ghostscript's pdfwrite, a device of vectors, not
    // pixels), the bars keep their exact width: rasterised by poppler at
    // 600 dpi, where one pixel of pdfwrite's 720 dpi would be 0.83 pixels.
    {
        const VectorLayout& l = layouts.front();
        const std::string eps = (dir / "printer-0.eps").string();
        const std::string pdf = (dir / "printer-0.pdf").string();
        const std::string base = (dir / "printer-0-pdf").string();
        ASSERT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pdfwrite "
                               "-sOutputFile='" + pdf + "' '" + eps + "' && pdftoppm -r 600 -gray "
                               "-png -singlefile '" + pdf + "' '" + base + "'")
                                  .c_str()),
                  0);
        const Gray g = readPng(base + ".png");
        ASSERT_GT(g.width, 0);
        const double scale = 600 / 72.0;
        const auto runs = bars(g, int((l.y + l.barHeight / 2) * scale));
        ASSERT_EQ(runs.size(), l.bars.size());
        double error = 0;
        for (std::size_t b = 0; b < runs.size(); ++b)
            error += runs[b].second - l.bars[b].modules * l.module * scale;
        EXPECT_LT(std::abs(error / double(runs.size())), 0.3) << "bars of the EPS made a PDF";
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto x = zxingRead.find(pgms[i]);
        EXPECT_TRUE(x != zxingRead.end() && x->second.rfind(cases[i].code->decoded, 0) == 0)
            << "ZXing: " << cases[i].code->name << " module " << cases[i].moduleMm << " at "
            << cases[i].dpi << " dpi";
    }
}

// Sizes outside what a page holds are refused before anything is drawn.
TEST(VectorLayout, Refusals) {
    Options options;
    const Encoding e = Encode(U"Bar Code", options);
    ASSERT_TRUE(e.ok);
    struct Row {
        double module, barHeight, reduction;
    } rows[] = {
        {0, 36, 0},    {-1, 36, 0},   {1, 0.0 / 0.0, 0}, {1, 36, 1},
        {1, 36, -0.1}, {2000, 36, 0}, {1, 20000, 0},
    };
    for (const Row& r : rows)
        EXPECT_THROW(vectorLayout(e, Mode::SubsetB, false, r.module, r.barHeight, r.reduction),
                     PictureError)
            << r.module << " " << r.barHeight << " " << r.reduction;
}

// The page in real units: the quiet zones in it, the bars from its top, the
// height letter's bars without a bar height; the picture's layout scaled to
// points keeps its proportions.
TEST(VectorLayout, PageInRealUnits) {
    Options options;
    options.mode = Mode::SubsetB;
    const Encoding e = Encode(U"Bar Code", options);
    ASSERT_TRUE(e.ok);
    const double module = 0.33 * kPointsPerMm;
    const VectorLayout l = vectorLayout(e, Mode::SubsetB, false, module, 15 * kPointsPerMm);
    // Start, 8 data, checksum, stop and the quiet zones: 11 x 10 + 13 + 20.
    EXPECT_EQ(l.modules, 143);
    EXPECT_NEAR(l.width, 143 * module, 1e-9);
    EXPECT_NEAR(l.height, 15 * kPointsPerMm, 1e-9);
    EXPECT_EQ(l.bars.front().start, 10);
    EXPECT_FALSE(l.line);
    EXPECT_FALSE(l.lettering);
    const VectorLayout lettered = vectorLayout(e, Mode::SubsetB, true, module, 0);
    EXPECT_NEAR(lettered.barHeight, 48 * module, 1e-9);
    EXPECT_NEAR(lettered.height, (48 + 12) * module, 1e-9);
    EXPECT_EQ(lettered.lettered.size(), 8u);
    EXPECT_NE(vectorSizesText(l).find("module 0.330 mm, quiet zone 3.30 mm, bar height 15.00 mm"),
              std::string::npos)
        << vectorSizesText(l);

    ExportRenderer renderer;
    const ExportLayout picture =
        renderer.layout(makeExportInput(e, Mode::SubsetB, false, 'd', 22, 600));
    const VectorLayout scaled = vectorLayout(picture);
    EXPECT_NEAR(scaled.width, picture.width * 72.0 / 600, 1e-9);
    EXPECT_NEAR(scaled.module, picture.module * 72.0 / 600, 1e-9);
    EXPECT_NEAR(scaled.y, picture.barCodeAt.y * 72.0 / 600, 1e-9);
    EXPECT_EQ(scaled.bars, l.bars);
    // The quiet zone the file names is the white drawn before the first bar:
    // the picture's margin (5 modules at 600 dpi, Width 22) and the symbol's
    // 10 modules, 15 modules of 8 pixels.
    EXPECT_NEAR(scaled.x + l.bars.front().start * scaled.module, 120 * 72.0 / 600, 1e-9);
    EXPECT_NE(vectorSizesText(scaled).find("quiet zone 5.08 mm"), std::string::npos)
        << vectorSizesText(scaled);
}

// The entry point of a label sheet: two bar codes drawn into a page of the
// caller's own at given positions, each where it was asked, both read back.
TEST_F(VectorMatrix, DrawsIntoTheCallersPage) {
    const std::string pdf = (dir / "sheet.pdf").string();
    cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 300, 200);
    cairo_t* cr = cairo_create(surface);
    Options options;
    options.mode = Mode::SSCC18;
    const Encoding sscc = Encode(U"12345678901234567", options);
    options.mode = Mode::SubsetB;
    const Encoding b = Encode(U"Bar Code", options);
    ASSERT_TRUE(sscc.ok && b.ok);
    const double module = 0.33 * kPointsPerMm;
    const VectorLayout top = vectorLayout(sscc, Mode::SSCC18, true, module, 36);
    const VectorLayout bottom = vectorLayout(b, Mode::SubsetB, true, module, 30);
    drawBarCodeVector(cr, top, 20, 10);
    drawBarCodeVector(cr, bottom, 40, 110);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);

    const std::string base = (dir / "sheet").string();
    ASSERT_EQ(std::system(
                  ("pdftoppm -r 300 -gray -png -singlefile '" + pdf + "' '" + base + "'").c_str()),
              0);
    const Gray g = readPng(base + ".png");
    ASSERT_GT(g.width, 0);
    const double scale = 300 / 72.0;
    const auto firstBar = [&](const VectorLayout& l, double x0, double y0) {
        return bars(g, int((y0 + l.y + l.barHeight / 2) * scale)).front().first / scale - x0 - l.x -
               l.bars.front().start * l.module;
    };
    EXPECT_NEAR(firstBar(top, 20, 10), 0, 0.5);
    EXPECT_NEAR(firstBar(bottom, 40, 110), 0, 0.5);
    const std::string read = run(std::string(TAVIMO_ZBARIMG) + " --raw -q '" + base + ".png'");
    EXPECT_NE(read.find("00123456789012345675"), std::string::npos) << read;
    EXPECT_NE(read.find("Bar Code"), std::string::npos) << read;
    const std::string text = run("pdftotext -raw '" + pdf + "' -");
    EXPECT_NE(text.find("(00) 12345678901234567 5"), std::string::npos) << text;
}

} // namespace
