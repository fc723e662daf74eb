/*
 * Draws pages of labels with Cairo and writes them as a PDF, either to a path or to an open
 * descriptor. Cairo hands its output to a callback that writes to a C stream, and a failure there
 * is remembered and thrown from the next check in addPage or finish. A writer takes pages in order
 * and is then finished once, after which it accepts no more. Without finish, a document going to a
 * path is not committed.
 */
#include <tavimo/labels/render.h>

#include <tavimo/picture/text.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// Centres the line on centreX and shrinks it when it is wider than allowed; narrower text is not
// stretched. At width 120 and maxWidth 100 the scale is 0.833, and drawing starts 50 to the left
// of the centre.
void drawText(cairo_t* cr, const TextLine& line) {
    if (line.text.empty())
        return;
    text::FontSpec font = lineFont(line.size);
    font.bold = line.bold;
    text::TextShaper& shaper = text::TextShaper::shared();
    const text::ShapedLine shaped = shaper.shape(line.text, font);
    const double scale =
        shaped.width > line.maxWidth && shaped.width > 0 ? line.maxWidth / shaped.width : 1.0;
    shaper.draw(cr, shaped, line.centreX - shaped.width * scale / 2, line.baselineY, scale);
}

// Turns a turned label's frame onto the page (see LabelDrawing::rotation).
void turnFrame(cairo_t* cr, const LabelDrawing& label) {
    const LabelRect& a = label.area;
    const LabelRect& r = label.rect;
    if (label.rotation == 90) {
        cairo_translate(cr, a.x + a.width + r.y, a.y - r.x);
        cairo_rotate(cr, M_PI / 2);
    } else if (label.rotation == 270) {
        cairo_translate(cr, a.x - r.y, a.y + a.height + r.x);
        cairo_rotate(cr, -M_PI / 2);
    }
}

} // namespace

void drawPage(cairo_t* cr, const PageDrawing& page) {
    cairo_save(cr);
    if (page.outlines) {
        cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
        cairo_set_line_width(cr, 0.25);
        for (const LabelDrawing& label : page.labels) {
            const LabelRect& r = label.rect;
            if (page.shape == LabelShape::Rectangle || page.shape == LabelShape::Path) {
                cairo_rectangle(cr, r.x, r.y, r.width, r.height);
                continue;
            }
            cairo_save(cr);
            cairo_translate(cr, r.x + r.width / 2, r.y + r.height / 2);
            // The scale makes a unit circle fill the rectangle, as an ellipse if its sides differ.
            // The hole's radius is divided by the same half width: 20 in a label 120 wide becomes
            // 0.333.
            cairo_scale(cr, r.width / 2, r.height / 2);
            // Starts a separate figure; otherwise Cairo would join the arc to the previous outline
            // with a straight line.
            cairo_new_sub_path(cr);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            if (page.holeRadius > 0) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, 0, 0, page.holeRadius / (r.width / 2), 0, 2 * M_PI);
            }
            cairo_restore(cr);
        }
        // The path outlives cairo_restore, so all outlines are stroked together here, after the
        // scaling is undone. Stroking inside the scaled state would distort the line width.
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const LabelDrawing& label : page.labels) {
        // A blank label keeps its outline from above but gets no bar code or text.
        if (label.blank)
            continue;
        // Saved for each label, so one label's turn does not carry over to the next.
        cairo_save(cr);
        turnFrame(cr, label);
        drawBarCodeVector(cr, label.barCode, label.x, label.y);
        for (const TextLine& line : label.lines)
            drawText(cr, line);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

struct PdfStream {
    // Cairo wants a plain function, so the writer travels as the closure pointer and its bool
    // result is translated into a Cairo status.
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        return static_cast<PdfWriter*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                     : CAIRO_STATUS_WRITE_ERROR;
    }
};

