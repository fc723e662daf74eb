// The label module without the program: lengths, template files, CSV
// records, field templates, the layout of a label and the PDF writer's file
// handling.
#include <tavimo/labels/layout.h>
#include <tavimo/labels/records.h>
#include <tavimo/labels/render.h>
#include <tavimo/labels/run.h>
#include <tavimo/labels/sheets.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace tavimo::labels;
namespace fs = std::filesystem;

// Expected positions and sizes are in points, the unit the label module works in; multiplying by
// kMm lets a test state them in millimetres. One inch is 25.4 mm or 72 points.
constexpr double kMm = kPointsPerMm;

// A fresh folder for each test that needs one. The destructor removes the whole tree, so the files
// also go when a failed ASSERT leaves the test early.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string and not
        // a literal.
        std::string pattern = (fs::temp_directory_path() / "labels-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path); }
    fs::path write(const std::string& name, const std::string& text) const {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out. Binary mode keeps the bytes as given.
        std::ofstream(path / name, std::ios::binary) << text;
        return path / name;
    }
};

// Every accepted unit comes out in points and a number without a unit is taken as points already:
// 3.175 mm is 3.175 / 25.4 * 72 = 9. Spaces around the text are allowed; a negative length, a unit
// without a number and an empty text are refused.
TEST(Length, UnitsAndBareNumbers) {
    struct Case {
        const char* text;
        bool ok;
        double points;
    } cases[] = {{"1in", true, 72},       {"25.4mm", true, 72}, {"2.54cm", true, 72},
                 {"9pt", true, 9},        {"5", true, 5},       {" 3.175mm ", true, 9},
                 {"1 furlong", false, 0}, {"", false, 0},       {"-1mm", false, 0},
                 {"mm", false, 0}};
    for (const Case& c : cases) {
        double points = -1;
        EXPECT_EQ(parseLength(c.text, points), c.ok) << c.text;
        // The points are compared only after a success; what a refused text leaves in them is not
        // laid down here.
        if (c.ok) {
            EXPECT_NEAR(points, c.points, 1e-9) << c.text;
        }
    }
}

TEST(Catalogue, DialogSheetsMatchTheirTemplates) {
    Catalogue catalogue;
    catalogue.addDialogSheets();
    ASSERT_EQ(catalogue.products().size(), 8u);
    // Lookup ignores case and the number of spaces between brand and part.
    const Product& p = catalogue.find("avery   5160");
    EXPECT_EQ(p.labelsPerSheet(), 30);
    const auto labels = p.labels();
    // The labels run along a row first, so neighbours differ by the horizontal pitch, 2.78125 in
    // or 200.25 points. With three labels across, index 3 begins the next row.
    EXPECT_NEAR(labels[1].x - labels[0].x, 2.78125 * 72, 1e-9);
    EXPECT_NEAR(labels[3].y, 1.5 * 72, 1e-9); // second row
    // A part number without its brand is enough. Comparing addresses shows that find returns the
    // catalogue's own entry and not a copy.
    EXPECT_EQ(&catalogue.find("5167"), &catalogue.products()[0]);
}

