// Label text goes through the one shaping path (tavimo/picture/text.h):
// Hebrew is laid out right to left, a combining accent stays on its base, a
// character no installed face has is reported with its record and line, and
// the shaped words reach the PDF as text. The pictures' line is shaped there
// too, in the program's own face.
#include <tavimo/encoder.h>
#include <tavimo/labels/records.h>
#include <tavimo/labels/render.h>
#include <tavimo/labels/run.h>
#include <tavimo/labels/sheets.h>
#include <tavimo/picture/text.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace tavimo::labels;
namespace text = tavimo::text;

text::FontSpec Liberation(double size = 10) {
    text::FontSpec font;
    font.family = "Liberation Sans";
    font.size = size;
    return font;
}

TEST(LabelText, HebrewRightToLeft) {
    const auto line = text::TextShaper::shared().shape("שלום", Liberation());
    EXPECT_TRUE(line.missing.empty());
    ASSERT_EQ(line.runs.size(), 1u);
    const auto& run = line.runs[0];
    EXPECT_TRUE(run.backward);
    ASSERT_EQ(run.glyphs.size(), 4u);
    // Visual order: the last letter (final mem) leftmost, the first (shin) rightmost.
    for (std::size_t g = 1; g < run.glyphs.size(); ++g)
        EXPECT_GT(run.glyphs[g].x, run.glyphs[g - 1].x);
    EXPECT_GT(line.width, 10.0);
}

TEST(LabelText, MixedDirectionsKeepEachRunsOrder) {
    const auto line = text::TextShaper::shared().shape("AB שלום CD", Liberation());
    ASSERT_GE(line.runs.size(), 3u);
    EXPECT_FALSE(line.runs.front().backward);
    EXPECT_EQ(line.runs.front().text.substr(0, 2), "AB");
    EXPECT_EQ(line.runs.back().text.substr(line.runs.back().text.size() - 2), "CD");
}

TEST(LabelText, CombiningAccentOnItsBase) {
    const auto line = text::TextShaper::shared().shape("e\xCC\x81", Liberation(20));
    EXPECT_TRUE(line.missing.empty());
    ASSERT_EQ(line.runs.size(), 1u);
    const auto& run = line.runs[0];
    // One cluster; the accent (when not composed) over the e, not after it.
    ASSERT_EQ(run.clusters.size(), 1u);
    const double plainWidth = text::TextShaper::shared().shape("e", Liberation(20)).width;
    EXPECT_NEAR(line.width, plainWidth, 0.01);
    for (const auto& g : run.glyphs)
        EXPECT_LT(g.x, plainWidth);
}

TEST(LabelText, FallbackAndMissing) {
    auto& shaper = text::TextShaper::shared();
    // U+05D0 is not in every Sans face asked for by name: a face that has it
    // is found. U+E0000 is no character at all: no face has it.
    const auto line = shaper.shape("a\u05D0b\U000E0000", Liberation());
    EXPECT_EQ(line.missing, std::u32string(U"\U000E0000"));
    std::size_t glyphs = 0;
    for (const auto& run : line.runs)
        glyphs += run.glyphs.size();
    EXPECT_EQ(glyphs, 3u);
    EXPECT_EQ(shaper.missingCharacters("plain", Liberation()), std::u32string());
    EXPECT_EQ(text::describeCharacters(U"\U000E0000"), "U+E0000 (\U000E0000)");
}

// The program's own face of the pictures' line shapes alone: no other face
// stands in, a character it lacks keeps its place (the face's missing glyph,
// as the pictures have always drawn it) and is named.
TEST(LineFace, ShapedAloneMissingNamed) {
    const struct {
        std::u32string text;
        std::u32string missing;
    } rows[] = {
        {U"(00) 012345678901234560", U""},
        {U"Café ½", U""},
        {U"aאbא", U"א"},
        {U"x󠀀", U"󠀀"},
    };
    const text::Face& face = text::builtInLineFace();
    text::FontSpec font;
    font.face = &face;
    font.size = 8;
    for (const auto& row : rows) {
        SCOPED_TRACE(tavimo::ToUtf8(row.text));
        const auto line = text::TextShaper::shared().shape(row.text, font);
        EXPECT_EQ(line.missing, row.missing);
        std::size_t glyphs = 0;
        for (const auto& run : line.runs) {
            EXPECT_EQ(run.face, &face);
            glyphs += run.glyphs.size();
        }
        EXPECT_EQ(glyphs, row.text.size());
        EXPECT_GT(line.width, 0.0);
    }
}

