/*
 * Builds the catalogue of label sheets from a built-in table and from XML template files, with
 * lengths held in points. Products go in through Catalogue::add, which keeps the first of each
 * name, so the order of loading decides which definition wins. Paper sizes have to be loaded
 * before the templates that name them, because readTemplate looks them up while reading. Searching
 * and finding work on the resulting list, and Product::labels turns the grids of a product into
 * positions on the page.
 */
#include <tavimo/labels/sheets.h>

#include "dialogsheetstable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <unordered_set>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace tavimo::labels {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast matters: std::tolower is undefined for negative values, which bytes above 127 are
    // where char is signed.
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Lower case, runs of blanks as one blank, no blanks at the ends.
std::string folded(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // The test for an empty string drops leading blanks and the test of the last character
            // joins runs, so "  Avery   5160 " becomes "avery 5160" once the end is trimmed.
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += char(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The tree was allocated by libxml2 and has to go back through xmlFreeDoc. Its nodes belong to it,
// so a node pointer is good only as long as the XmlDoc lives.
struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

XmlDoc readXml(const std::string& path) {
    // No network, no external entities: a template file is plain data.
    XmlDoc doc(xmlReadFile(path.c_str(), nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        // There may be no error record or no message in it. libxml2 ends its messages with a line
        // break, which is trimmed so that the exception text stays on one line.
        const xmlError* error = xmlGetLastError();
        std::string why = error && error->message ? error->message : "not readable";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        throw LabelsError("cannot read the template file " + path + ": " + why);
    }
    return doc;
}

// The type is tested because child lists also hold text and comment nodes, such as the white space
// between elements. Only the local name is compared, not the namespace.
bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// A missing attribute and an empty one both come back as an empty string; hasAttribute tells them
// apart. xmlGetProp hands out a fresh copy, which is freed here.
std::string attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    std::string out(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
}

bool hasAttribute(const xmlNode* node, const char* name) {
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

// A length attribute; throws with the product and attribute named.
double length(const xmlNode* node, const char* name, const std::string& what,
              double fallback = -1) {
    // A negative fallback marks the attribute as required, while 0 is a usable default: a layout
    // without x0 gets 0, a rectangle without a width throws. The fallback serves only a missing
    // attribute, not an empty one.
    if (!hasAttribute(node, name)) {
        if (fallback >= 0)
            return fallback;
        throw LabelsError(what + ": no " + name);
    }
    const std::string text = attribute(node, name);
    double points = 0;
    if (text.empty()) // as gLabels reads an empty length
        return 0;
    if (!parseLength(text, points))
        throw LabelsError(what + ": " + name + " \"" + text + "\" is no length");
    return points;
}

// The whole text must be a number from 1 to 10000. "3x" fails because parsing stops before the
// end, and a missing attribute fails as empty text. The upper bound keeps nx * ny of one grid at
// 100,000,000 or less, which fits a 32-bit int.
int count(const xmlNode* node, const char* name, const std::string& what) {
    const std::string text = attribute(node, name);
    int value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < 1 || value > 10000)
        throw LabelsError(what + ": " + name + " \"" + text + "\" is no count of labels");
    return value;
}

// The description: _description (translatable in the database) or description.
std::string description(const xmlNode* node) {
    // An empty _description counts as missing, so description is tried next.
    std::string text = attribute(node, "_description");
    return text.empty() ? attribute(node, "description") : text;
}

} // namespace

std::string_view shapeName(LabelShape shape) {
    switch (shape) {
    case LabelShape::Rectangle:
        return "rectangle";
    case LabelShape::Round:
        return "round";
    case LabelShape::Ellipse:
        return "ellipse";
    case LabelShape::Cd:
        return "cd";
    case LabelShape::Path:
        return "path";
    }
    return "rectangle";
}

// Sums over the grids: one of 2 by 5 and one of 1 by 3 make 13 labels.
int Product::labelsPerSheet() const {
    int n = 0;
    for (const Grid& g : grids)
        n += g.nx * g.ny;
    return n;
}

// dx and dy are the steps from the start of one label to the start of the next, not the gaps
// between them: with x0 10 and dx 200 the third column starts at 410. The index in the result is
// the label's position number less one, which LabelRun relies on for its first position.
std::vector<LabelRect> Product::labels() const {
    std::vector<LabelRect> out;
    out.reserve(std::size_t(labelsPerSheet()));
    for (const Grid& g : grids)
        for (int iy = 0; iy < g.ny; ++iy)
            for (int ix = 0; ix < g.nx; ++ix)
                out.push_back({g.x0 + ix * g.dx, g.y0 + iy * g.dy, labelWidth, labelHeight});
    // Reading order over all layouts; labels less than a hundredth of a
    // point apart count as one row.
    std::stable_sort(out.begin(), out.end(), [](const LabelRect& a, const LabelRect& b) {
        // Rows at y 36.000 and 36.004 compare as one row and are ordered by x.
        if (std::abs(a.y - b.y) > 0.01)
            return a.y < b.y;
        return a.x < b.x;
    });
    return out;
}

std::span<const DialogSheet> dialogSheetTable() {
    return kDialogSheetTable;
}

// The table is in inches and its sheets are all US Letter, so each length is multiplied up to
// points; the page becomes 612 by 792. Members not set here keep the defaults of Product.
std::vector<Product> dialogSheets() {
    std::vector<Product> out;
    for (const DialogSheet& sheet : kDialogSheetTable) {
        Product p;
        p.brand = "Avery";
        p.part = sheet.part;
        p.description = sheet.description;
        p.paper = "US-Letter";
        p.pageWidth = 8.5 * kPointsPerInch;
        p.pageHeight = 11 * kPointsPerInch;
        p.labelWidth = sheet.width * kPointsPerInch;
        p.labelHeight = sheet.height * kPointsPerInch;
        p.grids.push_back({sheet.columns, sheet.rows, sheet.x0 * kPointsPerInch,
                           sheet.y0 * kPointsPerInch, sheet.dx * kPointsPerInch,
                           sheet.dy * kPointsPerInch});
        p.source = "built in";
        out.push_back(std::move(p));
    }
    return out;
}

// These two sizes are known without a file. load skips an id that is already present, so a file
// cannot change them.
PaperSizes::PaperSizes() {
    sizes_.push_back({"A4", 210 * kPointsPerMm, 297 * kPointsPerMm});
    sizes_.push_back({"US-Letter", 8.5 * kPointsPerInch, 11 * kPointsPerInch});
}

void PaperSizes::load(const std::string& file) {
    const XmlDoc doc = readXml(file);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    for (const xmlNode* n = root ? root->children : nullptr; n; n = n->next) {
        if (!named(n, "Paper-size"))
            continue;
        const std::string id = attribute(n, "id");
        double w = 0, h = 0;
        // An entry without an id or with an unreadable length is skipped without a message,
        // whereas a file that cannot be parsed throws from readXml.
        if (id.empty() || !parseLength(attribute(n, "width"), w) ||
            !parseLength(attribute(n, "height"), h))
            continue;
        double ow, oh;
        if (!find(id, ow, oh))
            sizes_.push_back({id, w, h});
    }
}

// Ids are compared exactly, case included. On failure width and height are left as they were.
bool PaperSizes::find(std::string_view id, double& width, double& height) const {
    for (const Size& s : sizes_) {
        if (s.id == id) {
            width = s.width;
            height = s.height;
            return true;
        }
    }
    return false;
}

void Catalogue::addDialogSheets() {
    for (Product& p : dialogSheets())
        add(std::move(p));
}

// Names are compared folded, so "AVERY  5160" is a duplicate of "Avery 5160". A later product of
// the same name is dropped silently, and only the main name is registered, not the aliases.
void Catalogue::add(Product product) {
    if (!names_.insert(folded(product.name())).second)
        return;
    products_.push_back(std::move(product));
}

void Catalogue::addFile(const std::string& path) {
    addFile(path, true);
}

// strict decides about single templates only; an unreadable file or a wrong top element throws
// either way.
void Catalogue::addFile(const std::string& path, bool strict) {
    const XmlDoc doc = readXml(path);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !named(root, "Glabels-templates"))
        throw LabelsError(path + " is no label template file (its top element is not "
                                 "Glabels-templates)");
    // Products are collected here first and added after the loop, so a strict failure halfway
    // leaves the catalogue without any product of this file.
    std::vector<Product> read;
    for (const xmlNode* t = root->children; t; t = t->next) {
        if (!named(t, "Template"))
            continue;
        try {
            readTemplate(t, path, read);
        } catch (const LabelsError&) {
            // The installed database is taken as it is: a product it cannot
            // describe is left out. A user's own file must be right.
            if (strict)
                throw;
        }
    }
    for (Product& p : read)
        add(std::move(p));
}

// Appends one product to read or throws LabelsError. read is input as well: an equiv is looked up
// among the products already in it, so templates must be passed in file order.
void Catalogue::readTemplate(const void* node, const std::string& path,
                             std::vector<Product>& read) const {
    const xmlNode* t = static_cast<const xmlNode*>(node);
    {
        Product p;
        p.brand = attribute(t, "brand");
        p.part = attribute(t, "part");
        if (p.brand.empty() && p.part.empty()) {
            // The older form: name="Avery 5160".
            const std::string name = attribute(t, "name");
            // The split is at the first blank: "Avery 5160 A" gives the brand "Avery" and the part
            // "5160 A". A name without a blank is all part, with an empty brand.
            const auto blank = name.find(' ');
            p.brand = blank == std::string::npos ? std::string() : name.substr(0, blank);
            p.part = blank == std::string::npos ? name : name.substr(blank + 1);
        }
        const std::string what = path + ": " + p.brand + " " + p.part;
        p.source = path;
        const std::string equiv = attribute(t, "equiv");
        if (!equiv.empty()) {
            // The same product under another part number of the same maker.
            bool found = false;
            for (const Product& q : read) {
                if (q.brand == p.brand && q.part == equiv) {
                    // The copy has to come before push_back, which may move the elements of read
                    // and leave q dangling; the loop is left straight afterwards for the same
                    // reason.
                    Product copy = q;
                    copy.part = p.part;
                    // Aliases are other part numbers of the original and do not pass to the copy.
                    copy.aliases.clear();
                    copy.description = description(t).empty() ? q.description : description(t);
                    read.push_back(std::move(copy));
                    found = true;
                    break;
                }
            }
            if (!found)
                throw LabelsError(what + ": equiv \"" + equiv + "\" names no product before it");
            return;
        }
        p.description = description(t);
        p.paper = attribute(t, "size");
        // A known paper id settles the page size, and the template's own width and height are not
        // read. For "Other", an empty size or an unknown id both are required; an unknown id is
        // still kept as the paper's name.
        if (p.paper == "Other" || p.paper.empty() ||
            !paper_.find(p.paper, p.pageWidth, p.pageHeight)) {
            p.pageWidth = length(t, "width", what);
            p.pageHeight = length(t, "height", what);
            if (p.paper.empty())
                p.paper = "Other";
        }
        bool shaped = false;
        for (const xmlNode* n = t->children; n; n = n->next) {
            if (named(n, "Alias")) {
                std::string alias = attribute(n, "part");
                if (alias.empty()) {
                    // The older form carries the maker too. For the brand Avery, "Avery 5161" is
                    // stored as "5161", since Catalogue::find puts the brand in front of each
                    // alias; a name that starts with another maker is kept whole.
                    alias = attribute(n, "name");
                    const auto blank = alias.find(' ');
                    if (blank != std::string::npos && alias.substr(0, blank) == p.brand)
                        alias = alias.substr(blank + 1);
                }
                if (!alias.empty())
                    p.aliases.push_back(alias);
                continue;
            }
            // 6 is the length of "Label-", the part that is cut off below to get the kind. Aliases
            // are handled above this test, so those after the first label element still count.
            if (n->type != XML_ELEMENT_NODE ||
                xmlStrncmp(n->name, reinterpret_cast<const xmlChar*>("Label-"), 6) != 0 || shaped)
                continue;
            // The first label element gives the product; a template with
            // labels of several shapes is read by its first.
            shaped = true;
            const std::string kind = reinterpret_cast<const char*>(n->name) + 6;
            if (kind == "rectangle") {
                p.shape = LabelShape::Rectangle;
                p.labelWidth = length(n, "width", what);
                p.labelHeight = length(n, "height", what);
                p.cornerRadius = length(n, "round", what, 0);
                // One waste for both ways, or x_waste and y_waste apart.
                if (hasAttribute(n, "waste")) {
                    p.wasteX = p.wasteY = length(n, "waste", what);
                } else {
                    p.wasteX = length(n, "x_waste", what, 0);
                    p.wasteY = length(n, "y_waste", what, 0);
                }
            } else if (kind == "round" || kind == "cd") {
                p.shape = kind == "round" ? LabelShape::Round : LabelShape::Cd;
                const double r = length(n, "radius", what);
                // Without a width or height of its own the label is as wide and high as the
                // circle: a radius of 36 gives 72 by 72. A cd keeps its radius separately, because
                // the label may be narrower than the disc.
                p.labelWidth = length(n, "width", what, 2 * r);
                p.labelHeight = length(n, "height", what, 2 * r);
                if (p.shape == LabelShape::Cd) {
                    p.outerRadius = r;
                    p.holeRadius = length(n, "hole", what, 0);
                }
            } else if (kind == "ellipse") {
                p.shape = LabelShape::Ellipse;
                p.labelWidth = length(n, "width", what);
                p.labelHeight = length(n, "height", what);
            } else {
                // Any other kind counts as a path, and its width and height are not read.
                p.shape = LabelShape::Path;
            }
            if (p.shape != LabelShape::Rectangle)
                p.wasteX = p.wasteY = length(n, "waste", what, 0);
            for (const xmlNode* c = n->children; c; c = c->next) {
                // Once a margin of 0 or more is set, further Markup-margin elements are ignored.
                if (named(c, "Markup-margin") && p.markupMargin < 0)
                    p.markupMargin = length(c, "size", what, 0);
                if (named(c, "Layout")) {
                    // Each Layout becomes a grid of its own. The counts are required, but offsets
                    // and steps default to 0, so a grid of one column can do without dx.
                    Grid g;
                    g.nx = count(c, "nx", what);
                    g.ny = count(c, "ny", what);
                    g.x0 = length(c, "x0", what, 0);
                    g.y0 = length(c, "y0", what, 0);
                    g.dx = length(c, "dx", what, 0);
                    g.dy = length(c, "dy", what, 0);
                    p.grids.push_back(g);
                }
            }
        }
        if (!shaped)
            throw LabelsError(what + ": no label element");
        read.push_back(std::move(p));
    }
}

// Reads a single template on its own. The list starts empty, so a template with an equiv finds
// nothing to copy and throws; otherwise exactly one product is there for at(0).
Product Catalogue::readTemplateElement(const void* node, const std::string& path) const {
    std::vector<Product> read;
    readTemplate(node, path, read);
    return read.at(0);
}

void Catalogue::addPaperSizes(std::string_view folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::path(folder) / "paper-sizes.xml";
    // The error_code form does not throw, so a folder that is missing or cannot be reached just
    // leaves the sizes already known.
    if (fs::exists(file, ec))
        paper_.load(file.string());
}

// The result says whether template files were found, not whether products were added: it is true
// even if all their products were duplicates or left out.
bool Catalogue::addDatabase(std::string_view folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir(folder);
    if (!fs::is_directory(dir, ec))
        return false;
    // This has to precede the template files: a template naming a paper not yet known would need
    // its own width and height, or be left out.
    addPaperSizes(folder);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // 14 is the length of "-templates.xml", so a file with nothing before that ending is not
        // taken.
        if (name.size() > 14 && name.ends_with("-templates.xml"))
            files.push_back(entry.path().string());
    }
    // Directory order is unspecified. As the first product of a name wins, sorting makes the same
    // file win on every system.
    std::sort(files.begin(), files.end());
    for (const std::string& f : files)
        addFile(f, false);
    return !files.empty();
}

