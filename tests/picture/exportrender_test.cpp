// The export's choices, the picture's size and margins, and its drawing:
// whole-pixel modules, bars from the Code 128 patterns, lettering and the
// human-readable line under the bars.
#include <tavimo/picture/exportchoices.h>
#include <tavimo/picture/exportrender.h>
#include <tavimo/picture/vectorwriter.h>

#include <tavimo/encoder.h>
#include <tavimo/madebarcode.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace tavimo;

namespace {

// Each row gives a requested resolution and the entry it must select. The supported ones select
// themselves, while 72 and 2400 both fall back to the 300 dpi entry, so a value outside the table
// is not moved to its nearest neighbour.
TEST(ExportChoices, ResolutionTable) {
    struct Row {
        // The short names stand for the fields compared below: c is left, E extraWidth, b top, a
        // bottom. In these rows E is twice c, so the side margins are equal, while top and bottom
        // differ at 900 and 1200 dpi.
        int asked, dpi, factor, c, E, b, a, depth;
    } rows[] = {
        {300, 300, 4, 20, 40, 10, 10, 25},   {600, 600, 8, 40, 80, 20, 20, 50},
        {900, 900, 12, 60, 120, 30, 40, 75}, {1200, 1200, 16, 80, 160, 40, 60, 100},
        {72, 300, 4, 20, 40, 10, 10, 25},    {2400, 300, 4, 20, 40, 10, 10, 25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.asked);
        const ExportResolutionChoice& r = exportResolution(row.asked);
        EXPECT_EQ(r.dpi, row.dpi);
        EXPECT_EQ(r.factor, row.factor);
        EXPECT_EQ(r.left, row.c);
        EXPECT_EQ(r.extraWidth, row.E);
        EXPECT_EQ(r.top, row.b);
        EXPECT_EQ(r.bottom, row.a);
        EXPECT_EQ(r.extraDepth, row.depth);
    }
}

TEST(ExportChoices, FormatTable) {
    struct Row {
        ImageFormat format;
        const char* suffix;
    } rows[] = {
        {ImageFormat::Bmp, "bmp"}, {ImageFormat::Gif, "gif"}, {ImageFormat::Jpeg, "jpg"},
        {ImageFormat::Png, "png"}, {ImageFormat::Pdf, "pdf"}, {ImageFormat::Svg, "svg"},
        {ImageFormat::Eps, "eps"},
    };
    // The suffix is checked in both directions, so a format added to one mapping but not to the
    // other fails here.
    for (const Row& row : rows) {
        EXPECT_EQ(suffixOf(row.format), row.suffix);
        EXPECT_EQ(formatOfFileName(std::string("a.") + row.suffix), row.format);
    }
    EXPECT_EQ(formatOfFileName("a.BMP"), ImageFormat::Bmp);
    // A dot in a directory name must not be taken for the start of the suffix. Here the ending is
    // gif, and "dir.png/a" below has no suffix at all, although its directory ends in one.
    EXPECT_EQ(formatOfFileName("dir.x/a.gif"), ImageFormat::Gif);
    EXPECT_EQ(formatOfFileName("a.jpeg"), ImageFormat::Jpeg);
    EXPECT_EQ(formatOfFileName("a.Jpg"), ImageFormat::Jpeg);
    EXPECT_EQ(formatOfFileName("a.png"), ImageFormat::Png);
    EXPECT_EQ(formatOfFileName("a.PDF"), ImageFormat::Pdf);
    EXPECT_EQ(formatOfFileName("a.svg"), ImageFormat::Svg);
    EXPECT_EQ(formatOfFileName("a.eps"), ImageFormat::Eps);
    // An unknown ending gives an empty optional and no default format, so a caller has to handle
    // that case.
    EXPECT_EQ(formatOfFileName("a.tif"), std::nullopt);
    EXPECT_EQ(formatOfFileName("dir.png/a"), std::nullopt);
}

// The factory: the face's family and lettering, the line only for the
// shipping codes, and never the checksum report.
TEST(ExportChoices, InputFromAMadeBarCode) {
    Options options;
    options.mode = Mode::SSCC18;
    // Asking for the checksum fills the encoding's report. The test needs a report that is not
    // empty, or the later comparison with humanReadableText could not show that the report is kept
    // out of the picture's text.
    options.showChecksum = true;
    const Encoding e = Encode(U"01234567890123456", options);
    ASSERT_TRUE(e.ok);
    ASSERT_FALSE(e.report.empty());
    const std::optional<MadeBarCode> made = MadeBarCodeOf(e, options);
    ASSERT_TRUE(made);

    // Human-readable text is requested for a shipping code, so it arrives as the separate line and
    // not as lettering in the face. The capital D must come out as 'd', since the layout's height
    // letters are lower case.
    const ExportInput fromMake = makeExportInput(*made, true, 'D', 22, 900);
    EXPECT_EQ(fromMake.fontString, e.fontString);
    EXPECT_EQ(fromMake.family, Family::C);
    EXPECT_FALSE(fromMake.lettering);
    EXPECT_EQ(fromMake.height, 'd');
    EXPECT_EQ(fromMake.dpi, 900);
    EXPECT_TRUE(fromMake.humanReadableLine);
    EXPECT_EQ(fromMake.humanReadableText, e.humanReadableText);
    EXPECT_FALSE(fromMake.humanReadableText.empty());

    // The hr flag has a different effect per mode. Fixed subsets turn it into lettering under the
    // bars, SCC14 turns it into the line, and AutoSense ignores it. With the flag off, neither
    // appears, as the SubsetB and SSCC18 rows show.
    struct Row {
        Mode mode;
        const char32_t* data;
        bool hr;
        Family family;
        bool lettering, line;
    } rows[] = {
        {Mode::SubsetA, U"12", true, Family::AB, true, false},
        {Mode::SubsetB, U"12", false, Family::AB, false, false},
        {Mode::SubsetC, U"12", true, Family::C, true, false},
        {Mode::AutoSense, U"12", true, Family::C, false, false},
        {Mode::SCC14, U"1234567890123", true, Family::C, false, true},
        {Mode::SSCC18, U"01234567890123456", false, Family::C, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.mode));
        Options o;
        o.mode = row.mode;
        const Encoding encoded = Encode(row.data, o);
        ASSERT_TRUE(encoded.ok);
        // The resolution 555 is not in the table, so the input must already carry 300. The factory
        // settles the resolution itself and does not leave that to the layout.
        const ExportInput in = makeExportInput(*MadeBarCodeOf(encoded, o), row.hr, 'a', 18, 555);
        EXPECT_EQ(in.family, row.family);
        EXPECT_EQ(in.lettering, row.lettering);
        EXPECT_EQ(in.humanReadableLine, row.line);
        EXPECT_EQ(in.dpi, 300);
        // The encoding's factory (tavimo-encode) gives the same input.
        const ExportInput batch = makeExportInput(encoded, row.mode, row.hr, 'a', 18, 555);
        EXPECT_EQ(batch.fontString, in.fontString);
        EXPECT_EQ(batch.symbols, in.symbols);
        // There is one symbol per font character, start and stop included. The lettering relies on
        // this pairing. Value 106 is the Code 128 stop, so it has to come last.
        ASSERT_EQ(in.symbols.size(), in.fontString.size());
        EXPECT_EQ(in.symbols.front(), SymbolValueOf(in.fontString.front(), in.family));
        EXPECT_EQ(in.symbols.back(), 106);
        EXPECT_EQ(batch.family, in.family);
        EXPECT_EQ(batch.lettering, in.lettering);
        EXPECT_EQ(batch.humanReadableLine, in.humanReadableLine);
        EXPECT_EQ(batch.humanReadableText, in.humanReadableText);
    }
}

