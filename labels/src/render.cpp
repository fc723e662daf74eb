#include <tavimo/labels/render.h>

#include <tavimo/picture/text.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavimo::labels {

namespace {

// The label's face: Liberation Sans (the program's "Arial"), shaped.
text::FontSpec lineFont(double size) {
    text::FontSpec font;
    font.family = "Liberation Sans";
    font.size = size;
    return font;
}

void drawText(cairo_t* cr, const TextLine& line) {
    if (line.text.empty())
        return;
    text::TextShaper& shaper = text::TextShaper::shared();
    const text::ShapedLine shaped = shaper.shape(line.text, lineFont(line.size));
    const double scale =
        shaped.width > line.maxWidth && shaped.width > 0 ? line.maxWidth / shaped.width : 1.0;
    shaper.draw(cr, shaped, line.centreX - shaped.width * scale / 2, line.baselineY, scale);
}

} // namespace

void drawPage(cairo_t* cr, const PageDrawing& page) {
    cairo_save(cr);
    if (page.outlines) {
        cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
        cairo_set_line_width(cr, 0.25);
        for (const LabelDrawing& label : page.labels)
            cairo_rectangle(cr, label.rect.x, label.rect.y, label.rect.width, label.rect.height);
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const LabelDrawing& label : page.labels) {
        if (label.blank)
            continue;
        drawBarCodeVector(cr, label.barCode, label.x, label.y);
        for (const TextLine& line : label.lines)
            drawText(cr, line);
    }
    cairo_restore(cr);
}

struct PdfStream {
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        return static_cast<PdfWriter*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                     : CAIRO_STATUS_WRITE_ERROR;
    }
};

PdfWriter::PdfWriter(std::string path) : path_(std::move(path)) {
    namespace fs = std::filesystem;
    const fs::path target(path_);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw LabelsError("cannot write into the folder " + folder.string() + ": " +
                          std::strerror(errno));
    temporary_ = pattern;
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        ::unlink(temporary_.c_str());
        throw LabelsError("cannot write " + temporary_ + ": " + std::strerror(errno));
    }
    surface_ = cairo_pdf_surface_create_for_stream(&PdfStream::write, this, 612, 792);
    // No creation date: the same labels give the same file.
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "tavimo-labels");
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, "");
    cr_ = cairo_create(surface_);
}

PdfWriter::~PdfWriter() {
    if (cr_)
        cairo_destroy(cr_);
    if (surface_) {
        // Unfinished: let Cairo close the document into the temporary file
        // that is removed below.
        cairo_surface_finish(surface_);
        cairo_surface_destroy(surface_);
    }
    if (file_)
        std::fclose(file_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

bool PdfWriter::write(const unsigned char* data, unsigned int length) {
    if (std::fwrite(data, 1, length, file_) != length) {
        if (!writeFailed_)
            errno_ = errno;
        writeFailed_ = true;
        return false;
    }
    return true;
}

std::u32string missingCharacters(std::string_view text, double size) {
    return text::TextShaper::shared().missingCharacters(text, lineFont(size));
}

void PdfWriter::addPage(const PageDrawing& page) {
    addPage(page.width, page.height, [&page](cairo_t* cr) { drawPage(cr, page); });
}

void PdfWriter::addPage(double width, double height, const std::function<void(cairo_t*)>& draw) {
    cairo_pdf_surface_set_size(surface_, width, height);
    cairo_save(cr_);
    draw(cr_);
    cairo_restore(cr_);
    cairo_show_page(cr_);
    ++pages_;
    if (writeFailed_)
        throw LabelsError("cannot write " + path_ + ": " + std::strerror(errno_));
}

void PdfWriter::finish() {
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    const cairo_status_t status = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    const bool flushed = std::fflush(file_) == 0 && ::fsync(fileno(file_)) == 0;
    const int flushErrno = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (writeFailed_ || !flushed || !closed)
        throw LabelsError("cannot write " + path_ + ": " +
                          std::strerror(writeFailed_ ? errno_ : flushErrno));
    if (status != CAIRO_STATUS_SUCCESS)
        throw LabelsError("cannot write " + path_ + ": " + cairo_status_to_string(status));
    // mkstemp makes the file for its owner alone; a PDF gets the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary_.c_str(), 0666 & ~mask);
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        throw LabelsError("cannot write " + path_ + ": " + std::strerror(errno));
    temporary_.clear();
}

} // namespace tavimo::labels