// One file brings together the cases a user's template may mix: several units, two layouts on one
// sheet, an alias, a product defined by another, a page size of its own and labels that are not
// rectangles.
TEST(Catalogue, UserFileUnitsLayoutsAliasesAndShapes) {
    TempFolder folder;
    const auto file = folder.write("mine.xml", R"(<?xml version="1.0"?>
<Glabels-templates xmlns="http://glabels.org/xmlns/3.0/">
  <Template brand="Acme" part="A-1" size="A4" _description="Two layouts">
    <Label-rectangle id="0" width="70mm" height="1.5in" round="2mm" x_waste="1mm" y_waste="2">
      <Markup-margin size="9pt"/>
      <Layout nx="1" ny="2" x0="100mm" y0="10mm" dx="0" dy="50mm"/>
      <Layout nx="2" ny="1" x0="5mm" y0="30mm" dx="80mm" dy="0"/>
    </Label-rectangle>
    <Alias brand="Acme" part="A-1b"/>
  </Template>
  <Template brand="Acme" part="A-2" equiv="A-1"/>
  <Template brand="Acme" part="R-1" size="Other" width="4in" height="6in" _description="Round">
    <Label-round id="0" radius="1in" waste="0.05in"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-round>
  </Template>
  <Template brand="Acme" part="W-1" size="A4" _description="One waste">
    <Label-rectangle id="0" width="1in" height="1in" waste="3pt" x_waste="1mm">
      <Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/>
    </Label-rectangle>
  </Template>
  <Template brand="Acme" part="P-1" size="A4" _description="Free form">
    <Label-path id="0" d="M 0 0 L 10 0 L 5 10 Z"><Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/></Label-path>
  </Template>
</Glabels-templates>)");
    Catalogue catalogue;
    catalogue.addFile(file.string());
    // The five are the Template elements. The alias adds another name for A-1 and no product,
    // while A-2, defined through equiv, counts as one.
    ASSERT_EQ(catalogue.products().size(), 5u);
    const Product& p = catalogue.find("ACME a-1b");
    EXPECT_EQ(p.part, "A-1");
    EXPECT_NEAR(p.pageWidth, 210 * kMm, 1e-6);
    EXPECT_NEAR(p.labelHeight, 108, 1e-9);
    EXPECT_NEAR(p.markupMargin, 9, 1e-9);
    EXPECT_NEAR(p.wasteX, kMm, 1e-9); // x_waste and y_waste, a bare number in points
    EXPECT_NEAR(p.wasteY, 2, 1e-9);
    // Both layouts count: 1 x 2 and 2 x 1 labels make 4.
    EXPECT_EQ(p.labelsPerSheet(), 4);
    // Reading order over both layouts: (100,10), then the row at 30 mm left
    // to right, then (100,60).
    const auto labels = p.labels();
    // In millimetres, sorted by y and then by x. The second layout's row therefore falls between
    // the two labels of the first, although the file lists it later.
    const double want[4][2] = {{100, 10}, {5, 30}, {85, 30}, {100, 60}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(labels[i].x, want[i][0] * kMm, 1e-6) << i;
        EXPECT_NEAR(labels[i].y, want[i][1] * kMm, 1e-6) << i;
    }
    // A-2 has no label element of its own; its four labels come from A-1 through equiv.
    EXPECT_EQ(catalogue.find("Acme A-2").labelsPerSheet(), 4);
    const Product& round = catalogue.find("Acme R-1");
    EXPECT_TRUE(round.supported()); // round labels: the bar code in the largest rectangle
    EXPECT_FALSE(catalogue.find("Acme P-1").supported()); // free-form labels are not
    EXPECT_NEAR(round.pageHeight, 6 * 72, 1e-9);
    // A round label has a single waste, which goes to both directions: 0.05 in * 72 = 3.6 points.
    EXPECT_NEAR(round.wasteX, 3.6, 1e-9);
    EXPECT_NEAR(round.wasteY, 3.6, 1e-9);
    // One waste for both ways wins over x_waste, as gLabels reads it.
    EXPECT_NEAR(catalogue.find("Acme W-1").wasteX, 3, 1e-9);
    EXPECT_NEAR(catalogue.find("Acme W-1").wasteY, 3, 1e-9);
    // All words must match, in any case. Only A-1 writes "Two" in its own description, so the
    // second hit has to take it over from there.
    EXPECT_EQ(catalogue.search("acme TWO").size(), 2u);
    // The round="2mm" corner attribute of A-1 must not count as a match, only the description of
    // R-1.
    EXPECT_EQ(catalogue.search("acme round").size(), 1u);
}

