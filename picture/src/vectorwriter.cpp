#include <tavimo/picture/vectorwriter.h>
#include <tavimo/replacefile.h>

#include <tavimo/picture/imagewriters.h>

#include "facegeometry.h"
#include "svgeps.h"
#include "textface.h"

#include <tavimo/version.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavimo {

namespace {

// The largest page side: PDF readers take pages of up to 200 inches.
constexpr double kMaxPagePoints = 14400;

std::string format(const char* pattern, auto... args) {
    std::string text(std::size_t(std::snprintf(nullptr, 0, pattern, args...)), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

int heightIndex(char height) {
    return height >= 'a' && height <= 'f' ? height - 'a' : 3;
}

// Unhinted outlines at exact advances: the same letters at every size.
void setTextOptions(cairo_t* cr) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// The bars of a PDF's bar codes as the glyphs of a font made here (a Type 3
// font in the file): each glyph one bar and the space after it, so that a bar
// code is one line of text, not the four corners of every bar (Cairo prints
// each coordinate with printf, and a page of labels has thousands). The
// glyphs stand for spaces, so a reader copies no text from the bars.
//
// The glyphs are drawn upright on the page, each already turned the way its
// bar code runs: Cairo 1.16 gives a glyph of a turned or mirrored font a box
// that is not its own, which readers clip the glyph to.
struct BarGlyphs {
    double reduction = 0; // in modules
    bool alongX = true;   // the bar code runs along the page's x axis
    int across = 1;       // the sign of the direction it runs in
    int down = 1;         // the sign of the direction its bars grow in
    bool operator==(const BarGlyphs&) const = default;
};

class BarFaces {
public:
    static cairo_font_face_t* face(const BarGlyphs& kind) {
        static std::mutex mutex;
        static std::vector<std::pair<BarGlyphs, cairo_font_face_t*>> faces;
        std::lock_guard lock(mutex);
        for (const auto& [k, f] : faces)
            if (k == kind)
                return f;
        cairo_font_face_t* f = cairo_user_font_face_create();
        cairo_user_font_face_set_render_glyph_func(f, renderGlyph);
        cairo_font_face_set_user_data(f, &key, new BarGlyphs(kind),
                                      [](void* k) { delete static_cast<BarGlyphs*>(k); });
        faces.emplace_back(kind, f);
        return f;
    }

    static unsigned long glyph(int bar, int space) {
        return static_cast<unsigned long>(bar) * 16 +
               static_cast<unsigned long>(std::clamp(space, 0, 15));
    }

private:
    // A unit is a module along the bar code and the bar height across it.
    static cairo_status_t renderGlyph(cairo_scaled_font_t* font, unsigned long glyph, cairo_t* cr,
                                      cairo_text_extents_t* extents) {
        const BarGlyphs& kind = *static_cast<const BarGlyphs*>(
            cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(font), &key));
        const double bar = double(glyph / 16);
        const double start = kind.across * kind.reduction / 2;
        const double width = kind.across * (bar - kind.reduction);
        if (kind.alongX)
            cairo_rectangle(cr, start, 0, width, kind.down);
        else
            cairo_rectangle(cr, 0, start, kind.down, width);
        cairo_fill(cr);
        extents->x_advance = kind.alongX && kind.across > 0 ? bar + double(glyph % 16) : 0;
        return CAIRO_STATUS_SUCCESS;
    }

    static inline const cairo_user_data_key_t key{};
};

// Draws the bars as glyphs when the target is a PDF and the bar code is
// turned by a quarter turn or mirrored at most; false otherwise.
bool drawBarGlyphs(cairo_t* cr, const VectorLayout& d, double x0, double y0) {
    if (cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_PDF)
        return false;
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    BarGlyphs kind;
    kind.reduction = d.barReduction / d.module;
    double alongScale = 0, downScale = 0;
    if (ctm.xy == 0 && ctm.yx == 0 && ctm.xx != 0 && ctm.yy != 0) {
        kind.alongX = true;
        kind.across = ctm.xx > 0 ? 1 : -1;
        kind.down = ctm.yy > 0 ? 1 : -1;
        alongScale = std::abs(ctm.xx);
        downScale = std::abs(ctm.yy);
    } else if (ctm.xx == 0 && ctm.yy == 0 && ctm.xy != 0 && ctm.yx != 0) {
        kind.alongX = false;
        kind.across = ctm.yx > 0 ? 1 : -1;
        kind.down = ctm.xy > 0 ? 1 : -1;
        alongScale = std::abs(ctm.yx);
        downScale = std::abs(ctm.xy);
    } else {
        return false;
    }
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(d.bars.size());
    for (std::size_t i = 0; i < d.bars.size(); ++i) {
        const BarRun& run = d.bars[i];
        const int space = i + 1 < d.bars.size() ? d.bars[i + 1].start - run.start - run.modules : 0;
        double x = x0 + d.x + run.start * d.module, y = y0 + d.y;
        cairo_user_to_device(cr, &x, &y);
        glyphs.push_back({BarFaces::glyph(run.modules, space), x, y});
    }
    const std::string spaces(glyphs.size(), ' ');
    const std::vector<cairo_text_cluster_t> clusters(glyphs.size(), {1, 1});
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_font_face(cr, BarFaces::face(kind));
    const double along = d.module * alongScale, down = d.barHeight * downScale;
    cairo_matrix_t size;
    if (kind.alongX)
        cairo_matrix_init_scale(&size, along, down);
    else
        cairo_matrix_init_scale(&size, down, along);
    cairo_set_font_matrix(cr, &size);
    setTextOptions(cr);
    cairo_show_text_glyphs(cr, spaces.data(), int(spaces.size()), glyphs.data(), int(glyphs.size()),
                           clusters.data(), int(clusters.size()), cairo_text_cluster_flags_t(0));
    cairo_restore(cr);
    return true;
}

void drawBars(cairo_t* cr, const VectorLayout& d, double x0, double y0) {
    if (d.bars.empty() || drawBarGlyphs(cr, d, x0, y0))
        return;
    cairo_new_path(cr);
    for (const BarRun& run : d.bars)
        cairo_rectangle(cr, x0 + d.x + run.start * d.module + d.barReduction / 2, y0 + d.y,
                        run.modules * d.module - d.barReduction, d.barHeight);
    cairo_fill(cr);
}

// The lettering: the "hr" face's glyphs, clipped to the part under the bars,
// each glyph a cluster of the text it shows.
void drawLettering(cairo_t* cr, const VectorLayout& d, double x0, double y0) {
    if (d.lettered.empty())
        return;
    const text::Face& face = text::letteringFace(d.family, d.heightLetter);
    cairo_save(cr);
    const double baseline = y0 + d.y + d.barHeight;
    cairo_new_path(cr);
    cairo_rectangle(cr, x0, baseline, d.width, d.letteringDepth);
    cairo_clip(cr);
    cairo_set_font_face(cr, text::cairoFace(face));
    cairo_set_font_size(cr, d.module * faces::k_units_per_em / faces::k_module_units);
    setTextOptions(cr);
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string utf8;
    for (const LetteredGlyph& l : d.lettered) {
        const unsigned id = text::glyphOf(face, d.fontString[l.index]);
        if (id == 0)
            continue;
        glyphs.push_back({id, x0 + d.x + l.module * d.module, baseline});
        const std::string text = ToUtf8(l.text);
        utf8 += text;
        clusters.push_back({int(text.size()), 1});
    }
    cairo_show_text_glyphs(cr, utf8.data(), int(utf8.size()), glyphs.data(), int(glyphs.size()),
                           clusters.data(), int(clusters.size()), cairo_text_cluster_flags_t(0));
    cairo_restore(cr);
}

// The human-readable line, shaped as the SVG and EPS place it (in font
// units) and scaled to its em; its clusters tie the glyphs to the text, which
// a PDF reader copies.
void drawLine(cairo_t* cr, const VectorLayout& d, double x0, double y0) {
    const text::Face& face = text::builtInLineFace();
    const double scale = d.lineEm / face.unitsPerEm;
    const double baseline = y0 + d.lineTop + face.ascender * scale;
    text::TextShaper& shaper = text::TextShaper::shared();
    shaper.draw(cr, shaper.shape(d.text, text::humanReadableLineFont(face.unitsPerEm)),
                x0 + d.lineX, baseline, scale);
}

// Draws on a cairo_t, the page's top-left at (x0, y0).
class CairoSurface : public BarCodeSurface {
public:
    CairoSurface(cairo_t* cr, double x0, double y0, bool paintPage)
        : cr(cr), x0(x0), y0(y0), paintPage(paintPage) {}
    void page(const BarCodeDrawing& d) override {
        if (!paintPage)
            return;
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, x0, y0, d.width, d.height);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
    }
    void bars(const BarCodeDrawing& d) override { drawBars(cr, d, x0, y0); }
    void lettering(const BarCodeDrawing& d) override { drawLettering(cr, d, x0, y0); }
    void line(const BarCodeDrawing& d) override { drawLine(cr, d, x0, y0); }

private:
    cairo_t* cr;
    double x0, y0;
    bool paintPage;
};

void draw(cairo_t* cr, const VectorLayout& layout, double xPt, double yPt, bool paintPage) {
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    CairoSurface surface(cr, xPt, yPt, paintPage);
    drawBarCode(layout, surface);
    cairo_restore(cr);
}

void checkSize(const char* what, double points) {
    if (!(points > 0) || points > 1000 * kPointsPerMm)
        throw PictureError(format("The %s %.3f mm is no size between 0 and 1000 mm.", what,
                                  points / kPointsPerMm));
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string titleOf(const VectorLayout& layout, const VectorFileInfo& info) {
    if (!info.title.empty())
        return info.title;
    if (layout.line)
        return ToUtf8(layout.text);
    std::u32string lettered;
    for (const LetteredGlyph& l : layout.lettered)
        lettered += l.text;
    return lettered.empty() ? std::string("Code 128 bar code") : ToUtf8(lettered);
}

} // namespace

VectorLayout vectorLayout(const ExportInput& input, double modulePt, double barHeightPt,
                          double barReductionPt, ImageFormat fileFormat) {
    checkSize("module", modulePt);
    if (barHeightPt <= 0)
        barHeightPt = modulePt * faces::k_height_modules[std::size_t(heightIndex(input.height))];
    checkSize("bar height", barHeightPt);
    if (!(barReductionPt >= 0) || barReductionPt >= modulePt)
        throw PictureError(format("The bar width reduction %.3f mm is not less than the module "
                                  "%.3f mm.",
                                  barReductionPt / kPointsPerMm, modulePt / kPointsPerMm));
    SymbolModules symbol = symbolModulesOf(input);
    VectorLayout d;
    d.module = modulePt;
    d.barHeight = barHeightPt;
    d.barReduction = barReductionPt;
    d.modules = symbol.modules;
    d.bars = std::move(symbol.bars);
    d.width = d.modules * modulePt;
    d.height = barHeightPt;
    d.family = input.family;
    d.heightLetter = input.height;
    d.letteringDepth = faces::k_hr_descent_modules * modulePt;
    if (input.lettering && input.fontString.size() >= 3) {
        d.lettering = true;
        d.fontString = input.fontString;
        d.glyphStart = std::move(symbol.glyphStart);
        d.lettered = std::move(symbol.lettered);
        d.height += d.letteringDepth;
    }
    if (input.humanReadableLine && !input.humanReadableText.empty()) {
        // As in the pictures: Liberation Sans at 7/24 of the bar code face's
        // em, a module under the face's descent, from the first bar on.
        const text::Face& line = text::builtInLineFace();
        d.line = true;
        d.text = input.humanReadableText;
        d.lineEm = modulePt * faces::k_units_per_em / faces::k_module_units * 7 / 24;
        d.lineHeight = (line.ascender + line.descender) / line.unitsPerEm * d.lineEm;
        d.lineX = faces::k_quiet_modules * modulePt;
        d.lineTop = barHeightPt + (faces::k_bars_descent_modules + 1) * modulePt;
        d.height = d.lineTop + d.lineHeight;
    }
    if (d.width > kMaxPagePoints || d.height > kMaxPagePoints) {
        // PDF readers take pages of up to 200 inches; SVG and EPS files are
        // held to the same, so that every file converts to a PDF.
        const char* limit =
            fileFormat == ImageFormat::Svg
                ? "this program writes in an SVG file (the largest page a PDF reader takes, so "
                  "that the file converts)"
            : fileFormat == ImageFormat::Eps
                ? "this program writes in an EPS file (the largest page a PDF reader takes, so "
                  "that the file converts)"
                : "a PDF reader takes";
        throw PictureError(format("The page would be %.0f x %.0f mm, larger than the %.0f mm "
                                  "%s. Choose a smaller module or bar height.",
                                  d.width / kPointsPerMm, d.height / kPointsPerMm,
                                  kMaxPagePoints / kPointsPerMm, limit));
    }
    return d;
}

VectorLayout vectorLayout(const Encoding& made, Mode mode, bool humanReadable, double modulePt,
                          double barHeightPt, double barReductionPt) {
    return vectorLayout(makeExportInput(made, mode, humanReadable, 'd', 0, kExportDefaultDpi),
                        modulePt, barHeightPt, barReductionPt);
}

VectorLayout vectorLayout(const ExportLayout& picture) {
    return picture.drawing.scaled(72.0 / picture.dpi);
}

void drawBarCodeVector(cairo_t* cr, const VectorLayout& layout, double xPt, double yPt) {
    draw(cr, layout, xPt, yPt, false);
}

std::string vectorSizesText(const VectorLayout& d) {
    // The quiet zone as drawn: the symbol's own and the page's margin before
    // it (a picture's white margin, for the window's choices).
    return format("page %.2f x %.2f mm, module %.3f mm, quiet zone %.2f mm, bar height %.2f mm",
                  d.width / kPointsPerMm, d.height / kPointsPerMm, d.module / kPointsPerMm,
                  (d.x + faces::k_quiet_modules * d.module) / kPointsPerMm,
                  d.barHeight / kPointsPerMm) +
           (d.barReduction > 0
                ? format(", bar width reduction %.3f mm", d.barReduction / kPointsPerMm)
                : std::string());
}

std::string vectorFileBytes(const VectorLayout& layout, ImageFormat fileFormat,
                            const VectorFileInfo& info) {
    std::string bytes;
    cairo_surface_t* surface = nullptr;
    const std::string title = titleOf(layout, info);
    const std::string sizes = vectorSizesText(layout);
    const std::string creator = std::string("Tavimo ") + TAVIMO_VERSION;
    switch (fileFormat) {
    case ImageFormat::Pdf:
        surface =
            cairo_pdf_surface_create_for_stream(appendBytes, &bytes, layout.width, layout.height);
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_SUBJECT,
                                       ("Code 128 bar code: " + sizes).c_str());
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_KEYWORDS,
                                       ("Code 128; " + sizes).c_str());
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, creator.c_str());
        // No dates: the same bar code gives the same file.
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_MOD_DATE, "");
        break;
    case ImageFormat::Svg:
        return svgFileBytes(layout, {title, sizes, creator});
    case ImageFormat::Eps:
        return epsFileBytes(layout, {title, sizes, creator});
    default:
        throw PictureError("Not a vector file format.");
    }
    cairo_t* cr = cairo_create(surface);
    draw(cr, layout, 0, 0, true);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw PictureError(std::string("The vector file cannot be drawn: ") +
                           cairo_status_to_string(status));

    return bytes;
}

void writeVector(const VectorLayout& layout, const std::string& path, ImageFormat fileFormat,
                 const VectorFileInfo& info, ReplacementGroup* group) {
    const std::string bytes = vectorFileBytes(layout, fileFormat, info);
    // The file is replaced whole: a failure leaves the old one as it was.
    ReplacementFile file;
    if (const int error = file.open(path))
        throw PictureError("Cannot create file \"" + path + "\". " + std::strerror(error));
    int error = file.write(bytes);
    if (error == 0)
        error = group ? group->add(file) : file.commit();
    if (error != 0)
        throw PictureError("Cannot write file \"" + path + "\". " + std::strerror(error));
}

void writeExport(const ExportInput& input, const Picture& picture, const std::string& path,
                 ImageFormat fileFormat) {
    if (isVectorFormat(fileFormat))
        writeVector(vectorLayout(layoutExport(input)), path, fileFormat);
    else
        writeImage(picture, path, fileFormat);
}

} // namespace tavimo
