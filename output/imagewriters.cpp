#include "imagewriters.h"

#include "platform.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace tavimo {

namespace {

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file being written. It is created (or truncated) on construction; when
// writing fails, or the object goes away before close(), a regular file is
// removed again so that no partial picture is left behind.
class OutputFile {
public:
    explicit OutputFile(const QString& path) : path_(path), name_(QFile::encodeName(path)) {
        fd_ = ::open(name_.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            throw UserError(
                QStringLiteral("Cannot create file \"%1\". %2").arg(path_, errnoText(errno)));
        }
        struct stat st {};
        regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() {
        if (open_) {
            discard();
        }
    }

    // A stdio stream on the file, owned by this object.
    FILE* stream() {
        if (!stream_) {
            stream_ = ::fdopen(fd_, "wb");
            if (!stream_) {
                fail(errno, QString());
            }
        }
        return stream_;
    }

    // Hands the descriptor to a library that closes it itself.
    int takeDescriptor() {
        handedOver_ = true;
        return fd_;
    }

    // Closes the file; a failure of the final flush is a write error.
    void close() {
        open_ = false;
        errno = 0;
        int result = 0;
        if (stream_) {
            result = std::fclose(stream_);
        } else if (!handedOver_) {
            result = ::close(fd_);
        }
        stream_ = nullptr;
        if (result != 0) {
            const int error = errno;
            removePartial();
            throwWriteError(error, QString());
        }
    }

    // Marks a library-closed descriptor as closed.
    void closedByLibrary() { open_ = false; }

    // Removes the partial file and throws the write error. error is an errno
    // value; when it is 0 the library's own message is used as the reason.
    [[noreturn]] void fail(int error, const QString& libraryMessage) {
        if (open_) {
            discard();
        } else {
            removePartial();
        }
        throwWriteError(error, libraryMessage);
    }

private:
    void discard() {
        open_ = false;
        if (stream_) {
            std::fclose(stream_);
        } else if (!handedOver_) {
            ::close(fd_);
        }
        stream_ = nullptr;
        removePartial();
    }

    void removePartial() {
        // Only a plain file is removed: a device or pipe given as the name stays.
        if (regular_) {
            ::unlink(name_.constData());
        }
    }

    [[noreturn]] void throwWriteError(int error, const QString& libraryMessage) const {
        QString reason = error != 0 ? errnoText(error) : libraryMessage;
        if (reason.isEmpty()) {
            reason = QStringLiteral("Write error");
        }
        throw UserError(QStringLiteral("Cannot write file \"%1\". %2").arg(path_, reason));
    }

    QString path_;
    QByteArray name_;
    int fd_ = -1;
    FILE* stream_ = nullptr;
    bool regular_ = false;
    bool open_ = true;
    bool handedOver_ = false;
};

void putLittle16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void putLittle32(std::vector<uint8_t>& out, uint32_t v) {
    putLittle16(out, v & 0xFFFF);
    putLittle16(out, v >> 16);
}

// ---- BMP -------------------------------------------------------------------

void writeBmp(const QImage& rgb, OutputFile& file) {
    const int w = rgb.width();
    const int h = rgb.height();
    const uint64_t rowBytes = (uint64_t(w) * 3 + 3) & ~uint64_t(3);
    const uint64_t imageBytes = rowBytes * uint64_t(h);
    constexpr uint32_t headerBytes = 14 + 40;
    if (imageBytes + headerBytes > 0xFFFFFFFFu) {
        file.fail(EFBIG, QString());
    }

    std::vector<uint8_t> header;
    header.reserve(headerBytes);
    // BITMAPFILEHEADER
    header.push_back('B');
    header.push_back('M');
    putLittle32(header, uint32_t(headerBytes + imageBytes));
    putLittle32(header, 0); // reserved
    putLittle32(header, headerBytes);
    // BITMAPINFOHEADER
    putLittle32(header, 40);
    putLittle32(header, uint32_t(w));
    putLittle32(header, uint32_t(h)); // positive: rows run bottom-up
    putLittle16(header, 1);           // planes
    putLittle16(header, 24);          // bits per pixel
    putLittle32(header, 0);           // BI_RGB
    putLittle32(header, uint32_t(imageBytes));
    putLittle32(header, 0); // pixels per metre, x: no resolution
    putLittle32(header, 0); // pixels per metre, y
    putLittle32(header, 0); // colours used
    putLittle32(header, 0); // important colours

    FILE* out = file.stream();
    errno = 0;
    if (std::fwrite(header.data(), 1, header.size(), out) != header.size()) {
        file.fail(errno, QString());
    }
    std::vector<uint8_t> row(rowBytes, 0);
    for (int y = h - 1; y >= 0; --y) {
        const uchar* src = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = src[3 * x + 2];
            row[3 * x + 1] = src[3 * x + 1];
            row[3 * x + 2] = src[3 * x];
        }
        if (std::fwrite(row.data(), 1, row.size(), out) != row.size()) {
            file.fail(errno, QString());
        }
    }
    file.close();
}

// ---- GIF -------------------------------------------------------------------

struct Palette {
    std::array<GifColorType, 256> colours{};
    int size = 0; // a power of two from 2 to 256, as GIF requires
};

// Makes the palette and the index picture. A picture of at most 256 colours
// keeps them exactly; a richer one is reduced by giflib's median cut.
bool indexColours(const QImage& rgb32, Palette& palette, std::vector<GifByteType>& indices) {
    const int w = rgb32.width();
    const int h = rgb32.height();
    const size_t count = size_t(w) * size_t(h);
    indices.assign(count, 0);

    std::vector<QRgb> seen;
    std::unordered_map<QRgb, GifByteType> lookup;
    bool exact = true;
    for (int y = 0; y < h && exact; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x] & 0xFFFFFF;
            if (lookup.count(c) == 0) {
                if (seen.size() == 256) {
                    exact = false;
                    break;
                }
                lookup.emplace(c, 0);
                seen.push_back(c);
            }
        }
    }

    if (exact) {
        std::sort(seen.begin(), seen.end());
        for (size_t i = 0; i < seen.size(); ++i) {
            lookup[seen[i]] = GifByteType(i);
            palette.colours[i] = {GifByteType(qRed(seen[i])), GifByteType(qGreen(seen[i])),
                                  GifByteType(qBlue(seen[i]))};
        }
        palette.size = 2;
        while (palette.size < int(seen.size())) {
            palette.size *= 2;
        }
        QRgb last = 0x1000000; // no colour: forces the first lookup
        GifByteType lastIndex = 0;
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
            GifByteType* out = indices.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) {
                const QRgb c = line[x] & 0xFFFFFF;
                if (c != last) {
                    last = c;
                    lastIndex = lookup[c];
                }
                out[x] = lastIndex;
            }
        }
        return true;
    }

    std::vector<GifByteType> red(count), green(count), blue(count);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        const size_t base = size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            red[base + x] = GifByteType(qRed(line[x]));
            green[base + x] = GifByteType(qGreen(line[x]));
            blue[base + x] = GifByteType(qBlue(line[x]));
        }
    }
    int size = 256;
    if (GifQuantizeBuffer(unsigned(w), unsigned(h), &size, red.data(), green.data(), blue.data(),
                          indices.data(), palette.colours.data()) == GIF_ERROR) {
        return false;
    }
    palette.size = 256; // entries past the ones in use stay black
    return true;
}

