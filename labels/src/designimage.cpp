// JPEG pictures of label designs: decoded with libjpeg into a Cairo image
// surface, the file's bytes attached so a PDF embeds the JPEG as it is.
#include <cairo.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace tavimo::labels {

namespace {

// Reaches failJpeg through libjpeg's own error pointer, which is why manager must stay the first
// member: the cast from jpeg_error_mgr back to JpegError relies on it.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which would end the process. It must not return, so it keeps
// the message and jumps back to the setjmp in readJpegSurface.
void failJpeg(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

void freeBytes(void* data) {
    delete static_cast<std::vector<unsigned char>*>(data);
}

} // namespace

// Returns a surface the caller must destroy, or null with error set; on success error is left
// untouched.
cairo_surface_t* readJpegSurface(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the picture " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // On the heap because the surface goes on using these bytes after this function returns.
    auto* bytes = new std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
    jpeg_decompress_struct info{};
    JpegError jpegError{};
    info.err = jpeg_std_error(&jpegError.manager);
    jpegError.manager.error_exit = failJpeg;
    cairo_surface_t* surface = nullptr;
    if (setjmp(jpegError.jump)) {
        jpeg_destroy_decompress(&info);
        if (surface)
            cairo_surface_destroy(surface);
        delete bytes;
        error = "cannot read the picture " + path + ": " + jpegError.message;
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes->data(), (unsigned long)bytes->size());
    jpeg_read_header(&info, TRUE);
    // Greyscale and YCbCr files are converted too, so each pixel takes the three bytes that row is
    // sized for.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(info.output_width),
                                         int(info.output_height));
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<unsigned char> row(std::size_t(info.output_width) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        // Taken before the read, which advances output_scanline.
        const unsigned y = info.output_scanline;
        jpeg_read_scanlines(&info, rows, 1);
        // The stride counts bytes, so the offset is applied before the cast to 32-bit pixels.
        auto* out = reinterpret_cast<uint32_t*>(pixels + std::size_t(y) * std::size_t(stride));
        // Red 255, 0, 0 becomes 0xffff0000.
        for (unsigned x = 0; x < info.output_width; ++x)
            out[x] = 0xff000000u | (uint32_t(row[3 * x]) << 16) | (uint32_t(row[3 * x + 1]) << 8) |
                     uint32_t(row[3 * x + 2]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // Cairo must be told of pixels written directly, and expects that before MIME data is
    // attached.
    cairo_surface_mark_dirty(surface);
    // Hands bytes to the surface, which calls freeBytes when it drops them.
    cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_JPEG, bytes->data(), bytes->size(),
                                freeBytes, bytes);
    return surface;
}

} // namespace tavimo::labels
