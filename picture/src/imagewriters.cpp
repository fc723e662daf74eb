#include <tavimo/picture/imagewriters.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace tavimo {

namespace {

std::string errnoText(int error) {
    return std::strerror(error);
}

// The file being written. It is created (or truncated) on construction; when
// writing fails, or the object goes away before close(), a regular file is
// removed again so that no partial picture is left behind.
class OutputFile {
public:
    explicit OutputFile(const std::string& path) : path_(path) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            throw PictureError("Cannot create file \"" + path_ + "\". " + errnoText(errno));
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
                fail(errno, std::string());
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
            throwWriteError(error, std::string());
        }
    }

    // Marks a library-closed descriptor as closed.
    void closedByLibrary() { open_ = false; }

    // Removes the partial file and throws the write error. error is an errno
    // value; when it is 0 the library's own message is used as the reason.
    [[noreturn]] void fail(int error, const std::string& libraryMessage) {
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
            ::unlink(path_.c_str());
        }
    }

    [[noreturn]] void throwWriteError(int error, const std::string& libraryMessage) const {
        std::string reason = error != 0 ? errnoText(error) : libraryMessage;
        if (reason.empty()) {
            reason = "Write error";
        }
        throw PictureError("Cannot write file \"" + path_ + "\". " + reason);
    }

    std::string path_;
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

void writeBmp(const Picture& picture, OutputFile& file) {
    const int w = picture.width;
    const int h = picture.height;
    const uint64_t rowBytes = (uint64_t(w) * 3 + 3) & ~uint64_t(3);
    const uint64_t imageBytes = rowBytes * uint64_t(h);
    constexpr uint32_t headerBytes = 14 + 40;
    if (imageBytes + headerBytes > 0xFFFFFFFFu) {
        file.fail(EFBIG, std::string());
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
        file.fail(errno, std::string());
    }
    std::vector<uint8_t> row(rowBytes, 0);
    for (int y = h - 1; y >= 0; --y) {
        const std::uint8_t* src = picture.row(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = src[x];
        }
        if (std::fwrite(row.data(), 1, row.size(), out) != row.size()) {
            file.fail(errno, std::string());
        }
    }
    file.close();
}

// ---- GIF -------------------------------------------------------------------

struct Palette {
    std::array<GifColorType, 256> colours{};
    int size = 0; // a power of two from 2 to 256, as GIF requires
};

// The palette holds the grey levels of the picture, darkest first; the
// picture keeps its exact colours. index maps a level to its palette entry.
void makePalette(const Picture& picture, Palette& palette, std::array<GifByteType, 256>& index) {
    std::array<bool, 256> used{};
    for (std::uint8_t p : picture.pixels)
        used[p] = true;
    int count = 0;
    for (int level = 0; level < 256; ++level) {
        if (!used[std::size_t(level)])
            continue;
        index[std::size_t(level)] = GifByteType(count);
        palette.colours[std::size_t(count)] = {GifByteType(level), GifByteType(level),
                                               GifByteType(level)};
        ++count;
    }
    palette.size = 2;
    while (palette.size < count)
        palette.size *= 2;
}

