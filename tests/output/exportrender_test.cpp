// Size, margins and drawing of the exported picture, and the save dialog's
// file name and format rules.
#include "exportrender.h"
#include "platform.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// A stand-in for the bar code faces: the layout rules do not depend on the face.
const QString kFace = QStringLiteral("DejaVu Sans");
const QString kFontString = QStringLiteral("Ñ,BXl\"j~"); // start, data, checksum, stop

struct Measured {
    int W, H;
};

Measured measure(const QString& face, int pixels, const QString& text) {
    QFont font(face);
    font.setPixelSize(pixels);
    font.setKerning(false);
    const QFontMetrics fm(font);
    return {fm.horizontalAdvance(text), fm.height()};
}

TEST(ExportFontSize, WidthTimesFactorHalvedForHeightA) {
    struct Row {
        int width;
        ExportResolution r;
        bool heightA;
        int points;
    } rows[] = {
        {22, ExportResolution::R300, false, 88},   {22, ExportResolution::R600, false, 176},
        {22, ExportResolution::R600, true, 88},    {22, ExportResolution::R900, false, 264},
        {22, ExportResolution::R1200, false, 352}, {7, ExportResolution::R300, true, 14},
        {5, ExportResolution::R900, true, 30},     {11, ExportResolution::R1200, true, 88},
        {1, ExportResolution::R300, true, 2},      {0, ExportResolution::R600, false, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(exportFontSize(row.width, row.r, row.heightA), row.points)
            << "Width " << row.width << " factor " << exportMargins(row.r).factor;
    }
}

TEST(ExportPixels, PointsToPixelsAt96DpiRounded) {
    const int rows[][2] = {{72, 96}, {88, 117}, {176, 235}, {25, 33}, {10, 13}, {1, 1}, {0, 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(exportPixels(row[0]), row[1]) << row[0] << " points";
    }
}

// One row per resolution and height, with and without the human-readable
// line: the margins of the table and the size and positions they give.
TEST(LayoutExport, SizeAndMarginsPerResolution) {
    struct Row {
        ExportResolution r;
        int dpi, factor, c, E, b, a, depth;
    } rows[] = {
        {ExportResolution::R300, 300, 4, 20, 40, 10, 10, 25},
        {ExportResolution::R600, 600, 8, 40, 80, 20, 20, 50},
        {ExportResolution::R900, 900, 12, 60, 120, 30, 40, 75},
        {ExportResolution::R1200, 1200, 16, 80, 160, 40, 60, 100},
    };
    const int width = 6;
    const QString hrText = QStringLiteral("(00) 0 0614141 123456789 0");
    for (const Row& row : rows) {
        const ExportMargins& m = exportMargins(row.r);
        EXPECT_EQ(m.dpi, row.dpi);
        EXPECT_EQ(m.factor, row.factor);
        for (bool heightA : {false, true}) {
            for (bool hr : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << row.dpi << " dpi, height " << (heightA ? "A" : "D")
                             << (hr ? ", human readable" : ""));
                const ExportInput input{kFontString, kFace, width, row.r, heightA, hr, hrText};
                const ExportLayout layout = layoutExport(input);

                const int points = width * row.factor / (heightA ? 2 : 1);
                const int pixels = (points * 96 + 36) / 72;
                const Measured bar = measure(kFace, pixels, kFontString);
                EXPECT_EQ(layout.fontPixels, pixels);
                EXPECT_EQ(layout.W, bar.W);
                EXPECT_EQ(layout.H, bar.H);
                EXPECT_EQ(layout.size.width(), bar.W + row.E);
                EXPECT_EQ(layout.barCodeAt, QPoint(row.c, heightA ? row.b / 2 : row.b));
                EXPECT_EQ(layout.hasHumanReadable, hr);

                const int X = heightA ? 0 : row.b;
                if (!hr) {
                    EXPECT_EQ(layout.size.height(), bar.H + X + row.a);
                    continue;
                }
                const int hrPixels = (points * 7 / 24 * 96 + 36) / 72;
                const Measured line = measure(QStringLiteral("Arial"), hrPixels, hrText);
                EXPECT_EQ(layout.hrFontPixels, hrPixels);
                EXPECT_EQ(layout.Hh, line.H);
                EXPECT_EQ(layout.size.height(), bar.H + line.H + 2 * X + (heightA ? row.depth : 0));
                EXPECT_EQ(layout.humanReadableAt,
                          QPoint(row.c, heightA ? bar.H : row.b + 7 * bar.H / 8));
            }
        }
    }
}

// The worked examples: Width 22 in subset B at 600 dpi, heights D and A, and
// an SSCC-18 with its human-readable line at 300 dpi.
TEST(LayoutExport, WorkedExamples) {
    const ExportLayout d =
        layoutExport({kFontString, kFace, 22, ExportResolution::R600, false, false, {}});
    EXPECT_EQ(d.fontPixels, exportPixels(176));
    EXPECT_EQ(d.size, QSize(d.W + 80, d.H + 40));
    EXPECT_EQ(d.barCodeAt, QPoint(40, 20));

    const ExportLayout a =
        layoutExport({kFontString, kFace, 22, ExportResolution::R600, true, false, {}});
    EXPECT_EQ(a.fontPixels, exportPixels(88));
    EXPECT_EQ(a.size, QSize(a.W + 80, a.H + 20));
    EXPECT_EQ(a.barCodeAt, QPoint(40, 10));

    const ExportLayout s = layoutExport({kFontString, kFace, 22, ExportResolution::R300, false,
                                         true, QStringLiteral("(00) 1 2345678 901234567 5")});
    EXPECT_EQ(s.fontPixels, exportPixels(88));
    EXPECT_EQ(s.hrFontPixels, exportPixels(25));
    EXPECT_EQ(s.humanReadableAt, QPoint(20, 10 + 7 * s.H / 8));
    EXPECT_EQ(s.size.height(), s.H + s.Hh + 20);
}

bool isBlack(QRgb c) {
    return qGray(c) < 64;
}

// The human-readable line's white cell hides the lowest part of the bar code's
// cell; the rest of the picture is the white margins and black text, in greys.
TEST(RenderExport, TextsOnOpaqueWhiteCells) {
    // Full blocks stand in for the bars: they fill the text cell from side to side.
    const ExportInput input{QString(6, QChar(0x2588)), kFace, 12,
                            ExportResolution::R300,    false, true,
                            QStringLiteral("(00) 1")};
    const ExportLayout layout = layoutExport(input);
    const QImage image = renderExport(input);
    ASSERT_EQ(image.size(), layout.size);
    EXPECT_EQ(image.format(), QImage::Format_RGB32);

    bool grey = true;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            grey = grey && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
        }
    }
    EXPECT_TRUE(grey) << "coloured pixels in the picture";

    // Margins: left, top and right of the bar code cell, and the bottom rows.
    const QPoint at = layout.barCodeAt;
    const int midY = at.y() + layout.H / 3;
    EXPECT_EQ(image.pixel(at.x() / 2, midY), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(at.x() + layout.W / 2, at.y() / 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(image.width() - at.x() / 2, midY), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(at.x() + layout.W / 2, image.height() - 1), qRgb(255, 255, 255));
    EXPECT_TRUE(isBlack(image.pixel(at.x() + layout.W / 2, midY)));

    // The top row of the human-readable cell lies inside the bar code's cell:
    // white where the line's cell is, still black to the right of it.
    const int hrWidth = [&] {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(layout.hrFontPixels);
        return QFontMetrics(font).horizontalAdvance(input.humanReadableText);
    }();
    ASSERT_LT(hrWidth + 4, layout.W);
    const int y = layout.humanReadableAt.y() + 1;
    ASSERT_LT(y, at.y() + layout.H - 2);
    EXPECT_EQ(image.pixel(layout.humanReadableAt.x() + 1, y), qRgb(255, 255, 255));
    EXPECT_TRUE(isBlack(image.pixel(at.x() + layout.W - 3, y)));

    // The human-readable line itself is drawn.
    int black = 0;
    for (int yy = layout.humanReadableAt.y(); yy < layout.humanReadableAt.y() + layout.Hh; ++yy) {
        for (int x = layout.humanReadableAt.x(); x < layout.humanReadableAt.x() + hrWidth; ++x) {
            black += isBlack(image.pixel(x, yy)) ? 1 : 0;
        }
    }
    EXPECT_GT(black, 20);
}

