// The export dialog's filter, the file names it gives and the settings
// file's texts of its choices.
#include "exportfilters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavimo;

namespace {

TEST(ExportFilters, FilterTable) {
    struct Row {
        int index, kept;
        ImageFormat format;
        const char* suffix;
    } rows[] = {
        {1, 1, ImageFormat::Bmp, "bmp"},  {2, 2, ImageFormat::Gif, "gif"},
        {3, 3, ImageFormat::Jpeg, "jpg"}, {4, 4, ImageFormat::Png, "png"},
        {5, 5, ImageFormat::Pdf, "pdf"},  {6, 6, ImageFormat::Svg, "svg"},
        {7, 7, ImageFormat::Eps, "eps"},  {0, 4, ImageFormat::Png, "png"},
        {8, 4, ImageFormat::Png, "png"},  {-1, 4, ImageFormat::Png, "png"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(exportFilter(row.index).index, row.kept) << row.index;
        EXPECT_EQ(exportFilter(row.index).format, row.format) << row.index;
        EXPECT_EQ(exportFilterSuffix(row.index), row.suffix) << row.index;
        EXPECT_EQ(exportFilterSettingsText(row.index), row.suffix) << row.index;
        EXPECT_EQ(exportFilterFromSettings(row.suffix), row.kept);
        EXPECT_EQ(exportFilterIndexOf(row.format), row.kept);
    }
    EXPECT_EQ(exportFilterFromSettings("tif"), 4);
    EXPECT_EQ(
        exportFilterEntries(),
        (std::vector<std::string>{"Windows BMP file (*.bmp)", "Windows GIF file (*.gif)",
                                  "Windows JPG file (*.jpg)", "Windows PNG file (*.png)",
                                  "PDF file (*.pdf)", "SVG file (*.svg)", "EPS file (*.eps)"}));
    EXPECT_EQ(kExportInitialFilterIndex, 2);
    EXPECT_EQ(exportFilterSuffix(kExportInitialFilterIndex), "gif");
}

TEST(ExportFilters, ResolutionSettingsTexts) {
    struct Row {
        int dpi;
        const char* text;
    } rows[] = {{300, "300"},   {600, "600"}, {900, "900"},
                {1200, "1200"}, {72, "300"},  {2400, "300"}};
    for (const Row& row : rows)
        EXPECT_EQ(exportDpiSettingsText(row.dpi), row.text) << row.dpi;
    EXPECT_EQ(exportDpiFromSettings("1200"), 1200);
    EXPECT_EQ(exportDpiFromSettings("900"), 900);
    EXPECT_EQ(exportDpiFromSettings("600"), 600);
    EXPECT_EQ(exportDpiFromSettings("300"), 300);
    EXPECT_EQ(exportDpiFromSettings("72"), 300);
    EXPECT_EQ(exportDpiFromSettings(""), 300);
}

TEST(ExportFilters, FileNameTakesTheFilterExtension) {
    struct Row {
        const char* chosen;
        int filter;
        const char* result;
    } rows[] = {
        {"/home/u/code", 2, "/home/u/code.gif"},
        {"/home/u/code.png", 3, "/home/u/code.jpg"},
        {"/home/u/code", 1, "/home/u/code.bmp"},
        {"/home/u/code.gif", 4, "/home/u/code.png"},
        {"/home/u/code.GIF", 2, "/home/u/code.gif"},
        {"/home/u/code.bmp", 0, "/home/u/code.png"},
        {"/home/u/code.bmp", 8, "/home/u/code.png"},
        {"/home/u/code.png", 5, "/home/u/code.pdf"},
        {"/home/u/code", 6, "/home/u/code.svg"},
        {"/home/u/code.gif", 7, "/home/u/code.eps"},
        {"/home/u/label.tar.gz", 2, "/home/u/label.tar.gif"},
        {"/home/u/code.", 3, "/home/u/code.jpg"},
        {"/home/my.pictures/code", 2, "/home/my.pictures/code.gif"},
        {"/home/my.pictures/code.jpeg", 3, "/home/my.pictures/code.jpg"},
        {"/home/u/.code", 1, "/home/u/.code.bmp"},
        {".code", 2, ".code.gif"},
        {"/home/u/.code.png", 3, "/home/u/.code.jpg"},
        {"/home/u/..", 4, "/home/u/..png"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(exportFileName(row.chosen, row.filter), row.result)
            << row.chosen << " filter " << row.filter;
}

} // namespace