// A bad file has to end in a LabelsError whose text tells the user what is wrong. The cases are a
// foreign root element, an unknown unit, an equiv without its target and XML that is not well
// formed.
TEST(Catalogue, Refusals) {
    TempFolder folder;
    struct Case {
        const char* xml;
        const char* message;
    } cases[] = {
        {"<nope/>", "no label template file"},
        {"<Glabels-templates><Template brand=\"A\" part=\"1\" size=\"A4\"><Label-rectangle "
         "width=\"2furlongs\" height=\"1in\"/></Template></Glabels-templates>",
         "is no length"},
        {"<Glabels-templates><Template brand=\"A\" part=\"2\" equiv=\"9\"/></Glabels-templates>",
         "names no product"},
        {"<Glabels-templates><unclosed></Glabels-templates>", "cannot read the template file"},
    };
    for (const Case& c : cases) {
        // A new catalogue for each case, so that nothing read from one bad file can affect the
        // next.
        Catalogue catalogue;
        try {
            catalogue.addFile(folder.write("bad.xml", c.xml).string());
            ADD_FAILURE() << c.xml;
        } catch (const LabelsError& e) {
            // Only a part of the message is compared, which leaves room for details such as the
            // file or the product around it.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    Catalogue catalogue;
    catalogue.addDialogSheets();
    // An unknown product is an exception, so callers of find need no check for an empty result.
    EXPECT_THROW(catalogue.find("Avery 9999"), LabelsError);
}

// A CSV text read through a memory file.
std::vector<Record> readCsv(const std::string& text, const CsvOptions& options,
                            std::vector<std::string>* names = nullptr) {
    // The write leaves the file offset at the end, so the descriptor must be set back to the start
    // before the source reads from it. It stays open until the last record has been read.
    const int fd = ::memfd_create("csv", 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    ::lseek(fd, 0, SEEK_SET);
    auto source = openCsv(fd, "test.csv", options);
    std::vector<Record> out;
    // One record is passed to every call of next and copied into the list each time, because the
    // following call fills it again.
    Record r;
    while (source->next(r))
        out.push_back(r);
    if (names)
        *names = source->fieldNames();
    ::close(fd);
    return out;
}

// Each case gives the whole input with the field names and records it must produce. Delimiter and
// encoding are found from the text unless the options name a delimiter.
TEST(Csv, Shapes) {
    struct Case {
        const char* name;
        // A std::string and not a char pointer, because the UTF-16 texts contain zero bytes; those
        // are built with an explicit length, 16 and 8 bytes.
        std::string text;
        // The first value is the delimiter, with 0 to have it detected; the second says whether
        // the first row is a header. Without a header the fields are named by their numbers, "1",
        // "2" and so on.
        CsvOptions options;
        std::vector<std::string> names;
        std::vector<std::pair<std::size_t, std::vector<std::string>>> records;
    } cases[] = {
        {"quoted",
         "a,b\n\"x, \"\"y\"\"\",\"two\nlines\"\nlast,1\n",
         {},
         {"a", "b"},
         {{2, {"x, \"y\"", "two\nlines"}}, {4, {"last", "1"}}}},
        {"semicolon crlf empty lines",
         "a;b\r\n\r\n1;2\r\n\r\n3;4",
         {},
         {"a", "b"},
         {{3, {"1", "2"}}, {5, {"3", "4"}}}},
        {"tab no header bom", "\xEF\xBB\xBFp\tq\n", {0, false}, {"1", "2"}, {{1, {"p", "q"}}}},
        {"given delimiter", "a;b,c\n1;2,3\n", {',', true}, {"a;b", "c"}, {{2, {"1;2", "3"}}}},
        {"windows-1252", "n\nM\xFCller \x80\n", {}, {"n"}, {{2, {"Müller €"}}}},
        // The bytes Windows-1252 leaves undefined: the C1 controls, as in the settings file.
        {"windows-1252 undefined byte", "n\nA\x81\xE9\n", {}, {"n"}, {{2, {"A\u0081\u00E9"}}}},
        {"utf-8 kept", "n\nMüller\n", {}, {"n"}, {{2, {"Müller"}}}},
        {"cr only", "a,b\r1,2\r\r3,4\r", {}, {"a", "b"}, {{2, {"1", "2"}}, {4, {"3", "4"}}}},
        {"utf-16le bom", std::string("\xFF\xFE" "n\0" "\n\0" "M\0" "\xFC\0" "\x3D\xD8" "\0\xDE" "\n\0", 16),
         {}, {"n"}, {{2, {"Mü\U0001F600"}}}},
        {"utf-16be no bom", std::string("\0n\0\n\0x\0\n", 8), {}, {"n"}, {{2, {"x"}}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        const auto records = readCsv(c.text, c.options, &names);
        EXPECT_EQ(names, c.names) << c.name;
        // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(records.size(), c.records.size()) << c.name;
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].line, c.records[i].first) << c.name;
            EXPECT_EQ(records[i].fields, c.records[i].second) << c.name;
            EXPECT_TRUE(records[i].error.empty()) << c.name;
        }
    }
    // Rows checked against the header (or the first row), with their lines.
    const struct {
        const char* text;
        CsvOptions options;
        std::size_t line;
        const char* error;
    } faults[] = {
        {"a,b\n1\n", {}, 2, "the row has 1 field, the header has 2"},
        {"a,b\n1,2,3\n", {}, 2, "the row has 3 fields, the header has 2"},
        {"1,2\n3\n", {0, false}, 2, "the row has 1 field, the first row has 2"},
        {"a,b\n\"x\ny\",1\n\"p\"q,2\n", {}, 4,
         "the quote opened on line 4 closes on line 4 with text after it"},
    };
    for (const auto& f : faults) {
        const auto records = readCsv(f.text, f.options);
        ASSERT_FALSE(records.empty()) << f.text;
        EXPECT_EQ(records.back().line, f.line) << f.text;
        EXPECT_NE(records.back().error.find(f.error), std::string::npos)
            << f.text << ": " << records.back().error;
    }
    EXPECT_THROW(readCsv("", {}), LabelsError); // an empty file says so
    // The unclosed quote swallows the rest of the file, yet it gives a record carrying the line
    // where the quote opened, and the good row before it is kept.
    const auto open = readCsv("a\nok\n\"never closed\n", {});
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[1].line, 3u);
    EXPECT_NE(open[1].error.find("no closing quote"), std::string::npos);
}

// The text is start:count with an optional :step, which is 1 when left out. The start's digits set
// the smallest width: 0008 goes on to 0010, while 98 simply grows to 100. A negative step counts
// down and keeps the zeros, from 000100 to 000000.
TEST(Sequence, PaddingAndSteps) {
    struct Case {
        const char* text;
        std::vector<std::string> values;
    } cases[] = {{"0008:3", {"0008", "0009", "0010"}},
                 {"98:3", {"98", "99", "100"}},
                 {"000100:3:-50", {"000100", "000050", "000000"}}};
    for (const Case& c : cases) {
        auto source = openSequence(parseSequence(c.text));
        std::vector<std::string> got;
        Record r;
        while (source->next(r))
            got.push_back(r.fields.at(0));
        EXPECT_EQ(got, c.values) << c.text;
    }
    // In turn: no count, a start that is no number, a count of zero, a step that is no number, and
    // nothing at all.
    for (const char* bad : {"12", "a:3", "1:0", "1:2:x", ""})
        EXPECT_THROW(parseSequence(bad), LabelsError) << bad;
}

// A text without braces is a field's name or its number from 1; with braces the rest is literal.
// Doubled braces stand for one, so {{{1}}} reads as an opening brace, field 1 and a closing brace,
// giving {AB}. An empty template gives an empty text.
TEST(FieldTemplate, Fill) {
    const std::vector<std::string> names{"sku", "lot"};
    Record record;
    record.fields = {"AB", "7"};
    struct Case {
        const char* text;
        const char* out;
    } cases[] = {{"sku", "AB"},           {"2", "7"}, {"{sku}-{lot}", "AB-7"}, {"{{{1}}}", "{AB}"},
                 {"lot {2}", "lot 7"},    {"", ""}};
    for (const Case& c : cases) {
        std::string out;
        FieldTemplate(c.text, names).fill(record, out);
        EXPECT_EQ(out, c.out) << c.text;
    }
    EXPECT_THROW(FieldTemplate("{nope}", names), LabelsError);
    // A bare word that names no field is refused and not printed as literal text, so a mistyped
    // column shows up before any label is drawn.
    EXPECT_THROW(FieldTemplate("nope", names), LabelsError);
    EXPECT_THROW(FieldTemplate("{sku", names), LabelsError);
    // A number past the last field names no field.
    EXPECT_THROW(FieldTemplate("lot {2}{3}", names), LabelsError);
    EXPECT_THROW(FieldTemplate("9", names), LabelsError);
    std::string out;
    // With the third argument true, {FNC1} is no field name and passes through unchanged, to be
    // read later as part of the bar code's text.
    FieldTemplate("{FNC1}{sku}", names, true).fill(record, out);
    EXPECT_EQ(out, "{FNC1}AB");
}

// The expected module follows from the printable width: 66.675 mm less two margins is 63.675 mm or
// about 180.5 points, shared by 143 modules (123 of the symbol and 20 of the quiet zones), so
// about 1.262 points at most.
TEST(Layout, Module) {
    Catalogue catalogue;
    catalogue.addDialogSheets();
    const Product& p = catalogue.find("Avery 5160"); // 66.675 mm wide, margin 1.5 mm
    const LabelRect rect = p.labels()[0];
    const auto encoding = tavimo::Encode(U"ORD-0001", {}); // 11 symbols, the stop 13 modules: 123
    ASSERT_TRUE(encoding.ok);
    const double printable = rect.width - 2 * kDefaultMargin;
    struct Case {
        const char* name;
        LabelStyle style;
        double module; // points; 0: refused
    } cases[] = {
        {"largest", {}, printable / 143},
        {"203 dpi",
         [] {
             LabelStyle s;
             s.dpi = 203;
             return s;
         }(),
         std::floor(printable / 143 / (72.0 / 203)) * 72.0 / 203},
        {"given 13 mil",
         [] {
             LabelStyle s;
             s.module = 13 * 0.072;
             return s;
         }(),
         13 * 0.072},
        {"given rounded to 300 dpi dots",
         [] {
             LabelStyle s;
             // A given module is rounded to the nearest whole dot: 0.33 mm at 300 dpi is 3.9 dots,
             // so 4 dots or 0.96 points.
             s.module = 0.33 * kMm;
             s.dpi = 300;
             return s;
         }(),
         4 * 72.0 / 300},
        {"too small for the smallest",
         [] {
             LabelStyle s;
             // The smallest allowed module is a hard limit: 143 * 0.6 mm = 85.8 mm does not fit
             // into 63.675 mm, so the label is refused and not drawn with thinner bars.
             s.minModule = 0.6 * kMm;
             return s;
         }(),
         0},
        {"given too wide",
         [] {
             LabelStyle s;
             // A module that was asked for is not shrunk to fit either.
             s.module = 0.6 * kMm;
             return s;
         }(),
         0},
    };
    for (const Case& c : cases) {
        LabelDrawing d;
        const std::string error = layoutLabel(p, c.style, rect, encoding, {"text"}, d).error;
        if (c.module == 0) {
            EXPECT_NE(error.find("the bar code needs"), std::string::npos) << c.name << error;
            // A refused label must also be marked blank, so that no half-finished drawing reaches
            // the page.
            EXPECT_TRUE(d.blank) << c.name;
            continue;
        }
        ASSERT_EQ(error, "") << c.name;
        EXPECT_NEAR(d.barCode.module, c.module, 1e-9) << c.name;
        EXPECT_EQ(d.barCode.modules, 143) << c.name; // 10 quiet modules each side
        // Centred (to the dot when the bars stand on the printer's dots), the
        // quiet zones inside the printable width.
        const double leftGap = d.x - (rect.x + kDefaultMargin);
        const double rightGap = rect.x + rect.width - kDefaultMargin - (d.x + d.barCode.width);
        const double dot = c.style.dpi > 0 ? 72.0 / c.style.dpi : 0;
        // Moving the symbol to the grid shifts it by up to half a dot, which widens one gap and
        // narrows the other; the two may therefore differ by a whole dot.
        EXPECT_NEAR(leftGap, rightGap, dot + 1e-6) << c.name;
        if (dot > 0) // the bars' corner on the page's grid of dots
            EXPECT_NEAR(d.x / dot, std::round(d.x / dot), 1e-6) << c.name;
        EXPECT_GE(leftGap, -1e-6) << c.name;
        EXPECT_NEAR(d.barCode.width, 143 * c.module, 1e-6) << c.name;
        // The text stands below the bars, and its baseline stays above the bottom margin.
        EXPECT_GE(d.lines.at(0).baselineY, d.y + d.barCode.barHeight) << c.name;
        EXPECT_LE(d.lines.at(0).baselineY, rect.y + rect.height - kDefaultMargin) << c.name;
    }
    LabelDrawing d;
    LabelStyle s;
    s.minModule = 0.6 * kMm;
    // The complete message is fixed here, since it gives the user the width needed and the width
    // available, both in millimetres.
    EXPECT_EQ(layoutLabel(p, s, rect, encoding, {}, d).error,
              "the bar code needs 85.80 mm (143 modules with the quiet zones, at the smallest "
              "module 0.60 mm); the label's printable width is 63.67 mm");
}

// Round, elliptic and CD labels: the largest rectangle inside the shape, less
// the margin, beside a CD's hole.
TEST(Layout, PrintableAreaOfShapes) {
    struct Case {
        const char* name;
        LabelShape shape;
        double width, height, outer, hole;
        double areaWidth, areaHeight; // 0: only checked to lie inside
    } cases[] = {
        {"rectangle", LabelShape::Rectangle, 100, 50, 0, 0, 100, 50},
        {"round", LabelShape::Round, 144, 144, 0, 0, 144 / std::sqrt(2.0), 144 / std::sqrt(2.0)},
        {"ellipse", LabelShape::Ellipse, 200, 100, 0, 0, 200 / std::sqrt(2.0), 100 / std::sqrt(2.0)},
        {"cd", LabelShape::Cd, 332, 332, 166, 58, 0, 0},
    };
    for (const Case& c : cases) {
        Product p;
        p.shape = c.shape;
        p.labelWidth = c.width;
        p.labelHeight = c.height;
        p.outerRadius = c.outer;
        p.holeRadius = c.hole;
        LabelStyle style;
        // With no margin the result depends on the shape alone.
        style.margin = 0;
        // The label lies away from the origin, at 10, 20, so an area computed without the label's
        // own position would fail the centre checks.
        const LabelRect a = printableArea(p, style, {10, 20, c.width, c.height});
        if (c.areaWidth > 0) {
            EXPECT_NEAR(a.width, c.areaWidth, 1e-6) << c.name;
            EXPECT_NEAR(a.height, c.areaHeight, 1e-6) << c.name;
            EXPECT_NEAR(a.x + a.width / 2, 10 + c.width / 2, 1e-6) << c.name;
            EXPECT_NEAR(a.y + a.height / 2, 20 + c.height / 2, 1e-6) << c.name;
            continue;
        }
        // Inside the disc, clear of the hole, and larger than a third of the
        // band above the hole.
        const double cx = 10 + c.width / 2, cy = 20 + c.height / 2;
        // A disc is convex, so when the four corners lie inside it the whole rectangle does.
        for (double x : {a.x, a.x + a.width})
            for (double y : {a.y, a.y + a.height})
                EXPECT_LE(std::hypot(x - cx, y - cy), c.outer + 1e-6) << c.name;
        EXPECT_LE(a.y + a.height, cy - c.hole + 1e-6) << c.name;
        // The band above the hole is 332 wide and 166 - 58 = 108 high; a third of it is 11952
        // square points. The limit rules out a tiny rectangle that would pass the checks above.
        EXPECT_GT(a.width * a.height, (c.outer - c.hole) * c.outer / 1.5) << c.name;
    }
}

// The positions a run fills: first position, copies, a failed record blank.
TEST(Run, Positions) {
    Catalogue catalogue;
    catalogue.addDialogSheets();
    const Product& p = catalogue.find("Avery 5164"); // 6 labels
    const int fd = ::memfd_create("csv", 0);
    const std::string text = "n\n12\n345\n56\n78\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    ::lseek(fd, 0, SEEK_SET);
    auto source = openCsv(fd, "t", {});
    RunOptions options;
    // Subset C encodes digits in pairs, so the three digits of 345 cannot be encoded and give the
    // one failing record.
    options.encoder.mode = tavimo::Mode::SubsetC;
    options.firstPosition = 2;
    options.copies = 2;
    LabelRun run(p, *source, options);
    std::vector<RecordError> errors;
    run.onError = [&](const RecordError& e) {
        errors.push_back(e);
        // After true the run goes on with the records behind the failed one.
        return true;
    };
    std::vector<std::string> filled;
    PageDrawing page;
    // Pages are produced one at a time into the same PageDrawing, so whatever is needed from a
    // page must be taken before the next call.
    while (run.nextPage(page)) {
        std::string s;
        for (const LabelDrawing& l : page.labels)
            s += l.blank ? '.' : 'X';
        filled.push_back(s);
    }
    ::close(fd);
    EXPECT_EQ(filled, (std::vector<std::string>{".XX..X", "XXX..."}));
    // A failure is reported once per record and not once per copy, although it leaves two
    // positions blank. The record counter includes the failed one.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 3u);
    EXPECT_EQ(run.failures(), 1u);
    EXPECT_EQ(run.records(), 4u);
}

// A page drawn into an image surface, as a preview draws it: the outlines of
// a blank sheet, then a label's bars inside its rectangle.
TEST(DrawPage, PreviewInAnImage) {
    Catalogue catalogue;
    catalogue.addDialogSheets();
    const Product& p = catalogue.find("Avery 5163");
    LabelStyle style;
    style.outlines = true;
    PageDrawing page = blankPage(p, style);
    ASSERT_EQ(page.labels.size(), 10u);
    const double scale = 2; // pixels per point
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, int(page.width * scale), int(page.height * scale));
    // Cairo must flush its pending drawing before the pixels are read directly. The stride is in
    // bytes, so the row is found on the byte pointer before the cast to 32-bit pixels. The low
    // byte is blue; anything under 250 counts as dark, which also catches a thin or grey outline.
    const auto dark = [&](double x, double y) {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const auto pixel =
            reinterpret_cast<const std::uint32_t*>(data + int(y * scale) * stride)[int(x * scale)];
        return (pixel & 0xFF) < 250;
    };
    // Paints the surface white first, so a second call shows only the page's current state. The
    // page is captured by reference and may be changed between calls.
    const auto draw = [&] {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, scale, scale);
        drawPage(cr, page);
        cairo_destroy(cr);
    };
    draw();
    // A copy, because layoutLabel below writes into the same label this rectangle comes from.
    const LabelRect r = page.labels[3].rect;
    EXPECT_TRUE(dark(r.x + r.width / 2, r.y)); // the outline's top edge
    EXPECT_FALSE(dark(r.x + r.width / 2, r.y + r.height / 2));

    const auto encoding = tavimo::Encode(U"1111", {});
    // Fills one position of the blank sheet in place; the other nine stay as outlines.
    ASSERT_TRUE(layoutLabel(p, style, r, encoding, {}, page.labels[3]).ok);
    draw();
    const LabelDrawing& d = page.labels[3];
    const double middle = d.y + d.barCode.y + d.barCode.barHeight / 2;
    const double symbol = d.x + d.barCode.x; // the left quiet zone's edge
    // Bar positions are counted in modules from the quiet zone's left edge. Half a module further
    // is the middle of the first bar's first module, clear of the blurred edge.
    EXPECT_TRUE(dark(symbol + (d.barCode.bars.at(0).start + 0.5) * d.barCode.module, middle));
    // Five modules in is the middle of the ten modules of the left quiet zone.
    EXPECT_FALSE(dark(symbol + 5 * d.barCode.module, middle)); // the quiet zone
    cairo_surface_destroy(surface);
}

// A PDF appears under its name only through finish. A writer destroyed earlier, as when a run is
// broken off, must leave neither the target nor a working file behind.
TEST(PdfWriter, NoHalfWrittenFile) {
    TempFolder folder;
    const auto target = folder.path / "out.pdf";
    {
        PdfWriter writer(target.string());
        PageDrawing page;
        // US Letter in points, 8.5 x 11 inches at 72 to the inch.
        page.width = 612;
        page.height = 792;
        writer.addPage(page);
    } // destroyed unfinished
    EXPECT_TRUE(fs::is_empty(folder.path));
    {
        PdfWriter writer(target.string());
        PageDrawing page;
        page.width = 612;
        page.height = 792;
        writer.addPage(page);
        writer.finish();
    }
    EXPECT_TRUE(fs::exists(target));
    // The finished PDF is the only entry, so no working file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
    // A folder that does not exist is reported by the constructor, before any page has been drawn.
    EXPECT_THROW(PdfWriter((folder.path / "no-such-folder" / "x.pdf").string()), LabelsError);
}

} // namespace
