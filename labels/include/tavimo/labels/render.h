// Drawing label pages with Cairo: one page into any cairo_t (a PDF page, or
// an image surface for a preview), and a PDF file written page by page.
#pragma once

#include <tavimo/labels/layout.h>
#include <tavimo/replacefile.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace tavimo::labels {

// Draws a page in points, its top-left corner at the user space's origin:
// the bars in black, the text lines in Liberation Sans (the program's
// "Arial") shaped by tavimo/picture/text.h (a character it lacks from another
// installed face), and with outlines each label's edge in a thin grey line. Scale
// cr first to draw it at another size (a preview: pixels per point).
void drawPage(cairo_t* cr, const PageDrawing& page);

// The characters of a text line of the given size that no installed face
// has (each once): drawPage would leave them out.
std::u32string missingCharacters(std::string_view text, double size);

// A vector PDF written page by page: each page goes out when it is added, so
// memory stays the same however many pages there are. The file is written
// under a temporary name in the destination's folder and renamed to it by
// finish(); a writer destroyed before finish() removes it, so no half-written
// PDF is ever left and an old file of that name stays whole (a link is
// written through, a replaced file keeps its permissions: ReplacementFile).
// The same pages give the same bytes (no time stamps).
class PdfWriter {
public:
    // Throws LabelsError when the temporary file cannot be made. Temporary
    // files that killed runs left beside path are removed.
    explicit PdfWriter(std::string path);
    // Writes to the open file fd (standard output) as it goes, with no
    // temporary file; name is used in messages.
    PdfWriter(int fd, std::string name);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    void addPage(const PageDrawing& page);
    // A page of width by height points drawn by draw (cr's state is kept).
    void addPage(double width, double height, const std::function<void(cairo_t*)>& draw);
    int pages() const { return pages_; }
    // The temporary file being written (empty once renamed), for a signal
    // handler that removes it when the program is interrupted.
    const std::string& temporaryPath() const { return file_.temporaryPath(); }
    // Completes the file and renames it. Throws LabelsError when it cannot be
    // written.
    void finish();

private:
    friend struct PdfStream;
    void createSurface();
    bool write(const unsigned char* data, unsigned int length);

    std::string path_;
    ReplacementFile file_;
    std::FILE* stream_ = nullptr; // owned by file_, or by this writer when direct_
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    int pages_ = 0;
    bool writeFailed_ = false;
    int errno_ = 0;
    bool direct_ = false; // writing to an open file (standard output), not a temporary one
};

} // namespace tavimo::labels
