// Each picture writer's file read back: size, format, pixels and the header
// fields that carry no resolution; and the errors for files that cannot be
// created or written.
#include <tavimo/picture/imagewriters.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <sys/resource.h>

#include <gif_lib.h>
#include <jpeglib.h>

using namespace tavimo;

namespace {

// A file that cannot be opened reads as empty, so the size checks in the tests fail before any
// byte is indexed.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each byte goes through uchar first, because a plain char may be signed and a byte such as 0x96
// would then fill the upper bits with ones. The caller makes sure that four bytes follow the
// offset. The bytes 36 00 00 00 in hex give 54.
quint32 le32(const QByteArray& b, int at) {
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 |
           quint32(uchar(b[at + 2])) << 16 | quint32(uchar(b[at + 3])) << 24;
}
quint16 le16(const QByteArray& b, int at) {
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}
// PNG stores its numbers with the highest byte first: 00 00 00 25 in hex is 37.
quint32 be32(const QByteArray& b, int at) {
    return quint32(uchar(b[at])) << 24 | quint32(uchar(b[at + 1])) << 16 |
           quint32(uchar(b[at + 2])) << 8 | quint32(uchar(b[at + 3]));
}

// Black bars and grey edges on white, like an exported bar code, at an odd
// width so that BMP rows need padding, and not symmetric so that a flipped or
// mirrored picture shows.
QImage barsPicture() {
    QImage image(37, 23, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 2; y < 18; ++y) {
        for (int x = 3; x < 33; ++x) {
            // The pattern repeats every 7 columns: two black, one of grey 96, one of grey 200,
            // three white. As x starts at 3, the first column drawn is the grey 200.
            const int module = x % 7;
            const int grey = module < 2 ? 0 : module == 2 ? 96 : module == 3 ? 200 : 255;
            image.setPixel(x, y, qRgb(grey, grey, grey));
        }
    }
    // The two corner marks add the greys 50 and 150 to 0, 96, 200 and 255, which makes the six
    // colours the GIF test counts. They also tell the top left from the bottom right.
    image.setPixel(0, 0, qRgb(50, 50, 50));
    image.setPixel(36, 22, qRgb(150, 150, 150));
    return image;
}

// Every one of the 256 grey levels: as many colours as a GIF palette holds.
QImage greyLevelsPicture() {
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Four rows of 64 pixels run through all the levels once, so the 64 rows hold each
            // level 16 times.
            const int level = (y * 64 + x) % 256;
            image.setPixel(x, y, qRgb(level, level, level));
        }
    }
    return image;
}

// Black and white alone, which a PNG keeps at one bit a pixel.
QImage blackAndWhitePicture() {
    QImage image = barsPicture();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           qGray(image.pixel(x, y)) < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// Pixels that compress badly, for files larger than a few kilobytes.
QImage noisePicture() {
    QImage image(400, 400, QImage::Format_RGB32);
    // The fixed seed repeats the same noise on every run with the same C library.
    std::srand(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb(std::rand() & 255, std::rand() & 255, std::rand() & 255));
        }
    }
    return image;
}

// The writers take grey levels; the pictures here are greys already.
Picture toPicture(const QImage& image) {
    Picture picture = Picture::make(image.width(), image.height());
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.ownRow(y)[x] = std::uint8_t(qGray(image.pixel(x, y)));
    return picture;
}

void writeImage(const QImage& image, const QString& path, ImageFormat format) {
    // The qualified name reaches the library's writer and not this helper of the same name. The
    // path is passed in the encoding of the file system.
    tavimo::writeImage(toPicture(image), QFile::encodeName(path).toStdString(), format);
}

QString messageOf(const PictureError& e) {
    return QString::fromUtf8(e.what());
}

int differentPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        // No count of pixels can be -1, so pictures of different sizes, or a file that didn't
        // load, fail a comparison with 0.
        return -1;
    }
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // The mask drops the alpha byte, so only the colours are compared.
            count += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF) ? 1 : 0;
        }
    }
    return count;
}

