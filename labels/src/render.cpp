#include <tavimo/labels/render.h>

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

void drawText(cairo_t* cr, const TextLine& line) {
    if (line.text.empty())
        return;
    cairo_set_font_size(cr, line.size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, line.text.c_str(), &extents);
    double size = line.size;
    if (extents.x_advance > line.maxWidth && extents.x_advance > 0) {
        size = line.size * line.maxWidth / extents.x_advance;
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, line.text.c_str(), &extents);
    }
    cairo_move_to(cr, line.centreX - extents.x_advance / 2, line.baselineY);
    cairo_show_text(cr, line.text.c_str());
}

} // namespace

void drawPage(cairo_t* cr, const PageDrawing& page) {
    cairo_save(cr);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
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
    if (const int error = file_.open(path_))
        throw LabelsError("cannot write " + path_ + ": " + std::strerror(error));
    stream_ = file_.stream();
    if (!stream_)
        throw LabelsError("cannot write " + path_ + ": " + std::strerror(errno));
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
    // file_ removes the temporary file of an unfinished document.
}

bool PdfWriter::write(const unsigned char* data, unsigned int length) {
    if (std::fwrite(data, 1, length, stream_) != length) {
        if (!writeFailed_)
            errno_ = errno;
        writeFailed_ = true;
        return false;
    }
    return true;
}

void PdfWriter::addPage(const PageDrawing& page) {
    cairo_pdf_surface_set_size(surface_, page.width, page.height);
    drawPage(cr_, page);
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
    if (writeFailed_) {
        file_.abandon();
        throw LabelsError("cannot write " + path_ + ": " + std::strerror(errno_));
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        file_.abandon();
        throw LabelsError("cannot write " + path_ + ": " + cairo_status_to_string(status));
    }
    if (const int error = file_.commit())
        throw LabelsError("cannot write " + path_ + ": " + std::strerror(error));
}

} // namespace tavimo::labels