// Subdivisions put every position on the grid (a picture's 1/64 pixel),
// each advance rounded there: the line's width stays within a grid step a
// glyph of the exact one.
TEST(LineFace, SubdivisionsPutPositionsOnTheGrid) {
    text::FontSpec font;
    font.face = &text::builtInLineFace();
    font.size = 35;
    const std::u32string digits = U"(00) 012345678901234560";
    const double exact = text::TextShaper::shared().shape(digits, font).width;
    font.subdivisions = 64;
    const auto line = text::TextShaper::shared().shape(digits, font);
    for (const auto& g : line.runs.at(0).glyphs)
        EXPECT_DOUBLE_EQ(g.x * 64, std::round(g.x * 64)) << g.x;
    EXPECT_NEAR(line.width, exact, double(digits.size()) / 64);
}

// Each glyph's text is its cluster's, on the cluster's last glyph: read in
// logical order, the texts give the line back.
TEST(LabelText, GlyphTextsGiveTheTextBack) {
    for (const char* utf8 : {"Cafe\xCC\x81 AV", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"}) {
        const auto line = text::TextShaper::shared().shape(utf8, Liberation());
        ASSERT_EQ(line.runs.size(), 1u) << utf8;
        const auto& run = line.runs[0];
        const std::vector<std::u32string> texts = text::glyphTexts(run);
        ASSERT_EQ(texts.size(), run.glyphs.size());
        std::u32string joined;
        for (std::size_t n = 0; n < texts.size(); ++n)
            joined += texts[run.backward ? texts.size() - 1 - n : n];
        EXPECT_EQ(joined, tavimo::FromUtf8(utf8));
    }
}

// The run reports the record with the missing character and draws the others.
TEST(LabelText, RunReportsMissingAndDrawsShapedText) {
    Catalogue catalogue;
    catalogue.addDialogSheets();
    const Product& product = catalogue.find("Avery 5160");
    const int fd = ::memfd_create("csv", 0);
    const std::string csv = "code,name\nA1,שלום עולם\nA2,Cafe\xCC\x81\nA3,x\U000E0000y\n";
    ASSERT_EQ(::write(fd, csv.data(), csv.size()), ssize_t(csv.size()));
    ::lseek(fd, 0, SEEK_SET);
    auto source = openCsv(fd, "t", {});
    RunOptions options;
    options.barcode = "code";
    options.text = {"name"};
    LabelRun run(product, *source, options);
    std::vector<RecordError> errors;
    run.onError = [&](const RecordError& e) {
        errors.push_back(e);
        return true;
    };
    const auto folder =
        std::filesystem::temp_directory_path() / ("labeltext-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string pdf = (folder / "t.pdf").string();
    {
        PdfWriter writer(pdf);
        PageDrawing page;
        while (run.nextPage(page))
            writer.addPage(page);
        writer.finish();
    }
    ::close(fd);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 4u);
    EXPECT_NE(errors[0].message.find("U+E0000"), std::string::npos) << errors[0].message;
    EXPECT_NE(errors[0].message.find("text line 1"), std::string::npos) << errors[0].message;

    std::string words;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(("pdftotext '" + pdf + "' -").c_str(), "r"),
                                               ::pclose);
    ASSERT_TRUE(pipe);
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        words.append(buffer.data(), n);
    std::filesystem::remove_all(folder);
    EXPECT_NE(words.find("שלום"), std::string::npos) << words;
    EXPECT_NE(words.find("עולם"), std::string::npos) << words;
    EXPECT_NE(words.find("Caf"), std::string::npos) << words;
}

} // namespace