// Width 48 at 1200 dpi with a long font string still exports; larger Widths
// are refused before anything is drawn, by the side, area and font limits.
TEST(LayoutExport, TooLargePicturesAreRefused) {
    const QString longString(20, QChar('W'));
    const ExportLayout ok =
        layoutExport({longString, kFace, 48, ExportResolution::R1200, false, false, {}});
    EXPECT_LE(ok.size.width(), kMaxExportSide);
    EXPECT_EQ(ok.fontPixels, 1024);

    struct Row {
        QString text;
        int width;
        QString message;
    } rows[] = {
        {longString, 100,
         QStringLiteral("The picture would be %1 x %2 pixels, larger than the "
                        "32000 pixels this program can export. Choose a "
                        "smaller Width or resolution.")},
        {QStringLiteral("WW"), 375,
         QStringLiteral("The picture would be %1 x %2 pixels, more than the 100 million pixels "
                        "this program can export. Choose a smaller Width or resolution.")},
        {longString, 2000,
         QStringLiteral("The bar code font would be 42667 pixels high, more than the 12000 "
                        "pixels this program can draw. Choose a smaller Width or resolution.")},
        {longString, 0,
         QStringLiteral("The Width 0 is too small to export a picture. Choose a larger Width.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        const ExportInput input{row.text, kFace, row.width, ExportResolution::R1200,
                                false,    false, {}};
        QString expected = row.message;
        if (expected.contains(QStringLiteral("%1"))) {
            const int pixels = exportPixels(row.width * 16);
            const Measured m = measure(kFace, pixels, row.text);
            expected = expected.arg(m.W + 160).arg(m.H + 40 + 60);
        }
        try {
            renderExport(input);
            ADD_FAILURE() << "no refusal";
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), expected);
        }
    }
}