namespace {

// Removes the temporary files that runs killed before they could clean up
// left beside target (".NAME.XXXXXX"): a writer holds a lock on its own
// temporary file while it writes, so a file nobody holds is left over.
void removeLeftTemporaries(const std::filesystem::path& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::string prefix = "." + name + ".";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName = entry->d_name;
        if (entryName.size() != prefix.size() + 8 || !entryName.starts_with(prefix))
            continue;
        const std::string path = (folder / entry->d_name).string();
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // The lock is tried last and without waiting, so a file that a running writer holds is
        // passed over at once. Closing the descriptor gives the lock up again.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

PdfWriter::PdfWriter(std::string path) : path_(std::move(path)) {
    namespace fs = std::filesystem;
    const fs::path target(path_);
    // A bare file name has no parent path, and the current folder is used for it.
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    removeLeftTemporaries(folder, target.filename().string());
    if (const int error = file_.open(path_))
        throw LabelsError("cannot write " + path_ + ": " + std::strerror(error));
    // Held while the file is written; a run killed outright loses it, and the
    // next run into the folder removes the file.
    if (file_.descriptor() >= 0 && !file_.writesDirectly())
        ::flock(file_.descriptor(), LOCK_EX | LOCK_NB);
    stream_ = file_.stream();
    if (!stream_)
        throw LabelsError("cannot write " + path_ + ": " + std::strerror(errno));
    createSurface();
}

PdfWriter::PdfWriter(int fd, std::string name) : path_(std::move(name)), direct_(true) {
    // Works on a duplicate, so closing the stream later leaves the caller's descriptor open.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    stream_ = own < 0 ? nullptr : ::fdopen(own, "wb");
    if (!stream_) {
        if (own >= 0)
            ::close(own);
        throw LabelsError("cannot write " + path_ + ": " + std::strerror(errno));
    }
    createSurface();
}

void PdfWriter::createSurface() {
    // The size is provisional, as addPage sets the real one for each page. Cairo keeps this as the
    // callback's closure, so the writer must stay at the same address until the surface is
    // finished.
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
    if (direct_ && stream_)
        std::fclose(stream_);
    // file_ removes the temporary file of an unfinished document.
}

bool PdfWriter::write(const unsigned char* data, unsigned int length) {
    if (std::fwrite(data, 1, length, stream_) != length) {
        // Keeps the errno of the first failure, which names the cause; later calls may fail for
        // other reasons.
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
    // Cairo applies a new size only if it is set before anything is drawn on the page. The save
    // and restore around draw keep its colours and transforms out of the next page.
    cairo_pdf_surface_set_size(surface_, width, height);
    cairo_save(cr_);
    draw(cr_);
    cairo_restore(cr_);
    cairo_show_page(cr_);
    ++pages_;
    // Checked after every page, so a full disk ends a long run early. Cairo may hold data back, so
    // a failure can also show up on a later page or in finish().
    if (writeFailed_)
        throw LabelsError("cannot write " + path_ + ": " + std::strerror(errno_));
}

void PdfWriter::finish() {
    // The context is released before the surface is finished, and the pointers are cleared so that
    // the destructor does not release them again. Finishing writes the end of the document, so
    // errors are examined after it, and the status is read before the surface is destroyed.
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    const cairo_status_t status = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    // Direct output has no temporary file to drop: bytes already written stay where they went,
    // even when this throws.
    if (direct_) {
        const bool flushed = std::fflush(stream_) == 0;
        const int flushErrno = errno;
        const bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        if (writeFailed_ || !flushed || !closed)
            throw LabelsError("cannot write " + path_ + ": " +
                              std::strerror(writeFailed_ ? errno_ : flushErrno));
        if (status != CAIRO_STATUS_SUCCESS)
            throw LabelsError("cannot write " + path_ + ": " + cairo_status_to_string(status));
        return;
    }
    // The write error is tested before Cairo's status, because its errno tells more than Cairo's
    // general write error. The file is committed only when both checks pass.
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