// Every word must occur somewhere in the brand, part, description or aliases, in any order and
// also inside a word: "51 avery" matches Avery 5160. An empty query has no words and returns all
// products. The pointers refer to elements of products_, so adding a product may invalidate them.
std::vector<const Product*> Catalogue::search(std::string_view query) const {
    std::vector<std::string> words;
    {
        const std::string q = folded(query);
        std::size_t start = 0;
        while (start < q.size()) {
            std::size_t end = q.find(' ', start);
            if (end == std::string::npos)
                end = q.size();
            // folded leaves single blanks and none at the ends, so no empty word arises.
            words.push_back(q.substr(start, end - start));
            start = end + 1;
        }
    }
    std::vector<const Product*> out;
    for (const Product& p : products_) {
        std::string hay = lower(p.brand + " " + p.part + " " + p.description);
        for (const std::string& a : p.aliases)
            hay += " " + lower(a);
        if (std::all_of(words.begin(), words.end(),
                        [&](const std::string& w) { return hay.find(w) != std::string::npos; }))
            out.push_back(&p);
    }
    return out;
}

// The full name or the brand with an alias is tried first over the whole list, in catalogue order.
// Only then does a bare part number count, and only if a single product has it. The reference
// returned points into products_.
const Product& Catalogue::find(std::string_view name) const {
    const std::string key = folded(name);
    for (const Product& p : products_) {
        if (folded(p.name()) == key)
            return p;
        for (const std::string& a : p.aliases)
            if (folded(p.brand + " " + a) == key)
                return p;
    }
    std::vector<const Product*> byPart;
    for (const Product& p : products_)
        if (folded(p.part) == key)
            byPart.push_back(&p);
    if (byPart.size() == 1)
        return *byPart.front();
    std::string message;
    if (byPart.size() > 1) {
        message = "the part number \"" + std::string(name) + "\" names several sheets:";
        // At most eight of the matching sheets are listed, to keep the message short.
        for (std::size_t i = 0; i < byPart.size() && i < 8; ++i)
            message += (i ? ", " : " ") + byPart[i]->name();
        message += "; name the maker too";
    } else {
        message = "no label sheet is called \"" + std::string(name) +
                  "\"; --list-sheets WORDS finds sheets by maker, part number or description";
    }
    throw LabelsError(message);
}

// The user's file comes before the built-in table and the installed database, so its definition of
// a sheet wins over theirs. Paper sizes come first, because that file may refer to them.
Catalogue standardCatalogue(const std::string& userFile) {
    Catalogue c;
    c.addPaperSizes();
    if (!userFile.empty())
        c.addFile(userFile);
    c.addDialogSheets();
    c.addDatabase();
    return c;
}

} // namespace tavimo::labels
