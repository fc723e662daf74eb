#include <tavimo/picture/imagewriters.h>
#include <tavimo/replacefile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The file being written: a ReplacementFile, so the target is replaced whole
// when the picture is complete (by the group's commit() when there is one) and
// stays as it was when anything fails or the object goes away before close().
class OutputFile {
public:
    OutputFile(const std::string& path, ReplacementGroup* group) : path_(path), group_(group) {
        if (const int error = file_.open(path_)) {
            throw PictureError("Cannot create file \"" + path_ + "\". " + errnoText(error));
        }
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { discard(); }

    // A stdio stream on the file, owned by this object.
    FILE* stream() {
        FILE* stream = file_.stream();
        if (!stream) {
            fail(errno, std::string());
        }
        return stream;
    }

    // A descriptor for a library that closes it itself (closedByLibrary()
    // says it has); a copy of the file's, so the file can still be synced and
    // committed, and closed here when the library never took it.
    int takeDescriptor() {
        libraryDescriptor_ = ::dup(file_.descriptor());
        if (libraryDescriptor_ < 0) {
            fail(errno, std::string());
        }
        return libraryDescriptor_;
    }

    // Marks the library's descriptor as closed.
    void closedByLibrary() { libraryDescriptor_ = -1; }

    // Completes the file and puts it in place of the target, or hands it to
    // the group; a failure of the final flush, sync or rename is a write error.
    void close() {
        discardLibraryDescriptor();
        if (const int error = group_ ? group_->add(file_) : file_.commit()) {
            throwWriteError(error, std::string());
        }
    }

    // Removes the partial file and throws the write error. error is an errno
    // value; when it is 0 the library's own message is used as the reason.
    [[noreturn]] void fail(int error, const std::string& libraryMessage) {
        discard();
        throwWriteError(error, libraryMessage);
    }

private:
    void discardLibraryDescriptor() {
        if (libraryDescriptor_ >= 0) {
            ::close(libraryDescriptor_);
            libraryDescriptor_ = -1;
        }
    }

    void discard() {
        discardLibraryDescriptor();
        file_.abandon();
    }

    [[noreturn]] void throwWriteError(int error, const std::string& libraryMessage) const {
        std::string reason = error != 0 ? errnoText(error) : libraryMessage;
        if (reason.empty()) {
            reason = "Write error";
        }
        throw PictureError("Cannot write file \"" + path_ + "\". " + reason);
    }

    std::string path_;
    ReplacementGroup* group_;
    ReplacementFile file_;
    int libraryDescriptor_ = -1;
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
    file.close();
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

// The blocks libpng and zlib allocate for a picture (zlib's window and hash
// chains, a few hundred kilobytes) kept for the next picture of the same
// thread: the allocator would hand such blocks back to the system after every
// picture, and a batch would fault them in afresh each time. Blocks are reused
// by size; at most a few megabytes are kept.
class BlockPool {
public:
    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool() {
        for (const Block& b : free_)
            std::free(b.memory);
    }

    void* take(std::size_t size) {
        for (std::size_t i = 0; i < free_.size(); ++i) {
            if (free_[i].size == size) {
                void* memory = free_[i].memory;
                kept_ -= size;
                free_[i] = free_.back();
                free_.pop_back();
                sizes_.push_back({memory, size});
                return memory;
            }
        }
        void* memory = std::malloc(size);
        if (memory)
            sizes_.push_back({memory, size});
        return memory;
    }

    void give(void* memory) {
        if (!memory)
            return;
        std::size_t size = 0;
        for (std::size_t i = 0; i < sizes_.size(); ++i) {
            if (sizes_[i].memory == memory) {
                size = sizes_[i].size;
                sizes_[i] = sizes_.back();
                sizes_.pop_back();
                break;
            }
        }
        if (size == 0 || kept_ + size > kMaxKept || free_.size() >= kMaxBlocks) {
            std::free(memory);
            return;
        }
        kept_ += size;
        free_.push_back({memory, size});
    }

private:
    struct Block {
        void* memory;
        std::size_t size;
    };
    static constexpr std::size_t kMaxKept = 4 << 20;
    static constexpr std::size_t kMaxBlocks = 32;
    std::vector<Block> free_;  // kept for reuse
    std::vector<Block> sizes_; // handed out
    std::size_t kept_ = 0;
};

BlockPool& pngPool() {
    thread_local BlockPool pool;
    return pool;
}

png_voidp pngAllocate(png_structp, png_alloc_size_t size) {
    return pngPool().take(size);
}

void pngFree(png_structp, png_voidp memory) {
    pngPool().give(memory);
}

// Kept free of objects with destructors: the library's errors jump out of it.
// packed holds the rows at bitDepth bits a pixel when it is less than 8.
bool compressPng(FILE* out, const Picture& picture, int bitDepth, const std::uint8_t* packed,
                 std::size_t packedRow, PngErrorState& state) {
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning,
                                                nullptr, pngAllocate, pngFree);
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
    // The run-length search looks one byte back: a 16 KB window is all it
    // uses (a smaller one costs more sliding than it saves). Memory level 6
    // ends a block every 4,096 symbols, so the bars' rows and the text's get
    // codes of their own (an SSCC-18 at 1200 dpi is 6 % smaller than at level
    // 8), in 96 KB of zlib's memory instead of 256 KB, which a short run
    // faults in page by page.
    png_set_compression_window_bits(png, 14);
    png_set_compression_mem_level(png, 6);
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
    // Most of a bar code is runs of black or white: eight such pixels are
    // looked at as one word.
    std::array<bool, 256> used{};
    const std::uint8_t* p = picture.pixels.data();
    const std::size_t n = picture.pixels.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word == 0 || word == ~std::uint64_t(0)) {
            used[p[i]] = true;
            continue;
        }
        for (std::size_t k = 0; k < 8; ++k)
            used[p[i + k]] = true;
    }
    for (; i < n; ++i)
        used[p[i]] = true;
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