// The mean absolute difference per colour channel, from 0 to 255. The second picture is read at
// the first one's coordinates, so the sizes must be checked before the call.
double meanError(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

// The defaults are what a failed decoding leaves: no images, no palette and a null picture. The
// palette size counts the entries of the colour map, while paletteColours gathers just the colours
// that pixels use.
struct GifContent {
    QString version;
    int paletteSize = 0;
    int imageCount = 0;
    bool transparent = false;
    bool interlaced = false;
    std::set<QRgb> paletteColours;
    QImage pixels;
};

GifContent decodeGif(const QString& path) {
    GifContent content;
    const QByteArray bytes = readAll(path);
    content.version = QString::fromLatin1(bytes.left(6));
    int error = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif) {
        return content;
    }
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
        content.imageCount = gif->ImageCount;
        const SavedImage& image = gif->SavedImages[0];
        // An image's own colour map takes precedence over the one shared by the whole file.
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        content.paletteSize = map ? map->ColorCount : 0;
        content.interlaced = image.ImageDesc.Interlace;
        for (int i = 0; i < image.ExtensionBlockCount; ++i) {
            const ExtensionBlock& block = image.ExtensionBlocks[i];
            // The lowest bit of the first byte in a graphics control block says that one palette
            // index is transparent.
            if (block.Function == GRAPHICS_EXT_FUNC_CODE && block.ByteCount >= 1 &&
                (block.Bytes[0] & 1)) {
                content.transparent = true;
            }
        }
        const int w = image.ImageDesc.Width;
        const int h = image.ImageDesc.Height;
        content.pixels = QImage(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The raster is one palette index a pixel, row after row without padding, so pixel
                // (x, y) is at y * w + x.
                const GifColorType& c = map->Colors[image.RasterBits[y * w + x]];
                content.pixels.setPixel(x, y, qRgb(c.Red, c.Green, c.Blue));
                content.paletteColours.insert(qRgb(c.Red, c.Green, c.Blue));
            }
        }
    }
    // Closing frees the saved images and the colour maps, so whatever the tests need has been
    // copied by now.
    DGifCloseFile(gif, &error);
    return content;
}

// The manager must stay the first member: libjpeg hands back a pointer to it, and jpegDecodeExit
// casts that to the whole structure to find the jump buffer.
struct JpegDecodeError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's own error_exit ends the process. It must not return to the library, so this one jumps
// back into decodeJpegInto.
void jpegDecodeExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegDecodeError*>(cinfo->err)->jump, 1);
}

