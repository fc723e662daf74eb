// The export drawn with the bundled bar code faces: the face is the one
// asked for, and the picture shows bars inside white margins.
#include "barcodefaces.h"
#include "exportrender.h"
#include "imagewriters.h"

#include <QFontInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// Counts the runs of black pixels in row y over the half-open range from..to. A run counts at its
// first pixel, so white, black, black, white, black gives 2. A run already under way at from
// counts too, and an empty range gives 0.
int blackRuns(const QImage& image, int y, int from, int to) {
    int runs = 0;
    bool inBlack = false;
    for (int x = from; x < to; ++x) {
        const bool black = qGray(image.pixel(x, y)) < 128;
        runs += black && !inBlack ? 1 : 0;
        inBlack = black;
    }
    return runs;
}

TEST(ExportWithBarCodeFaces, DrawsBarsInTheChosenFace) {
    ASSERT_GT(registerBarCodeFaces(), 0);
    // The flags must agree with the face by hand: here the "a" faces go with heightA and the
    // StrivaneChr faces with hr.
    struct Row {
        const char* face;
        ExportResolution r;
        bool heightA;
        bool hr;
    } rows[] = {
        {"StrivaneAB d", ExportResolution::R600, false, false},
        {"StrivaneAB a", ExportResolution::R300, true, false},
        {"StrivaneChr d", ExportResolution::R300, false, true},
        {"StrivaneChr a", ExportResolution::R1200, true, true},
    };
    QTemporaryDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.face);
        const ExportInput input{QStringLiteral("!ABC12345~"),
                                QString::fromLatin1(row.face),
                                12,
                                row.r,
                                row.heightA,
                                row.hr,
                                QStringLiteral("(00) 12345")};
        const ExportLayout layout = layoutExport(input);
        QFont font(input.faceName);
        font.setPixelSize(layout.fontPixels);
        // QFont merely repeats the family it was asked for. QFontInfo reports the face actually
        // matched, so a silent substitution fails here.
        EXPECT_EQ(QFontInfo(font).family(), input.faceName);

        const QImage image = renderExport(input);
        ASSERT_EQ(image.size(), layout.size);
        const ExportMargins& m = exportMargins(row.r);
        EXPECT_EQ(image.width(), layout.W + m.extraWidth);
        const int y = layout.barCodeAt.y() + layout.H / 4;
        // A Code 128 symbol has three bars, so the ten characters would give about thirty runs; 20
        // leaves some slack.
        EXPECT_GE(blackRuns(image, y, 0, image.width()), 20);
        EXPECT_EQ(blackRuns(image, y, 0, m.left), 0);
        EXPECT_EQ(blackRuns(image, y, m.left + layout.W, image.width()), 0);
        EXPECT_EQ(blackRuns(image, image.height() - 1, 0, image.width()), 0);

        // A few grey levels at most: the GIF keeps the picture exactly.
        const QString file = dir.filePath(QStringLiteral("bars.gif"));
        writeImage(image, file, ImageFormat::Gif);
        const QImage back(file);
        ASSERT_EQ(back.size(), image.size());
        // QImage's comparison also compares formats, so the picture read back is converted before
        // its pixels are compared.
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);
    }
}

} // namespace