void writeGif(const Picture& picture, OutputFile& file) {
    const int w = picture.width;
    const int h = picture.height;
    if (w > 65535 || h > 65535) {
        file.fail(0, "The picture is too large for the GIF format.");
    }
    Palette palette;
    std::array<GifByteType, 256> index{};
    makePalette(picture, palette, index);
    std::vector<GifByteType> line(static_cast<std::size_t>(w));

    int error = 0;
    GifFileType* gif = EGifOpenFileHandle(file.takeDescriptor(), &error);
    if (!gif) {
        file.fail(errno, GifErrorString(error));
    }
    ColorMapObject* map = GifMakeMapObject(palette.size, palette.colours.data());
    errno = 0;
    bool ok = map && EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y) {
        const std::uint8_t* levels = picture.row(y);
        for (int x = 0; x < w; ++x)
            line[std::size_t(x)] = index[levels[x]];
        ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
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
        file.fail(savedErrno, GifErrorString(failure));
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
bool compressJpeg(FILE* out, const Picture& picture, std::uint8_t* rgb, JpegErrorState& state) {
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
    cinfo.image_width = JDIMENSION(picture.width);
    cinfo.image_height = JDIMENSION(picture.height);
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
        const std::uint8_t* grey = picture.row(int(cinfo.next_scanline));
        for (int x = 0; x < picture.width; ++x)
            rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = grey[x];
        JSAMPROW row = rgb;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

void writeJpeg(const Picture& picture, OutputFile& file) {
    if (picture.width > JPEG_MAX_DIMENSION || picture.height > JPEG_MAX_DIMENSION) {
        file.fail(0, "The picture is too large for the JPEG format.");
    }
    JpegErrorState state{};
    std::vector<std::uint8_t> rgb(std::size_t(picture.width) * 3);
    FILE* out = file.stream();
    errno = 0;
    if (!compressJpeg(out, picture, rgb.data(), state)) {
        file.fail(state.savedErrno, state.message);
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
// packed holds the rows at bitDepth bits a pixel when it is less than 8.
bool compressPng(FILE* out, const Picture& picture, int bitDepth, const std::uint8_t* packed,
                 std::size_t packedRow, PngErrorState& state) {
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
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), bitDepth,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 7);
    // Runs of equal bytes are all there is to find in a bar code's rows: the
    // run-length strategy finds them at a fraction of the cost of the full
    // search, with files of about the same size.
    png_set_compression_strategy(png, Z_RLE);
    // Rows of a bar code repeat the row above them: the Up filter turns them
    // into zeros at once, where trying every filter on each row costs more
    // than all the compression.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        png_write_row(png, bitDepth < 8
                               ? packed + std::size_t(picture.rows[std::size_t(y)]) * packedRow
                               : picture.row(y));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The least PNG grey depth that holds every level of the picture exactly: 1
// for black and white alone, 2 for multiples of 85, 4 for multiples of 17,
// else 8.
int greyDepth(const Picture& picture) {
    std::array<bool, 256> used{};
    for (std::uint8_t p : picture.pixels)
        used[p] = true;
    int depth = 1;
    for (int level = 0; level < 256; ++level) {
        if (!used[std::size_t(level)] || level == 0 || level == 255)
            continue;
        if (level % 17 != 0)
            return 8;
        depth = level % 85 == 0 ? std::max(depth, 2) : 4;
    }
    return depth;
}

void writePng(const Picture& picture, OutputFile& file) {
    // Fewer bits a pixel: less to filter and to compress.
    const int depth = greyDepth(picture);
    std::vector<std::uint8_t> packed;
    const std::size_t packedRow = (std::size_t(picture.width) * std::size_t(depth) + 7) / 8;
    if (depth < 8) {
        // Each distinct row is packed once.
        const std::size_t contents = picture.contents();
        packed.assign(packedRow * contents, 0);
        const int perByte = 8 / depth;
        std::array<std::uint8_t, 256> value{};
        for (int level = 0; level < 256; ++level)
            value[std::size_t(level)] = std::uint8_t(level / (depth == 1   ? 255
                                                              : depth == 2 ? 85
                                                                           : 17));
        for (std::size_t c = 0; c < contents; ++c) {
            const std::uint8_t* in = picture.pixels.data() + c * std::size_t(picture.width);
            std::uint8_t* out = packed.data() + c * packedRow;
            int x = 0;
            for (std::size_t byte = 0; byte < packedRow; ++byte) {
                unsigned bits = 0;
                for (int k = 0; k < perByte; ++k, ++x)
                    bits = (bits << depth) | (x < picture.width ? value[in[x]] : 0u);
                out[byte] = std::uint8_t(bits);
            }
        }
    }
    PngErrorState state{};
    std::snprintf(state.message, sizeof state.message, "%s", "Out of memory");
    FILE* out = file.stream();
    errno = 0;
    if (!compressPng(out, picture, depth, packed.data(), packedRow, state)) {
        file.fail(state.savedErrno, state.message);
    }
    file.close();
}

} // namespace

void writeImage(const Picture& picture, const std::string& path, ImageFormat format) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rows.size() != std::size_t(picture.height) ||
        picture.pixels.size() % std::size_t(picture.width) != 0) {
        throw PictureError("Cannot write file \"" + path + "\". The picture is empty.");
    }
    if (isVectorFormat(format)) // drawn by writeVector, never from pixels
        throw PictureError("Cannot write file \"" + path + "\" from a picture's pixels.");
    OutputFile file(path);
    switch (format) {
    case ImageFormat::Bmp:
        writeBmp(picture, file);
        break;
    case ImageFormat::Gif:
        writeGif(picture, file);
        break;
    case ImageFormat::Jpeg:
        writeJpeg(picture, file);
        break;
    case ImageFormat::Png:
        writePng(picture, file);
        break;
    default:
        break;
    }
}

} // namespace tavimo