TEST(ExportFileName, ExtensionOfTheSelectedFilter) {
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
        {"/home/u/code.bmp", 7, "/home/u/code.png"},
        {"/home/u/label.tar.gz", 2, "/home/u/label.tar.gif"},
        {"/home/u/code.", 3, "/home/u/code.jpg"},
        {"/home/my.pictures/code", 2, "/home/my.pictures/code.gif"},
        {"/home/my.pictures/code.jpeg", 3, "/home/my.pictures/code.jpg"},
        {"/home/u/.code", 1, "/home/u/.bmp"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(exportFileName(QString::fromUtf8(row.chosen), row.filter),
                  QString::fromUtf8(row.result))
            << row.chosen << " filter " << row.filter;
    }
}

TEST(ExportFilter, FormatsAndQtFilterText) {
    EXPECT_EQ(formatForFilter(1), ImageFormat::Bmp);
    EXPECT_EQ(formatForFilter(2), ImageFormat::Gif);
    EXPECT_EQ(formatForFilter(3), ImageFormat::Jpeg);
    EXPECT_EQ(formatForFilter(4), ImageFormat::Png);
    EXPECT_EQ(formatForFilter(0), ImageFormat::Png);
    EXPECT_EQ(formatForFilter(5), ImageFormat::Png);

    const QString qt = exportQtFilter();
    EXPECT_EQ(qt, QStringLiteral("Windows BMP file (*.bmp);;Windows GIF file (*.gif);;"
                                 "Windows JPG file (*.jpg);;Windows PNG file (*.png)"));
    const QStringList entries = qt.split(QStringLiteral(";;"));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(exportFilterIndex(entries[i]), i + 1);
    }
    EXPECT_EQ(exportFilterIndex(QStringLiteral("All files (*)")), 0);
    EXPECT_EQ(entries[kExportInitialFilterIndex - 1], QStringLiteral("Windows GIF file (*.gif)"));
}

} // namespace
