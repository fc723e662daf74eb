// Label designs: gLabels 3 projects (.glabels, XML, plain or gzip-compressed)
// read and drawn as gLabels prints them — the project's template (embedded,
// or by maker and part number from the catalogue) with its label shape and
// layouts, and its objects in order: text, Code 128 and GS1-128 bar codes
// made by the house's encoder, boxes, lines, ellipses and pictures, each at
// its position, size and affine matrix — one record of the project's merge
// (or of --data) a label. What the renderer cannot draw is refused when the
// project is read, before any page is made.
#pragma once

#include <tavimo/encoder.h>
#include <tavimo/labels/records.h>
#include <tavimo/labels/run.h>
#include <tavimo/labels/sheets.h>
#include <tavimo/picture/text.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace tavimo::labels {

inline constexpr const char* kGlabelsNamespace = "http://glabels.org/xmlns/3.0/";

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};

// A piece of text: constant words, or a merge field (its index once the
// field names are known).
struct TextPiece {
    std::string text; // the words, or the field's name
    bool field = false;
    int index = -1;
};

enum class DesignObjectKind { Text, Barcode, Box, Line, Ellipse, Image };

struct DesignObject {
    DesignObjectKind kind = DesignObjectKind::Box;
    std::string what;                      // "object 3 (barcode)", for messages
    double x = 0, y = 0, w = 0, h = 0;     // points; a line's w, h are its dx, dy
    double matrix[6] = {1, 0, 0, 1, 0, 0}; // a0 ... a5, as cairo_matrix_t

    // Text: lines of pieces, the span's font and layout.
    std::vector<std::vector<TextPiece>> lines;
    text::FontSpec font; // size: the em in points
    Rgba color;
    double lineSpacing = 1;
    int justify = 0; // 0 left, 1 centre, 2 right
    int valign = 0;  // 0 top, 1 centre, 2 bottom
    bool autoShrink = false;

    // Bar code: its data (constant or a field), the mode of its style, the
    // human-readable line.
    TextPiece data;
    Mode mode = Mode::Shortest;
    bool showText = false;
    double barInset = 0; // gnu-barcode's margin: the bars 10 points inside the box's top and bottom

    // Box, line, ellipse.
    double lineWidth = 1;
    Rgba lineColor;
    Rgba fillColor{0, 0, 0, 0};

    // Image: a file (relative to the project's folder), or a field naming one.
    TextPiece source;
};

struct DesignMerge {
    std::string type;   // "Text/Comma" ...; empty: no merge
    std::string source; // the file it names, as written
    char delimiter = ',';
    bool line1Keys = false;
};

struct Design {
    std::string path;
    Product product;
    bool rotate = false; // the design drawn turned a quarter on the label
    std::vector<DesignObject> objects;
    DesignMerge merge;

    // The design's width and height (the label's, swapped when rotated).
    double width() const { return rotate ? product.labelHeight : product.labelWidth; }
    double height() const { return rotate ? product.labelWidth : product.labelHeight; }
};

// Reads a project. Throws LabelsError for a file that is no gLabels 3
// project, a template it names that the catalogue lacks, and anything the
// renderer cannot draw (a QR code, an EAN-13 bar code, a vCard merge, a
// shadow, a colour from a field, a picture that cannot be read), naming the
// object and what it is.
// catalogue is called only when the project names its template without
// embedding it.
Design loadDesign(const std::string& path, const std::function<const Catalogue&()>& catalogue);

// The project's merge opened as a record source (its src relative to the
// project's folder when it is not found as written). Throws LabelsError.
std::unique_ptr<RecordSource> openDesignMerge(const Design& design);

// CSV options for data in the place of the project's merge.
CsvOptions designCsvOptions(const Design& design);

struct DesignOptions {
    int copies = 1;
    int firstPosition = 1;
    bool outlines = false;
    int dpi = 0;          // printer dots per inch: modules whole dots, bar edges on the grid
    double minModule = 0; // points; a bar code below it is refused (0: warned below 0.25 mm)
};

class PreparedLabel;

// A page of prepared labels, one entry a position (null: blank).
struct DesignPage {
    double width = 0;
    double height = 0;
    std::vector<LabelRect> positions;
    std::vector<std::shared_ptr<const PreparedLabel>> labels;
    bool outlines = false;
};

class DesignRun {
public:
    // source null: the project's one label, no merge. Throws LabelsError for
    // a field the data lacks, a first position beyond the sheet.
    DesignRun(Design design, RecordSource* source, DesignOptions options);
    ~DesignRun();

    std::function<bool(const RecordError&)> onError; // false stops the run
    std::function<void(const std::string&)> onWarning;

    bool nextPage(DesignPage& page);
    void drawPage(cairo_t* cr, const DesignPage& page) const;

    std::size_t records() const { return records_; }
    std::size_t failures() const { return failures_; }
    bool stopped() const { return stopped_; }

private:
    std::string prepare(const Record& record, std::shared_ptr<const PreparedLabel>& out);
    cairo_surface_t* image(const std::string& file, std::string& error);

    Design design_; // its fields resolved against the data's names
    RecordSource* source_;
    DesignOptions options_;
    std::vector<LabelRect> positions_;
    std::vector<bool> warned_;
    std::size_t nextPosition_ = 0;
    int copiesLeft_ = 0;
    std::shared_ptr<const PreparedLabel> current_;
    bool exhausted_ = false;
    bool stopped_ = false;
    std::size_t records_ = 0;
    std::size_t failures_ = 0;
    Record record_;
    std::map<std::string, cairo_surface_t*> images_;
    std::string folder_;
};

} // namespace tavimo::labels