// The points are Width times the resolution's factor. Width 7 at 300 dpi in height a gives 7 * 4 /
// 2 = 14, and Width 22 at 600 dpi gives 22 * 8 = 176 when not halved. Width 0 gives 0 here;
// refusing it is left to the rendering.
TEST(ExportFontSize, WidthTimesFactorHalvedForHeightA) {
    struct Row {
        int width, dpi;
        bool heightA;
        int points;
    } rows[] = {
        {22, 300, false, 88},   {22, 600, false, 176}, {22, 600, true, 88}, {22, 900, false, 264},
        {22, 1200, false, 352}, {7, 300, true, 14},    {5, 900, true, 30},  {11, 1200, true, 88},
        {1, 300, true, 2},      {0, 600, false, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(exportFontSize(row.width, row.dpi, row.heightA), row.points)
            << "Width " << row.width << " at " << row.dpi;
}

// Pixels are points * 96 / 72, rounded to the nearest: 88 points are 117.33 and give 117, while
// 176 points are 234.67 and give 235. The results are multiples of a third, so an exact half
// cannot occur.
TEST(ExportPixels, PointsToPixelsAt96DpiRounded) {
    const int rows[][2] = {{72, 96}, {88, 117}, {176, 235}, {25, 33}, {10, 13}, {1, 1}, {0, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(exportPixels(row[0]), row[1]) << row[0] << " points";
}

// Start B, "ABC", the checksum "!" and the stop: 21 + 33 + 11 + 23 modules.
const std::u32string kFontString = U"|ABC!~";
// Start B is 104, and A, B, C are 33, 34, 35. The check value is (104 + 1 * 33 + 2 * 34 + 3 * 35)
// mod 103 = 310 mod 103 = 1, which the font string writes as "!". Keep this array in step with
// kFontString, one symbol per character.
const std::vector<std::uint8_t> kSymbols = {104, 33, 34, 35, 1, 106};
// The start's 21 modules are 10 of quiet zone plus 11 of pattern, and the stop's 23 are 13 of
// pattern plus 10 of quiet zone. The bar code's width W therefore already includes both quiet
// zones.
constexpr int kModules = 88;

// The symbols a font string of the AB faces writes (255 for a character that
// writes none).
std::vector<std::uint8_t> symbolsOf(std::u32string_view fontString) {
    // Values are narrowed to a byte, so the character without a glyph becomes 255, the number the
    // last refusal message reports.
    std::vector<std::uint8_t> symbols;
    for (const char32_t c : fontString)
        symbols.push_back(std::uint8_t(SymbolValueOf(c, Family::AB)));
    return symbols;
}

// Builds the shared "ABC" input for the layout and drawing tests. Line and lettering are off
// unless asked for, and greyText keeps its default, which a later test relies on for black and
// white text.
ExportInput input(int width, int dpi, char height, bool line = false, bool lettering = false) {
    ExportInput in;
    in.symbols = kSymbols;
    in.fontString = kFontString;
    in.family = Family::AB;
    in.lettering = lettering;
    in.height = height;
    in.widthPoints = width;
    in.dpi = dpi;
    in.humanReadableLine = line;
    in.humanReadableText = U"(00) 1 2345678";
    return in;
}

// The module is the face's (66/2048 em) at ExportFontSize, rounded to whole
// pixels and at least one; the bar code is its modules times the module.
TEST(LayoutExport, WholePixelModules) {
    // Width 22 at 600 dpi in height d is 176 points or 235 pixels, and 235 * 66 / 2048 = 7.57
    // gives a module of 8. Width 48 at 1200 dpi in height a comes to exactly 16.5 and rounds up to
    // 17. The last row comes to about 0.1 and is raised to 1.
    struct Row {
        int width, dpi;
        char height;
        int fontPixels, module;
    } rows[] = {
        {18, 300, 'a', 48, 2},  {18, 300, 'd', 96, 3},     {19, 300, 'd', 101, 3},
        {20, 300, 'd', 107, 3}, {24, 300, 'd', 128, 4},    {22, 600, 'd', 235, 8},
        {22, 600, 'a', 117, 4}, {48, 1200, 'f', 1024, 33}, {48, 1200, 'a', 512, 17},
        {1, 300, 'a', 3, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "Width " << row.width << " at " << row.dpi << " height " << row.height);
        const ExportLayout l = layoutExport(input(row.width, row.dpi, row.height));
        EXPECT_EQ(l.fontPixels, row.fontPixels);
        EXPECT_EQ(l.module, row.module);
        EXPECT_EQ(l.modules, kModules);
        EXPECT_EQ(l.W, kModules * row.module);
        EXPECT_EQ(l.width, kModules * row.module + exportResolution(row.dpi).extraWidth);
    }
}

// Margins per resolution and height, with and without the human-readable
// line, which stands under the bar code's cell, from the first bar on.
TEST(LayoutExport, SizeAndMargins) {
    // Indexed by height - 'a', so the order must follow the height letters. Height d, for example,
    // has bars 48 modules tall.
    const int heights[] = {24, 30, 38, 48, 60, 76}; // bar modules of a to f
    for (const ExportResolutionChoice& r : kExportResolutions) {
        for (char height : {'a', 'c', 'd', 'f'}) {
            for (bool line : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << r.dpi << " dpi, height " << height << (line ? ", line" : ""));
                const ExportLayout l = layoutExport(input(12, r.dpi, height, line));
                const bool a = height == 'a';
                // Height a leaves the top margin out of the picture's height, yet its bars still
                // start at half that margin. At 300 dpi the module is 1 and H is 24 + 2 = 26, so
                // the picture without the line is 26 + 0 + 10 = 36 pixels high, with the bars
                // starting at y = 5.
                const int X = a ? 0 : r.top;
                EXPECT_EQ(l.barHeight, heights[height - 'a'] * l.module);
                EXPECT_EQ(l.H, l.barHeight + 2 * l.module); // the bars-only face's descent
                EXPECT_EQ(l.barCodeAt, (Point{r.left, a ? r.top / 2 : r.top}));
                EXPECT_EQ(l.width, l.W + r.extraWidth);
                EXPECT_EQ(l.hasHumanReadable, line);
                if (!line) {
                    EXPECT_EQ(l.height, l.H + X + r.bottom);
                    continue;
                }
                // The line's font is 7/24 of the bar code's size in points, and is converted to
                // pixels afterwards. At 300 dpi in height d that is 48 * 7 / 24 = 14 points, or 19
                // pixels. Width 12 makes the division exact at every resolution tested.
                EXPECT_EQ(l.hrFontPixels, exportPixels(exportFontSize(12, r.dpi, a) * 7 / 24));
                // The line's cell height comes from the text font's own metrics, so the test
                // bounds it between one and two font sizes and does not fix a number.
                EXPECT_GT(l.Hh, l.hrFontPixels);
                EXPECT_LT(l.Hh, 2 * l.hrFontPixels);
                EXPECT_EQ(l.gap, l.module);
                EXPECT_EQ(l.humanReadableAt,
                          (Point{r.left + 10 * l.module, l.barCodeAt.y + l.H + l.gap}));
                // With the line, the bottom margin is replaced by a second X. For height a X is 0,
                // so extraDepth supplies the space instead.
                EXPECT_EQ(l.height, l.H + l.Hh + l.gap + 2 * X + (a ? r.extraDepth : 0));
            }
        }
    }
}

// The widths of the black and white runs of one row.
std::vector<int> runs(const Picture& p, int y, int from, int to) {
    // The first entry has the colour of the pixel at from, and colours alternate after that, so
    // the entries add up to to - from. The pixel at from is read before the loop and has to lie
    // inside the picture.
    std::vector<int> out;
    int length = 0;
    bool black = p.at(from, y) < 128;
    for (int x = from; x < to; ++x) {
        const bool b = p.at(x, y) < 128;
        if (b != black) {
            out.push_back(length);
            length = 0;
            black = b;
        }
        ++length;
    }
    out.push_back(length);
    return out;
}

TEST(RenderExport, BarsFromThePatternsInWholeModules) {
    const ExportInput in = input(20, 300, 'd');
    const ExportLayout l = layoutExport(in);
    const Picture p = renderExport(in);
    ASSERT_EQ(p.width, l.width);
    ASSERT_EQ(p.height, l.height);
    // The row is taken halfway down the bars, clear of the margins and of anything drawn below.
    const int y = l.barCodeAt.y + l.barHeight / 2;
    // White quiet zone and margin, then Start B 211214, A 111323, B 131123,
    // C 131321, "!" (value 1) 222122, stop 2331112, then white.
    const std::vector<int> expected{l.barCodeAt.x + 10 * l.module,
                                    2,
                                    1,
                                    1,
                                    2,
                                    1,
                                    4,
                                    1,
                                    1,
                                    1,
                                    3,
                                    2,
                                    3,
                                    1,
                                    3,
                                    1,
                                    1,
                                    2,
                                    3,
                                    1,
                                    3,
                                    1,
                                    3,
                                    2,
                                    1,
                                    2,
                                    2,
                                    2,
                                    1,
                                    2,
                                    2,
                                    2,
                                    3,
                                    3,
                                    1,
                                    1,
                                    1,
                                    2,
                                    10 * l.module + l.width - l.barCodeAt.x - l.W};
    // The first and last entries are already in pixels, so the loop scales only those between
    // them. With a module of 3 both ends are 20 + 30 = 50 pixels, and the 68 modules of bars and
    // spaces take 204, which adds up to the picture's width of 304.
    std::vector<int> want = expected;
    for (std::size_t i = 1; i + 1 < want.size(); ++i)
        want[i] *= l.module;
    EXPECT_EQ(runs(p, y, 0, p.width), want);
    // Nothing but black and white without lettering: hard edges.
    for (std::uint8_t v : p.pixels)
        ASSERT_TRUE(v == 0 || v == 255);
}

// With the line, every bar ends on the same row and the line lies below them,
// from the first bar on, in black and white (or antialiased when asked); the cells of the hr faces'
// checksum character stay white under the bars.
TEST(RenderExport, LineAndLetteringBelowTheBars) {
    for (bool lettering : {false, true}) {
        SCOPED_TRACE(lettering ? "lettering" : "line");
        const ExportInput in = input(22, 600, 'd', !lettering, lettering);
        const ExportLayout l = layoutExport(in);
        const Picture p = renderExport(in);
        const int top = l.barCodeAt.y;
        const int bottom = top + l.barHeight; // first row under the bars
        // Collects the row where each bar's column stops being black. A single value equal to
        // bottom proves that the bars share one length and that no text touches them, since
        // touching ink would make a column end lower.
        std::set<int> ends;
        for (int x = l.barCodeAt.x; x < l.barCodeAt.x + l.W; ++x) {
            if (p.at(x, top) != 0)
                continue;
            int y = top;
            while (y < p.height && p.at(x, y) == 0)
                ++y;
            ends.insert(y);
        }
        EXPECT_EQ(ends, std::set<int>{bottom});
        // Greys and black below the bars: the text.
        int inked = 0;
        // White is left out of this set, so exactly {0} means that the text has no grey. The grey
        // check further down keeps white and therefore expects 255 as well.
        std::set<int> levels;
        for (int y = bottom; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.at(x, y) < 255) {
                    ++inked;
                    levels.insert(p.at(x, y));
                    // The text may start one pixel before the first bar, which stands 10 modules
                    // of quiet zone inside the bar code's cell.
                    EXPECT_GE(x, l.barCodeAt.x + 10 * l.module - 1) << "text left of the bars";
                }
        EXPECT_GT(inked, 100);
        EXPECT_EQ(levels, (std::set<int>{0})) << "black and white: a 1-bit picture";
        // Asked for, the text is antialiased in two greys.
        ExportInput grey = in;
        // Only this flag differs from the picture above, so the grey levels come from it alone.
        // They divide 0 to 255 into thirds.
        grey.greyText = true;
        const Picture greyPicture = renderExport(grey);
        std::set<int> greyLevels;
        for (int y = bottom; y < greyPicture.height; ++y)
            for (int x = 0; x < greyPicture.width; ++x)
                greyLevels.insert(greyPicture.at(x, y));
        EXPECT_EQ(greyLevels, (std::set<int>{0, 85, 170, 255})) << "antialiased in two greys";
        // No ink between the bars and the line.
        for (int y = bottom; y < bottom + 2 * l.module; ++y)
            for (int x = 0; x < p.width; ++x)
                ASSERT_EQ(p.at(x, y), 255) << x << "," << y;
        if (lettering) {
            // Glyph cells: start (21 modules), A, B, C, then the checksum "!".
            const int checksumX = l.barCodeAt.x + (21 + 33) * l.module;
            // The checksum's cell starts after the start's 21 modules and three data cells of 11.
            // The cell just left of it belongs to C and serves as the control: it must hold ink,
            // or an empty checksum cell would prove nothing.
            int checksumInk = 0, dataInk = 0;
            for (int y = bottom; y < top + l.H; ++y) {
                for (int x = 0; x < 11 * l.module; ++x) {
                    checksumInk += p.at(checksumX + x, y) < 255;
                    dataInk += p.at(checksumX - 11 * l.module + x, y) < 255;
                }
            }
            EXPECT_EQ(checksumInk, 0);
            EXPECT_GT(dataInk, 20);
        } else {
            EXPECT_GE(l.humanReadableAt.y, top + l.H);
        }
    }
}

// The limits are tested in order. The 60 A's exceed both the side and the area limit but report
// the side, and Width 2000 would also be too wide but reports the font height. The first message
// follows from a module of 69: 60 * 11 * 69 + 160 = 45700 wide and 50 * 69 + 100 = 3550 high.
TEST(RenderExport, Refusals) {
    struct Row {
        std::u32string text;
        int width;
        std::string message;
    } rows[] = {
        {std::u32string(60, U'A'), 100,
         "The picture would be 45700 x 3550 pixels, larger than the 32000 pixels this program "
         "can export. Choose a smaller Width or resolution."},
        {U"|A~", 375,
         "The picture would be 14350 x 13000 pixels, more than the 100 million pixels this "
         "program can export. Choose a smaller Width or resolution."},
        {U"|A~", 2000,
         "The bar code font would be 42667 pixels high, more than the 12000 pixels this program "
         "can draw. Choose a smaller Width or resolution."},
        {U"|A~", 0, "The Width 0 is too small to export a picture. Choose a larger Width."},
        {U"|A~", -2147483647 - 1,
         "The Width -2147483648 is too small to export a picture. Choose a larger Width."},
        {U"|A~", 10000,
         "The Width 10000 is too large to export a picture. Choose a Width of at most 9999."},
        {U"|A~", 2147483647,
         "The Width 2147483647 is too large to export a picture. Choose a Width of at most "
         "9999."},
        {U"|A\u00e9~", 22, "The bar code faces have no glyph for the symbol value 255."},
    };
    // The extreme Widths must be refused before any arithmetic, because 2147483647 times the
    // factor 16 does not fit an int. The smallest int is written as a subtraction because
    // 2147483648 is itself no int literal.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        ExportInput in = input(row.width, 1200, 'd');
        // Text and symbols are replaced together, or the length mismatch tested below could be
        // reported in place of the row's own message.
        in.fontString = row.text;
        in.symbols = symbolsOf(row.text);
        try {
            renderExport(in);
            ADD_FAILURE() << "no refusal";
        } catch (const PictureError& e) {
            // The whole message is compared, numbers included, so a change to the layout's sizes
            // or to the wording shows up here. An exception of another type is not caught and
            // fails the test.
            EXPECT_EQ(e.what(), row.message);
        }
    }
    // The lettering stands under the symbols: a font string of another
    // length than the symbols is refused, by the raster and the vector layout.
    ExportInput mismatched = input(22, 300, 'd', false, true);
    // Leaves five characters against six symbols, with lettering switched on.
    mismatched.fontString.pop_back();
    // The two lambdas have different types, so std::function gives them a common one for the list.
    // Both capture the input by reference and run inside this loop, while it still exists.
    for (const auto& layout :
         {std::function<void()>([&] { renderExport(mismatched); }),
          std::function<void()>([&] { vectorLayout(mismatched, 0.33, 15); })}) {
        try {
            layout();
            ADD_FAILURE() << "no refusal";
        } catch (const PictureError& e) {
            EXPECT_STREQ(e.what(), "The font string does not match the bar code's symbols.");
        }
    }
}

} // namespace