// Packs width grey levels at Depth bits a pixel, the first pixel in the
// highest bits; value maps a level to its Depth-bit value. The padding bits of
// the last byte are 0.
template <int Depth>
void packRow(const std::uint8_t* in, int width, const std::array<std::uint8_t, 256>& value,
             std::uint8_t* out) {
    constexpr int perByte = 8 / Depth;
    int x = 0;
    // Whole bytes; eight black or white pixels at once where the word is one
    // level (8 / perByte bytes of all ones or all zeros).
    for (; x + 8 <= width; x += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + x, 8);
        if (word == 0 || word == ~std::uint64_t(0)) {
            std::memset(out, word == 0 ? 0 : 0xFF, 8 / perByte);
            out += 8 / perByte;
            continue;
        }
        for (int b = 0; b < 8 / perByte; ++b) {
            unsigned bits = 0;
            for (int k = 0; k < perByte; ++k)
                bits = (bits << Depth) | value[in[x + b * perByte + k]];
            *out++ = std::uint8_t(bits);
        }
    }
    while (x < width) {
        unsigned bits = 0;
        for (int k = 0; k < perByte; ++k, ++x)
            bits = (bits << Depth) | (x < width ? value[in[x]] : 0u);
        *out++ = std::uint8_t(bits);
    }
}

void writePng(const Picture& picture, OutputFile& file) {
    // Fewer bits a pixel: less to filter and to compress.
    const int depth = greyDepth(picture);
    std::vector<std::uint8_t> packed;
    const std::size_t packedRow = (std::size_t(picture.width) * std::size_t(depth) + 7) / 8;
    if (depth < 8) {
        // Each distinct row is packed once.
        const std::size_t contents = picture.contents();
        packed.resize(packedRow * contents);
        std::array<std::uint8_t, 256> value{};
        for (int level = 0; level < 256; ++level)
            value[std::size_t(level)] = std::uint8_t(level / (depth == 1   ? 255
                                                              : depth == 2 ? 85
                                                                           : 17));
        for (std::size_t c = 0; c < contents; ++c) {
            const std::uint8_t* in = picture.pixels.data() + c * std::size_t(picture.width);
            std::uint8_t* out = packed.data() + c * packedRow;
            if (depth == 1)
                packRow<1>(in, picture.width, value, out);
            else if (depth == 2)
                packRow<2>(in, picture.width, value, out);
            else
                packRow<4>(in, picture.width, value, out);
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

void writeImage(const Picture& picture, const std::string& path, ImageFormat format,
                ReplacementGroup* group) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rows.size() != std::size_t(picture.height) ||
        picture.pixels.size() % std::size_t(picture.width) != 0) {
        throw PictureError("Cannot write file \"" + path + "\". The picture is empty.");
    }
    if (isVectorFormat(format)) // drawn by writeVector, never from pixels
        throw PictureError("Cannot write file \"" + path + "\" from a picture's pixels.");
    OutputFile file(path, group);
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
