// Label sheet products: the paper, the label's size and where the labels stand
// on the sheet. The catalogue holds the eight sheets of the label dialog, the
// label template database of gLabels when it is installed, and products read
// from a user's own file in the same XML format. Lengths are in points
// (1/72 inch) throughout; positions are measured from the page's top-left
// corner.
#pragma once

#include <tavimo/units.h>

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tavimo::labels {

// A failure the user can fix: a file that cannot be read, a bad length, an
// unknown sheet. The message is ready to show.
class LabelsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The units of lengths (tavimo/units.h), also by their labels:: names.
using tavimo::kPointsPerInch;
using tavimo::kPointsPerMm;

// A length as the template files write it: a number followed by in, mm, cm,
// pt, mil or pc, or a bare number of points (gLabels' rule; ParseLength).
// False when text is none.
inline bool parseLength(std::string_view text, double& points) {
    const std::optional<double> length = ParseLength(text, BareNumber::Points);
    if (length)
        points = *length;
    return length.has_value();
}

// One grid of labels: nx by ny labels, the first one's top-left corner at
// (x0, y0), dx and dy from one label to the next.
struct Grid {
    int nx = 0;
    int ny = 0;
    double x0 = 0;
    double y0 = 0;
    double dx = 0;
    double dy = 0;
};

enum class LabelShape { Rectangle, Round, Ellipse, Cd, Path };
std::string_view shapeName(LabelShape shape); // "rectangle", "round" ...

// A label's rectangle on the page.
struct LabelRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct Product {
    std::string brand;                // maker, "Avery"
    std::string part;                 // part number, "5160"
    std::vector<std::string> aliases; // further part numbers of the same product
    std::string description;
    std::string paper; // paper size id ("US-Letter", "A4") or "Other"
    double pageWidth = 0;
    double pageHeight = 0;
    LabelShape shape = LabelShape::Rectangle;
    double labelWidth = 0; // the bounding box for shapes other than rectangles
    double labelHeight = 0;
    double outerRadius = 0; // CD labels: the disc's radius (the box may clip it)
    double holeRadius = 0;  // CD labels: the hole's radius
    double markupMargin = -1; // the template's margin, negative when it gives none
    double cornerRadius = 0;  // a rectangle's rounded corners
    std::vector<Grid> grids;  // one per layout
    std::string source;       // "built in", or the file it came from
    // The template's waste: how far a design's drawing may pass the label's
    // shape (and, on a CD label, reach into its hole). A rectangle may give
    // it across and down apart; other shapes give one, held in both.
    double wasteX = 0;
    double wasteY = 0;

    std::string name() const { return brand + " " + part; }
    // Rectangles, round, elliptic and CD labels; free-form labels are not.
    bool supported() const { return shape != LabelShape::Path && !grids.empty(); }
    int labelsPerSheet() const;
    // Every label of a sheet, in reading order: top to bottom, left to right.
    std::vector<LabelRect> labels() const;
};

// A sheet of the label dialog as the table of its sheets lists it
// (labels/sheets/dialog_sheets.csv, from which the build also writes the
// sheets' templates). Lengths in inches, on a US Letter page.
struct DialogSheet {
    std::string_view part;         // the Avery label number, "5160"
    std::string_view templateFile; // the template document the dialog opens, "qf060.rtf"
    std::string_view description;  // "Address labels 2.625 x 1.00 in"
    std::string_view caption;      // the size as the dialog shows it, "2.625 x 1.00"
    double width;                  // the label's size
    double height;
    int columns;
    int rows;
    double x0; // the first label's top-left corner
    double y0;
    double dx; // from one column to the next
    double dy; // from one row to the next

    int labelsPerSheet() const { return columns * rows; }
};

// The sheets of the label dialog, in the dialog's order.
std::span<const DialogSheet> dialogSheetTable();

// The same sheets as products of the catalogue, "Avery 5160" and so on.
std::vector<Product> dialogSheets();

// Where the gLabels template database is looked for, and its paper sizes.
inline constexpr std::string_view kSystemTemplateFolder = "/usr/share/libglabels-3.0/templates";

// Named paper sizes: A4 and US-Letter built in, the rest from the database's
// paper-sizes.xml when it is installed.
class PaperSizes {
public:
    PaperSizes();
    void load(const std::string& file); // throws LabelsError
    bool find(std::string_view id, double& width, double& height) const;

private:
    struct Size {
        std::string id;
        double width;
        double height;
    };
    std::vector<Size> sizes_;
};

class Catalogue {
public:
    // Adds the label dialog's sheets (see dialogSheets).
    void addDialogSheets();

    // Adds the products of a template file. Products whose name is taken
    // already are left out (the first wins: a user's file added first
    // overrides everything). Throws LabelsError when the file cannot be read
    // or is no template file.
    void addFile(const std::string& path);
    // Adds every *-templates.xml of folder (the system database by default),
    // in name order, and its paper-sizes.xml. Returns false when the folder
    // holds no template file.
    bool addDatabase(std::string_view folder = kSystemTemplateFolder);

    // Reads the named paper sizes of folder's paper-sizes.xml, when there is
    // one, for the files added after it.
    void addPaperSizes(std::string_view folder = kSystemTemplateFolder);

    const std::vector<Product>& products() const { return products_; }

    // Products whose maker, part number, aliases or description hold every
    // word of query (case-insensitive); all products for an empty query.
    std::vector<const Product*> search(std::string_view query) const;
    // The product called name: "MAKER PART" or "MAKER ALIAS" (case-insensitive,
    // blanks folded), or a part number alone when one product has it. Throws
    // LabelsError naming the near matches when there is none, or when a part
    // number alone names several.
    const Product& find(std::string_view name) const;

    // The product of one Template element (an xmlNode) of a file at path,
    // as a gLabels project embeds it. Throws LabelsError.
    Product readTemplateElement(const void* node, const std::string& path) const;

private:
    void add(Product product);
    void addFile(const std::string& path, bool strict);
    // Reads one Template element (an xmlNode) into read; throws LabelsError.
    void readTemplate(const void* node, const std::string& path, std::vector<Product>& read) const;
    PaperSizes paper_;
    std::vector<Product> products_;
    std::unordered_set<std::string> names_; // folded names of products_
};

// The catalogue a program offers: userFile (when not empty) first, the
// dialog's sheets, then the system database when installed.
Catalogue standardCatalogue(const std::string& userFile = {});

} // namespace tavimo::labels