void writeGif(const QImage& image, OutputFile& file) {
    const QImage rgb32 = image.convertToFormat(QImage::Format_RGB32);
    const int w = rgb32.width();
    const int h = rgb32.height();
    if (w > 65535 || h > 65535) {
        file.fail(0, QStringLiteral("The picture is too large for the GIF format."));
    }
    Palette palette;
    std::vector<GifByteType> indices;
    if (!indexColours(rgb32, palette, indices)) {
        file.fail(ENOMEM, QString());
    }

    int error = 0;
    GifFileType* gif = EGifOpenFileHandle(file.takeDescriptor(), &error);
    if (!gif) {
        file.fail(errno, QString::fromLatin1(GifErrorString(error)));
    }
    ColorMapObject* map = GifMakeMapObject(palette.size, palette.colours.data());
    errno = 0;
    bool ok = map && EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y) {
        ok = EGifPutLine(gif, indices.data() + size_t(y) * size_t(w), w) == GIF_OK;
    }
    int savedErrno = errno;
    int failure = ok ? 0 : gif->Error;
    GifFreeMapObject(map);
    errno = 0;
    const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
    file.closedByLibrary();
    if (ok && !closed) {
        ok = false;
        failure = error;
        savedErrno = errno;
    }
    if (!ok) {
        file.fail(savedErrno, QString::fromLatin1(GifErrorString(failure)));
    }
}