// The picture belongs to the caller, so that a jump out of libjpeg passes over no local object
// here whose destructor would have to run.
bool decodeJpegInto(FILE* in, QImage& out) {
    jpeg_decompress_struct cinfo;
    JpegDecodeError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegDecodeExit;
    // setjmp returns 0 when first called and 1 after a jump from jpegDecodeExit. It has to be set
    // before the first library call that can report an error.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, in);
    jpeg_read_header(&cinfo, TRUE);
    // Set between reading the header, which chooses a default, and starting the decompression,
    // which uses it. Three bytes a pixel then match Format_RGB888.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each row's address is asked for, since QImage pads its rows to a multiple of 4 bytes: 37
        // pixels take 111 bytes but 112 are kept.
        JSAMPROW row = out.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

QImage decodeJpeg(const QString& path) {
    QImage image;
    FILE* in = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (in) {
        if (!decodeJpegInto(in, image)) {
            // A picture decoded part way is thrown away, so a damaged file gives a null picture,
            // just as one that cannot be opened does, and fails the caller's size check.
            image = QImage();
        }
        std::fclose(in);
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

// The JPEG markers up to the start of the scan, with their segments.
std::vector<std::pair<int, QByteArray>> jpegSegments(const QByteArray& b) {
    std::vector<std::pair<int, QByteArray>> segments;
    // Skips the two bytes of the start marker, which has no length.
    int at = 2;
    while (at + 4 <= b.size() && uchar(b[at]) == 0xFF) {
        const int marker = uchar(b[at + 1]);
        // The length counts its own two bytes but not the marker. A segment at 2 with length 16
        // thus has 14 bytes of data from 6 on, and the next marker is at 20.
        const int length = uchar(b[at + 2]) << 8 | uchar(b[at + 3]);
        segments.emplace_back(marker, b.mid(at + 4, length - 2));
        // Compressed data without a length follows the scan header, so stepping by lengths cannot
        // go on.
        if (marker == 0xDA) {
            break;
        }
        at += 2 + length;
    }
    return segments;
}

// Each test gets a folder of its own, which is removed together with the fixture.
class ImageWriters : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(ImageWriters, BmpIs24BitBottomUpWithoutResolution) {
    const QImage picture = barsPicture();
    const QString file = path("bars.bmp");
    writeImage(picture, file, ImageFormat::Bmp);

    const QByteArray b = readAll(file);
    // Rows are padded to a multiple of 4 bytes: 37 * 3 = 111 becomes 112, so the whole file is 54
    // + 112 * 23 = 2630 bytes.
    const int rowBytes = (37 * 3 + 3) / 4 * 4;
    ASSERT_EQ(b.size(), 54 + rowBytes * 23);
    EXPECT_EQ(b.left(2), QByteArray("BM"));
    EXPECT_EQ(le32(b, 2), quint32(b.size()));
    EXPECT_EQ(le32(b, 10), 54u); // pixel data offset
    EXPECT_EQ(le32(b, 14), 40u); // BITMAPINFOHEADER
    EXPECT_EQ(le32(b, 18), 37u); // width
    EXPECT_EQ(le32(b, 22), 23u); // height, positive: bottom-up
    EXPECT_EQ(le16(b, 26), 1);   // planes
    EXPECT_EQ(le16(b, 28), 24);  // bits per pixel
    EXPECT_EQ(le32(b, 30), 0u);  // BI_RGB
    EXPECT_EQ(le32(b, 38), 0u);  // x pixels per metre
    EXPECT_EQ(le32(b, 42), 0u);  // y pixels per metre
    // The first stored row is the bottom one; its last pixel is the grey 150.
    EXPECT_EQ(uchar(b[54 + 36 * 3]), 150);
    // A pixel is stored as blue, green, red, so this is the red byte, and the line above checks
    // the blue one.
    EXPECT_EQ(uchar(b[54 + 36 * 3 + 2]), 150);

    const QImage back(file, "BMP");
    EXPECT_EQ(differentPixels(back, picture), 0);
}

TEST_F(ImageWriters, GifKeepsFewColoursExactly) {
    const QImage picture = barsPicture();
    const QString file = path("bars.gif");
    writeImage(picture, file, ImageFormat::Gif);

    const GifContent gif = decodeGif(file);
    EXPECT_TRUE(gif.version == QLatin1String("GIF87a") || gif.version == QLatin1String("GIF89a"))
        << gif.version.toStdString();
    EXPECT_EQ(gif.imageCount, 1);
    EXPECT_FALSE(gif.transparent);
    EXPECT_FALSE(gif.interlaced);
    // A GIF colour map has a power of two entries, so six colours need at least 8. The size is
    // therefore checked as a range and the colours in use are counted separately.
    EXPECT_GE(gif.paletteSize, 2);
    EXPECT_LE(gif.paletteSize, 256);
    EXPECT_EQ(gif.pixels.size(), picture.size());
    EXPECT_EQ(differentPixels(gif.pixels, picture), 0);
    // The palette in use is the picture's own: white, black and four greys.
    EXPECT_EQ(gif.paletteColours.size(), 6u);
}

TEST_F(ImageWriters, GifKeepsAllGreyLevelsExactly) {
    const QImage picture = greyLevelsPicture();
    const QString file = path("greys.gif");
    writeImage(picture, file, ImageFormat::Gif);

    const GifContent gif = decodeGif(file);
    EXPECT_EQ(gif.paletteSize, 256);
    EXPECT_EQ(gif.paletteColours.size(), 256u);
    EXPECT_EQ(differentPixels(gif.pixels, picture), 0);
}

TEST_F(ImageWriters, PngIsPlainWithoutPhysOrInterlace) {
    // Greyscale at 8 bits a pixel, or 1 bit for black and white alone; both
    // come back with exactly the same pixels.
    const struct {
        QImage picture;
        int bitDepth;
    } cases[] = {{barsPicture(), 8}, {blackAndWhitePicture(), 1}};
    for (const auto& c : cases) {
        const QString file = path("bars.png");
        // An existing longer file is replaced, not partly overwritten.
        {
            // The inner scope closes this file, and so flushes it, before the writer opens the
            // same path.
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(100000, 'x'));
        }
        writeImage(c.picture, file, ImageFormat::Png);

        const QByteArray b = readAll(file);
        // The signature takes 8 bytes and the IHDR chunk 25, so the fixed offsets read below all
        // exist.
        ASSERT_GT(b.size(), 33);
        EXPECT_EQ(b.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        QStringList chunks;
        for (int at = 8; at + 8 <= b.size();) {
            const quint32 length = be32(b, at);
            chunks << QString::fromLatin1(b.mid(at + 4, 4));
            // Besides its data a chunk has a length, a type and a checksum of 4 bytes each. IHDR
            // starts at 8 with 13 bytes of data, so the next chunk starts at 8 + 25 = 33.
            at += 12 + int(length);
        }
        EXPECT_EQ(chunks.first(), QStringLiteral("IHDR"));
        EXPECT_EQ(chunks.last(), QStringLiteral("IEND"));
        EXPECT_FALSE(chunks.contains(QStringLiteral("pHYs")));
        EXPECT_EQ(be32(b, 16), 37u);
        EXPECT_EQ(be32(b, 20), 23u);
        EXPECT_EQ(uchar(b[24]), c.bitDepth);
        EXPECT_EQ(uchar(b[25]), 0); // greyscale
        EXPECT_EQ(uchar(b[28]), 0); // not interlaced

        const QImage back(file, "PNG");
        EXPECT_EQ(differentPixels(back, c.picture), 0);
    }
}

TEST_F(ImageWriters, JpegIsBaselineQuality90WithoutDensity) {
    const QImage picture = barsPicture();
    const QString file = path("bars.jpg");
    writeImage(picture, file, ImageFormat::Jpeg);

    const QByteArray b = readAll(file);
    ASSERT_GT(b.size(), 20);
    EXPECT_EQ(b.left(2), QByteArray("\xFF\xD8", 2));
    bool baseline = false, otherFrame = false, jfif = false;
    int firstLuminanceQuant = -1;
    for (const auto& [marker, data] : jpegSegments(b)) {
        if (marker == 0xC0) {
            baseline = true;
            // The frame's data starts with the sample precision, so the height is at 1, the width
            // at 3 and the number of components at 5.
            EXPECT_EQ(uchar(data[1]) << 8 | uchar(data[2]), 23); // height
            EXPECT_EQ(uchar(data[3]) << 8 | uchar(data[4]), 37); // width
            EXPECT_EQ(uchar(data[5]), 3);                        // colour
        } else if (marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC) {
            // 0xC4 and 0xCC lie within the range of frame markers but carry coding tables, so they
            // don't count as another kind of frame.
            otherFrame = true;
        } else if (marker == 0xE0 && data.startsWith(QByteArray("JFIF\0", 5))) {
            jfif = true;
            // The name takes 5 bytes and the version 2, which puts the unit at 7. With unit 0 the
            // densities of 1 and 1 give only the shape of a pixel, not a resolution.
            EXPECT_EQ(uchar(data[7]), 0);                         // no density unit
            EXPECT_EQ(uchar(data[8]) << 8 | uchar(data[9]), 1);   // X density
            EXPECT_EQ(uchar(data[10]) << 8 | uchar(data[11]), 1); // Y density
        } else if (marker == 0xDB && firstLuminanceQuant < 0) {
            // The first byte of the segment holds the precision and the table's number, so the
            // first entry is at 1. Later tables are passed over.
            firstLuminanceQuant = uchar(data[1]);
        }
    }
    EXPECT_TRUE(baseline);
    EXPECT_FALSE(otherFrame);
    EXPECT_TRUE(jfif);
    // The standard table's 16 scaled to quality 90: (16 * 20 + 50) / 100.
    EXPECT_EQ(firstLuminanceQuant, 3);

    const QImage back = decodeJpeg(file);
    // Asserted first because meanError needs equal sizes. JPEG loses detail at the hard edges, so
    // the mean error is bounded and not required to be 0.
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_LT(meanError(back, picture), 8.0);
}

const ImageFormat kFormats[] = {ImageFormat::Bmp, ImageFormat::Gif, ImageFormat::Jpeg,
                                ImageFormat::Png};

TEST_F(ImageWriters, UncreatableFileNamesTheFileAndTheReason) {
    const QString blocker = path("plain-file");
    {
        QFile f(blocker);
        // A plain file, so that using it as a folder fails for a different reason than a folder
        // that doesn't exist.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Row {
        QString file;
        QString reason;
    } rows[] = {
        {path("missing-folder/code.png"), QStringLiteral("No such file or directory")},
        {blocker + QStringLiteral("/code.png"), QStringLiteral("Not a directory")},
        {dir.path(), QStringLiteral("Is a directory")},
    };
    for (const Row& row : rows) {
        for (ImageFormat format : kFormats) {
            try {
                writeImage(barsPicture(), row.file, format);
                ADD_FAILURE() << "no error for " << row.file.toStdString();
            } catch (const PictureError& e) {
                EXPECT_EQ(
                    messageOf(e),
                    QStringLiteral("Cannot create file \"%1\". %2").arg(row.file, row.reason));
            }
        }
    }
    // The last row gave the folder itself as the file to write, and the failed attempts must not
    // have removed it.
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

// A file that stops growing part way: the error names the file and the
// partial file is removed.
TEST_F(ImageWriters, FailedWriteRemovesThePartialFile) {
    const QImage picture = noisePicture();
    // Writing past the size limit raises SIGXFSZ, which would end the process. With the signal
    // ignored, the write fails with the error "File too large" instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    for (ImageFormat format : kFormats) {
        const QString file = path("full.out");
        rlimit limited = saved;
        // Only the soft limit is lowered, because a process without privileges cannot raise a hard
        // limit again.
        limited.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        QString message;
        try {
            writeImage(picture, file, format);
        } catch (const PictureError& e) {
            message = messageOf(e);
        }
        // The limit holds for the whole process, so it is lifted before the checks, which may
        // write output of their own. If the writer threw nothing, the message is still empty and
        // the comparison fails.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_EQ(message, QStringLiteral("Cannot write file \"%1\". File too large").arg(file))
            << "format " << int(format);
        EXPECT_FALSE(QFile::exists(file)) << "format " << int(format);
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

} // namespace