// ---- JPEG ------------------------------------------------------------------

struct JpegErrorState {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    int savedErrno;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* state = reinterpret_cast<JpegErrorState*>(cinfo->err);
    state->savedErrno = errno;
    (*cinfo->err->format_message)(cinfo, state->message);
    std::longjmp(state->jump, 1);
}

// Kept free of objects with destructors: the library's errors jump out of it.
bool compressJpeg(FILE* out, const QImage& rgb, JpegErrorState& state) {
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&state.manager);
    state.manager.error_exit = jpegErrorExit;
    if (setjmp(state.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 0; // an aspect ratio only, no resolution
    cinfo.X_density = 1;
    cinfo.Y_density = 1;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

void writeJpeg(const QImage& rgb, OutputFile& file) {
    if (rgb.width() > JPEG_MAX_DIMENSION || rgb.height() > JPEG_MAX_DIMENSION) {
        file.fail(0, QStringLiteral("The picture is too large for the JPEG format."));
    }
    JpegErrorState state{};
    FILE* out = file.stream();
    errno = 0;
    if (!compressJpeg(out, rgb, state)) {
        file.fail(state.savedErrno, QString::fromLocal8Bit(state.message));
    }
    file.close();
}

// ---- PNG -------------------------------------------------------------------

struct PngErrorState {
    std::jmp_buf jump;
    int savedErrno;
    char message[256];
};

void pngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    state->savedErrno = errno;
    std::snprintf(state->message, sizeof state->message, "%s", message);
    std::longjmp(state->jump, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Kept free of objects with destructors: the library's errors jump out of it.
bool compressPng(FILE* out, const QImage& pixels, PngErrorState& state) {
    const int colorType =
        pixels.format() == QImage::Format_Grayscale8 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(state.jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(pixels.width()), png_uint_32(pixels.height()), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 7);
    // Rows of a bar code repeat the row above them: the Up filter turns them
    // into zeros at once, where trying every filter on each row costs more
    // than all the compression.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height(); ++y) {
        png_write_row(png, pixels.constScanLine(y));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void writePng(const QImage& pixels, OutputFile& file) {
    PngErrorState state{};
    std::snprintf(state.message, sizeof state.message, "%s", "Out of memory");
    FILE* out = file.stream();
    errno = 0;
    if (!compressPng(out, pixels, state)) {
        file.fail(state.savedErrno, QString::fromLocal8Bit(state.message));
    }
    file.close();
}

// The picture as 8-bit grey levels when every pixel is a shade of grey.
// Written out by hand: Qt's own test and conversion go through colour
// management and take several times as long.
bool greyscaleCopy(const QImage& image, QImage& grey) {
    const QImage rgb32 = image.convertToFormat(QImage::Format_RGB32);
    QImage out(rgb32.size(), QImage::Format_Grayscale8);
    const int width = rgb32.width();
    for (int y = 0; y < rgb32.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        uchar* row = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const QRgb p = in[x];
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p))
                return false;
            row[x] = uchar(qRed(p));
        }
    }
    grey = std::move(out);
    return true;
}

} // namespace

void writeImage(const QImage& image, const QString& path, ImageFormat format) {
    if (image.isNull()) {
        throw UserError(
            QStringLiteral("Cannot write file \"%1\". The picture is empty.").arg(path));
    }
    // Convert before the file is created, so that nothing is left on failure.
    // A PNG of a picture in shades of grey (as every exported bar code is) is
    // written as greyscale: the same pixels in a third of the data.
    QImage rgb;
    if (format == ImageFormat::Gif)
        rgb = image;
    else if (format != ImageFormat::Png || !greyscaleCopy(image, rgb))
        rgb = image.convertToFormat(QImage::Format_RGB888);
    OutputFile file(path);
    switch (format) {
    case ImageFormat::Bmp:
        writeBmp(rgb, file);
        break;
    case ImageFormat::Gif:
        writeGif(rgb, file);
        break;
    case ImageFormat::Jpeg:
        writeJpeg(rgb, file);
        break;
    case ImageFormat::Png:
        writePng(rgb, file);
        break;
    }
}

} // namespace tavimo
