/*
 * Turns a gLabels 3 project into drawn sheets of labels. loadDesign reads the XML into a Design; a
 * DesignRun resolves the design's fields against the data's names once, then nextPage pulls
 * records, has prepare lay out their objects and fills a page that drawPage paints with Cairo.
 * Faults of the design itself throw LabelsError, while a fault of one record comes back from
 * prepare as text and costs just that record's labels. Prepared labels point into the run's design
 * and its picture cache, so they are of use only together with the run that made them.
 */
#include <tavimo/labels/design.h>

#include <tavimo/picture/barcodedrawing.h>
#include <tavimo/picture/exportchoices.h>
#include <tavimo/picture/vectorwriter.h>

#include <cairo.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>

#include <fcntl.h>
#include <unistd.h>

namespace tavimo::labels {

// A JPEG file as an image surface, or null with error set (designimage.cpp).
cairo_surface_t* readJpegSurface(const std::string& path, std::string& error);

namespace {

namespace fs = std::filesystem;

// gLabels scales its font sizes by 72/96 (and Pango draws them at 96 dpi):
// the room between lines and the sizes auto-shrink tries are in those units.
constexpr double kSpacingScale = 72.0 / 96.0;
// The room gLabels keeps either side of a text object's lines.
constexpr double kTextMargin = 3.0;
// The smallest module drawn without a warning.
constexpr double kWarnModule = 0.25 * kPointsPerMm;

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// Compares the local name only, whatever the element's namespace; loadDesign checks the namespace
// once, on the root. Text and comment nodes never match.
bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

bool has(const xmlNode* node, const char* name) {
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

std::string attribute(const xmlNode* node, const char* name, const std::string& fallback = {}) {
    // xmlGetProp hands out a copy that has to be given back with xmlFree. An attribute that is
    // there but empty returns an empty string, not the fallback.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return fallback;
    std::string out(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
}

// A length as gLabels writes it: a number with a unit, or bare points.
double lengthOf(const xmlNode* node, const char* name, const std::string& what,
                double fallback = 0) {
    if (!has(node, name))
        return fallback;
    const std::string text = attribute(node, name);
    double points = 0;
    // An attribute that is present but empty counts as 0, even where the fallback is something
    // else: line_width="" gives 0, while a missing line_width gives readShape's 1 point.
    if (text.empty())
        return 0;
    if (!parseLength(text, points))
        throw LabelsError(what + ": " + name + " \"" + text + "\" is no length");
    return points;
}

// A position, which may lie left of or above the label (an object partly off
// it, as gLabels lets one drag it).
double positionOf(const xmlNode* node, const char* name, const std::string& what) {
    if (!has(node, name))
        return 0;
    const std::string text = attribute(node, name);
    // The sign is taken off before parsing and put back afterwards: "-3mm" is parsed as "3mm",
    // about 8.5 points, and returned as -8.5. Text without a leading minus goes the way of every
    // other length.
    const std::size_t sign = text.find_first_not_of(' ');
    if (sign == std::string::npos || text[sign] != '-')
        return lengthOf(node, name, what);
    double points = 0;
    if (!parseLength(text.substr(sign + 1), points))
        throw LabelsError(what + ": " + name + " \"" + text + "\" is no length");
    return -points;
}

double numberOf(const xmlNode* node, const char* name, const std::string& what, double fallback) {
    if (!has(node, name))
        return fallback;
    const std::string text = attribute(node, name);
    double value = 0;
    // from_chars does not depend on the locale, so a decimal point is read alike everywhere. It
    // stops at the first character it cannot use, hence the test that the whole text was consumed:
    // "1.5x" is refused. It also accepts "inf" and "nan", which isfinite turns away. Unlike
    // lengthOf, an empty attribute is an error here.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value))
        throw LabelsError(what + ": " + name + " \"" + text + "\" is no number");
    return value;
}

bool boolOf(const xmlNode* node, const char* name, bool fallback) {
    if (!has(node, name))
        return fallback;
    std::string text = attribute(node, name);
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // Any other text, an empty one included, is false; the fallback serves only an attribute that
    // is missing.
    return text == "true" || text == "1" || text == "yes";
}

// A colour 0xRRGGBBAA.
Rgba colourOf(const xmlNode* node, const char* name, const std::string& what, unsigned fallback) {
    std::string field = std::string(name) + "_field";
    if (has(node, field.c_str()))
        throw LabelsError(what + " takes its colour from the field \"" +
                          attribute(node, field.c_str()) +
                          "\": colours from fields are not supported");
    unsigned value = fallback;
    if (has(node, name)) {
        const std::string text = attribute(node, name);
        // from_chars knows no 0x prefix, so it is skipped here and the base chosen by it. Text
        // without the prefix is decimal: "255" is 0x000000ff, opaque black. More digits than an
        // unsigned holds are reported as no colour, through the range error.
        const bool hex = text.starts_with("0x") || text.starts_with("0X");
        const char* begin = text.data() + (hex ? 2 : 0);
        const auto r = std::from_chars(begin, text.data() + text.size(), value, hex ? 16 : 10);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size())
            throw LabelsError(what + ": " + name + " \"" + text + "\" is no colour");
    }
    // Red is the top byte and alpha the lowest, each brought to 0..1: 0xff0000ff is opaque red. So
    // the fallback 0xff that callers pass means opaque black, and 0 means fully transparent.
    return {double((value >> 24) & 0xff) / 255, double((value >> 16) & 0xff) / 255,
            double((value >> 8) & 0xff) / 255, double(value & 0xff) / 255};
}

void setColour(cairo_t* cr, const Rgba& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// gLabels' Code 128 styles, by backend, and the mode that encodes them.
struct BarcodeStyle {
    const char* backend;
    const char* style;
    Mode mode;
};
// The order matters when a project names no backend, because readBarcode then takes the first row
// with the style. "Code128" alone lands on the gnu-barcode row and gets that backend's inset,
// while "GS1-128" alone lands on the built-in row and gets none.
constexpr BarcodeStyle kBarcodeStyles[] = {
    {"gnu-barcode", "Code128", Mode::Shortest},
    {"gnu-barcode", "Code128B", Mode::SubsetB},
    {"gnu-barcode", "Code128C", Mode::SubsetC},
    {"built-in", "Code128", Mode::Shortest},
    {"built-in", "GS1-128", Mode::GS1},
    {"zint", "Code128", Mode::Shortest},
    {"zint", "Code128B", Mode::SubsetB},
    {"zint", "GS1-128", Mode::GS1},
    {"zint", "EAN128", Mode::GS1},
    {"zint", "EAN-128", Mode::GS1},
};

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

void readCommon(const xmlNode* n, DesignObject& o) {
    o.x = positionOf(n, "x", o.what);
    o.y = positionOf(n, "y", o.what);
    static const char* names[6] = {"a0", "a1", "a2", "a3", "a4", "a5"};
    // Each missing matrix attribute takes the identity's value in its place, so an object without
    // a0 to a5 is neither turned nor scaled. The order is the one cairo_matrix_init takes: xx, yx,
    // xy, yy, x0, y0.
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i)
        o.matrix[i] = numberOf(n, names[i], o.what, identity[i]);
    if (boolOf(n, "shadow", false))
        throw LabelsError(o.what + " has a shadow: shadows are not supported");
}

// gLabels drops the blank lines around a span's words (the file's indent).
std::string stripIndent(std::string text) {
    // Leading white space goes only when the text starts with a newline; blanks typed before a
    // word on the same line stay. "\n    Hello\n  " becomes "Hello\n  " here and "Hello" below.
    if (!text.empty() && text.front() == '\n') {
        std::size_t end = 0;
        while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        text.erase(0, end);
    }
    // Only the last newline is looked at, and it is cut only when nothing but white space follows
    // it. Blanks at the end of a text with no newline stay, which keeps the gap between a word and
    // a Field after it.
    const auto newline = text.rfind('\n');
    if (newline != std::string::npos) {
        bool blank = true;
        for (std::size_t i = newline; i < text.size(); ++i)
            blank = blank && std::isspace(static_cast<unsigned char>(text[i]));
        if (blank)
            text.erase(newline);
    }
    return text;
}

// Takes the font, colour and spacing from the object's first Span and splits its content into
// lines of pieces. Literal text and fields stay separate pieces, in their order, because the
// fields are only filled in per record, by prepare.
void readText(const xmlNode* n, DesignObject& o) {
    o.kind = DesignObjectKind::Text;
    o.w = lengthOf(n, "w", o.what);
    o.h = lengthOf(n, "h", o.what);
    const std::string justify = attribute(n, "justify", "Left");
    // 0 is left, 1 centre and 2 right; valign below counts top, centre and bottom the same way. An
    // unknown word falls back to 0 rather than being refused.
    o.justify = equalNoCase(justify, "Center") ? 1 : equalNoCase(justify, "Right") ? 2 : 0;
    const std::string valign = attribute(n, "valign", "Top");
    o.valign = equalNoCase(valign, "Center") ? 1 : equalNoCase(valign, "Bottom") ? 2 : 0;
    o.autoShrink = boolOf(n, "auto_shrink", false);
    const xmlNode* span = nullptr;
    for (const xmlNode* c = n->children; c; c = c->next)
        if (named(c, "Span")) {
            span = c;
            break;
        }
    if (!span)
        return;
    o.font.family = attribute(span, "font_family", "Sans");
    // gLabels scales the size by 72/96 and Pango draws it at 96 dpi: the em
    // is the size in points.
    o.font.size = numberOf(span, "font_size", o.what, 10);
    o.font.wholePointAdvances = true;
    const std::string weight = attribute(span, "font_weight", "Normal");
    o.font.bold = equalNoCase(weight, "bold"); // gLabels knows Normal and Bold
    o.font.italic = boolOf(span, "font_italic", false);
    o.color = colourOf(span, "color", o.what, 0xff);
    o.lineSpacing = numberOf(span, "line_spacing", o.what, 1);
    // The first line has to exist before the loop, as text and fields are appended to
    // lines.back(); each NL then opens the next one.
    o.lines.emplace_back();
    for (const xmlNode* c = span->children; c; c = c->next) {
        if (named(c, "Field")) {
            o.lines.back().push_back({attribute(c, "name"), true});
        } else if (named(c, "NL")) {
            o.lines.emplace_back();
        } else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            xmlChar* content = xmlNodeGetContent(c);
            std::string text = content ? reinterpret_cast<const char*>(content) : "";
            xmlFree(content);
            text = stripIndent(text);
            if (!text.empty())
                o.lines.back().push_back({text, false});
        } else if (named(c, "Span")) {
            throw LabelsError(o.what + " has rich text (a span in a span): not supported");
        }
    }
    // An NL at the very end opens a line that nothing follows. Dropping it keeps it from adding
    // height and shifting centred or bottom-aligned text. Only one is dropped, so text ended by
    // two NLs keeps one blank line, and a lone empty line stays.
    if (o.lines.back().empty() && o.lines.size() > 1)
        o.lines.pop_back();
}

void readBarcode(const xmlNode* n, DesignObject& o) {
    o.kind = DesignObjectKind::Barcode;
    o.w = lengthOf(n, "w", o.what);
    o.h = lengthOf(n, "h", o.what);
    const std::string backend = attribute(n, "backend");
    const std::string style = attribute(n, "style");
    const BarcodeStyle* found = nullptr;
    // A missing backend matches every row, so the style alone decides; a missing style matches no
    // row and ends in the error below.
    for (const BarcodeStyle& s : kBarcodeStyles)
        if ((backend.empty() || equalNoCase(backend, s.backend)) && equalNoCase(style, s.style)) {
            found = &s;
            break;
        }
    if (!found)
        throw LabelsError(o.what + " is a " + (style.empty() ? "bar code of no style" : style) +
                          " bar code" + (backend.empty() ? "" : " (backend " + backend + ")") +
                          ": only the Code 128 and GS1-128 styles are supported");
    o.mode = found->mode;
    // Room kept free above and below the bars, in points; prepare takes it off the box's height
    // when the box is tall enough.
    if (equalNoCase(found->backend, "gnu-barcode"))
        o.barInset = 10;
    o.showText = boolOf(n, "text", false);
    o.lineColor = colourOf(n, "color", o.what, 0xff);
    // Literal data wins when both attributes are present. The flag beside the text marks a field
    // name, which resolveField later turns into an index.
    if (has(n, "data"))
        o.data = {attribute(n, "data"), false};
    else if (has(n, "field"))
        o.data = {attribute(n, "field"), true};
    else
        throw LabelsError(o.what + " has neither data nor a field");
}

void readShape(const xmlNode* n, DesignObject& o, DesignObjectKind kind) {
    o.kind = kind;
    // A line has no box: w and h hold the offset from its start to its end, which is how
    // drawObject and inkBox read them. It has no fill either.
    if (kind == DesignObjectKind::Line) {
        o.w = lengthOf(n, "dx", o.what);
        o.h = lengthOf(n, "dy", o.what);
    } else {
        o.w = lengthOf(n, "w", o.what);
        o.h = lengthOf(n, "h", o.what);
        o.fillColor = colourOf(n, "fill_color", o.what, 0);
    }
    o.lineWidth = lengthOf(n, "line_width", o.what, 1);
    o.lineColor = colourOf(n, "line_color", o.what, 0xff);
}

void readImage(const xmlNode* n, DesignObject& o) {
    o.kind = DesignObjectKind::Image;
    o.w = lengthOf(n, "w", o.what);
    o.h = lengthOf(n, "h", o.what);
    if (has(n, "src"))
        o.source = {attribute(n, "src"), false};
    else if (has(n, "field"))
        o.source = {attribute(n, "field"), true};
    else
        throw LabelsError(o.what + " has neither a file nor a field");
}

std::string lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The field of a piece among the data's names: by name, else by number.
void resolveField(TextPiece& piece, const std::vector<std::string>& names,
                  const std::string& what) {
    if (!piece.field)
        return;
    // Names are tried first, so with the names "2" and "a" the field "2" is the first column, not
    // the second.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == piece.text) {
            piece.index = int(i);
            return;
        }
    // A number counts columns from 1: "3" gives index 2. It is not held against the count of
    // names; a column that a record lacks reads as empty through fieldOf. Zero, signs that make it
    // negative, trailing characters and overflow all end in the error, which lists the known
    // fields.
    int number = 0;
    const auto r =
        std::from_chars(piece.text.data(), piece.text.data() + piece.text.size(), number);
    if (r.ec == std::errc() && r.ptr == piece.text.data() + piece.text.size() && number >= 1) {
        piece.index = number - 1;
        return;
    }
    std::string known;
    for (const std::string& n : names)
        known += (known.empty() ? "" : ", ") + n;
    throw LabelsError(
        what + " names the field \"" + piece.text +
        "\", which the data does not have (its fields: " + (known.empty() ? "none" : known) + ")");
}

// A record may hold fewer fields than the names, and an unresolved index may be negative; both
// yield the shared empty string, so the reference returned is valid as long as the record is.
const std::string& fieldOf(const Record& record, int index) {
    static const std::string none;
    return index >= 0 && std::size_t(index) < record.fields.size()
               ? record.fields[std::size_t(index)]
               : none;
}

std::string expand(const TextPiece& piece, const Record& record) {
    return piece.field ? fieldOf(record, piece.index) : piece.text;
}

std::string mm(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f mm", points / kPointsPerMm);
    return text;
}

// A label's shape in its own coordinates as gLabels draws it: its outline
// without the waste, and with it the clip of its drawing. Rectangles keep
// their corners' radius; a round label grows its radius; a CD grows its disc
// (and the straight edges of a disc cut to a card grow with it) and shrinks
// its hole; an ellipse grows by the waste only up and to the left, its box
// reaching from -waste to the label's width and height (gLabels' own path).
struct ShapeGeometry {
    LabelShape shape = LabelShape::Rectangle;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the bounding box
    double corner = 0;                     // a rectangle's corners' radius
    double cx = 0, cy = 0, rx = 0, ry = 0; // round, ellipse and CD: centre and radii
    double hole = 0;                       // a CD's hole, 0 for none
};

// With waste false this is the outline drawPage strokes; with waste true it is the clip, used by
// drawPage and by insideLabel. Both must go on using the same geometry, since insideLabel decides
// whether the clip may be left out.
ShapeGeometry shapeGeometry(const Product& p, bool waste) {
    const double w = p.labelWidth, h = p.labelHeight;
    const double wx = waste ? p.wasteX : 0, wy = waste ? p.wasteY : 0;
    ShapeGeometry g;
    switch (p.shape) {
    case LabelShape::Rectangle:
    case LabelShape::Path:
        g = {p.shape, -wx, -wy, w + wx, h + wy};
        // A radius over half a side would make the corner arcs overlap. A label of 72 by 36 points
        // with a radius of 30 and no waste gets 18.
        if (p.shape == LabelShape::Rectangle)
            g.corner = std::min({p.cornerRadius, w / 2 + wx, h / 2 + wy});
        break;
    case LabelShape::Round: {
        const double r = w / 2 + wx;
        g = {p.shape, w / 2 - r, h / 2 - r, w / 2 + r, h / 2 + r, 0, w / 2, h / 2, r, r};
        break;
    }
    case LabelShape::Ellipse: {
        // Worked for a label of 100 by 50 with a waste of 4: the radii are 52 and 27 and the
        // centre is (48, 23), so the ellipse runs from -4 to 100 across and from -4 to 50 down.
        const double rx = (w + wx) / 2, ry = (h + wx) / 2;
        g = {p.shape, -wx, -wx, w, h, 0, rx - wx, ry - wx, rx, ry};
        break;
    }
    case LabelShape::Cd: {
        // Without a radius of its own the disc is the largest that fits the label. The tiny lower
        // bound keeps r above zero, because the next lines divide by it.
        const double r = p.outerRadius > 0 ? p.outerRadius : std::max(std::min(w, h) / 2, 1e-9);
        const double grown = r + wx;
        // The box the disc is cut to, grown in proportion with the disc.
        const double halfW = std::min(w / 2, r) * grown / r, halfH = std::min(h / 2, r) * grown / r;
        g = {p.shape, w / 2 - halfW, h / 2 - halfH, w / 2 + halfW, h / 2 + halfH,
             0,       w / 2,         h / 2,         grown,         grown};
        g.hole = std::max(0.0, p.holeRadius - wx);
        break;
    }
    }
    return g;
}

// Adds the shape to the context's path and leaves it there; the caller clips to it or strokes it,
// and clears any older path first.
void shapePath(cairo_t* cr, const ShapeGeometry& g) {
    switch (g.shape) {
    case LabelShape::Rectangle:
    case LabelShape::Path:
        if (g.corner <= 0) {
            cairo_rectangle(cr, g.x0, g.y0, g.x1 - g.x0, g.y1 - g.y0);
        } else {
            const double r = g.corner;
            // cairo_arc joins its start to the current point with a straight line. That draws the
            // four sides between the corner arcs, and it is why a new sub-path is needed first: an
            // earlier point would otherwise be joined on.
            cairo_new_sub_path(cr);
            cairo_arc(cr, g.x1 - r, g.y0 + r, r, -std::numbers::pi / 2, 0);
            cairo_arc(cr, g.x1 - r, g.y1 - r, r, 0, std::numbers::pi / 2);
            cairo_arc(cr, g.x0 + r, g.y1 - r, r, std::numbers::pi / 2, std::numbers::pi);
            cairo_arc(cr, g.x0 + r, g.y0 + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
            cairo_close_path(cr);
        }
        break;
    case LabelShape::Round:
    case LabelShape::Ellipse:
        // The circle is built under a scale and the scale undone before anyone strokes it. The
        // path keeps its points, while the pen stays equally wide all round.
        cairo_save(cr);
        cairo_translate(cr, g.cx, g.cy);
        cairo_scale(cr, g.rx, g.ry);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
        cairo_restore(cr);
        break;
    case LabelShape::Cd: {
        // The disc, its arcs cut by the box's straight edges when the box is
        // narrower or lower than the disc.
        const double r = g.rx;
        // t1 is the angle at which the right edge cuts the disc and t2 the one for the bottom
        // edge. A whole disc gives 0 and a quarter turn, so the four arcs make a full circle. With
        // a half width of 66 and a radius of 110, t1 is acos(0.6), about 53 degrees, and the lines
        // cairo_arc draws between the arcs become the card's straight sides. The clamp stops a
        // quotient rounded just past 1 from giving NaN.
        const double t1 = std::acos(std::clamp((g.x1 - g.cx) / r, -1.0, 1.0));
        const double t2 = std::asin(std::clamp((g.y1 - g.cy) / r, -1.0, 1.0));
        const double pi = std::numbers::pi;
        cairo_new_sub_path(cr);
        cairo_arc(cr, g.cx, g.cy, r, t1, t2);
        cairo_arc(cr, g.cx, g.cy, r, pi - t2, pi - t1);
        cairo_arc(cr, g.cx, g.cy, r, pi + t1, pi + t2);
        cairo_arc(cr, g.cx, g.cy, r, 2 * pi - t2, 2 * pi - t1);
        cairo_close_path(cr);
        // The hole runs in the same direction as the disc, so the default winding rule would fill
        // it. It stays open only under the even-odd rule, which drawPage sets before clipping.
        if (g.hole > 0) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, g.cx, g.cy, g.hole, 0, 2 * pi);
        }
        break;
    }
    }
}

} // namespace

// One text line as drawn: shaped, its start and baseline in the object's
// coordinates, and its scale.
struct PreparedLine {
    text::ShapedLine shaped;
    double x = 0;
    double baseline = 0;
};

// One object of the design made ready for one record. object points into the run's design instead
// of copying it, so the design's list of objects must not change while prepared labels exist.
// Which of the other members are filled depends on the object's kind.
struct PreparedObject {
    const DesignObject* object = nullptr;
    std::vector<PreparedLine> lines;
    VectorLayout barCode;
    double barX = 0;
    double barY = 0;
    bool hasBarCode = false;
    cairo_surface_t* image = nullptr; // owned by the run's cache
};

class PreparedLabel {
public:
    std::vector<PreparedObject> objects;
    // Whether anything may reach outside the label's shape: only then is the
    // drawing clipped to it (a PDF repeats a clip with every drawing in it).
    bool clipped = true;
};

namespace {

struct Box {
    double x0, y0, x1, y1;
};

// Where an object may leave ink, in its own coordinates: for text a fifth of
// the em beside the advance and a sixth above and below the line (an italic
// or accented glyph's ink passes them), a point more for a bar code moved
// onto the printer's grid.
Box inkBox(const PreparedObject& p) {
    const DesignObject& o = *p.object;
    switch (o.kind) {
    case DesignObjectKind::Text: {
        Box b{0, 0, 0, 0};
        // The first line replaces the empty box instead of being merged with it; otherwise the box
        // would always reach back to the origin. Text without lines keeps the empty box.
        bool first = true;
        for (const PreparedLine& line : p.lines) {
            const double across = 0.2 * line.shaped.size, up = 0.15 * line.shaped.size;
            const Box l{line.x - across, line.baseline - line.shaped.ascent - up,
                        line.x + line.shaped.width + across,
                        line.baseline + line.shaped.descent + up};
            b = first ? l
                      : Box{std::min(b.x0, l.x0), std::min(b.y0, l.y0), std::max(b.x1, l.x1),
                            std::max(b.y1, l.y1)};
            first = false;
        }
        return b;
    }
    case DesignObjectKind::Barcode:
        return {p.barX - 1, p.barY - 1, p.barX + p.barCode.width + 1,
                p.barY + p.barCode.height + 1};
    case DesignObjectKind::Box:
    case DesignObjectKind::Ellipse:
    case DesignObjectKind::Line: {
        // Half the stroke lies outside the path, and half a point is added for smoothing at the
        // edges. The min and max allow for a line whose end lies left of or above its start.
        const double pad = o.lineWidth / 2 + 0.5;
        return {std::min(0.0, o.w) - pad, std::min(0.0, o.h) - pad, std::max(0.0, o.w) + pad,
                std::max(0.0, o.h) + pad};
    }
    case DesignObjectKind::Image:
        return {-0.5, -0.5, o.w + 0.5, o.h + 0.5};
    }
    return {0, 0, 0, 0};
}

// Whether the box (in the label's coordinates) lies inside the shape.
bool insideShape(const Box& b, const ShapeGeometry& g) {
    // The bounding box is tested first for every shape. For a disc cut to a card this is also what
    // checks the straight edges, which the radius test below knows nothing of.
    if (b.x0 < g.x0 || b.y0 < g.y0 || b.x1 > g.x1 || b.y1 > g.y1)
        return false;
    switch (g.shape) {
    case LabelShape::Rectangle: {
        // Clear of the rounded corners' squares.
        const double r = g.corner;
        if (r <= 0)
            return true;
        // Only a box that is near a side and near an end at once can touch a corner. One that
        // enters a corner's square but stays clear of its arc is also turned down, which merely
        // costs a clip that was not needed.
        const bool nearSide = b.x0 < g.x0 + r || b.x1 > g.x1 - r;
        const bool nearEnd = b.y0 < g.y0 + r || b.y1 > g.y1 - r;
        return !(nearSide && nearEnd);
    }
    case LabelShape::Round:
    case LabelShape::Ellipse:
    case LabelShape::Cd: {
        // Dividing by the radii turns the ellipse into a unit circle. It is convex, so when the
        // box's four corners are inside, the whole box is.
        for (const double x : {b.x0, b.x1})
            for (const double y : {b.y0, b.y1}) {
                const double dx = (x - g.cx) / g.rx, dy = (y - g.cy) / g.ry;
                if (dx * dx + dy * dy > 1)
                    return false;
            }
        if (g.hole > 0) {
            // Clear of the hole: the box's nearest point to the centre.
            const double nx = std::clamp(g.cx, b.x0, b.x1) - g.cx;
            // Clamping the centre to the box gives the box's nearest point. With a hole of radius
            // 20, a box from 15 to 40 across and -5 to 5 down, seen from the centre, has (15, 0)
            // as its nearest point and fails, as 225 is below 400. A box that holds the centre has
            // distance 0 and fails too.
            const double ny = std::clamp(g.cy, b.y0, b.y1) - g.cy;
            if (nx * nx + ny * ny < g.hole * g.hole)
                return false;
        }
        return true;
    }
    case LabelShape::Path:
        return false;
    }
    return false;
}

// The transformation drawPage gives an object: the design's turn, the
// object's place and its matrix.
cairo_matrix_t objectMatrix(const DesignObject& o, bool rotate, const Product& product) {
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    // Cairo applies the call made last to the points first: a point is shifted up by the label's
    // width, then turned a quarter. A design point (a, b) lands at (width - b, a), so the design's
    // origin is the label's top-right corner. drawPage makes the same calls on the context, and
    // the two have to change together.
    if (rotate) {
        cairo_matrix_rotate(&m, std::numbers::pi / 2);
        cairo_matrix_translate(&m, 0, -product.labelWidth);
    }
    cairo_matrix_translate(&m, o.x, o.y);
    cairo_matrix_t own;
    cairo_matrix_init(&own, o.matrix[0], o.matrix[1], o.matrix[2], o.matrix[3], o.matrix[4],
                      o.matrix[5]);
    // cairo_matrix_multiply applies its second argument first, so the object's own matrix acts
    // about the object's origin, before the object is put in its place.
    cairo_matrix_multiply(&m, &own, &m);
    return m;
}

// Each ink box is carried onto the label corner by corner and boxed again. For an object at a
// slant the new box is larger than the ink, so the answer can only err towards false, and then the
// label is merely clipped without need. A label without objects counts as inside.
bool insideLabel(const PreparedLabel& label, bool rotate, const Product& product) {
    const ShapeGeometry clip = shapeGeometry(product, true);
    for (const PreparedObject& p : label.objects) {
        const Box b = inkBox(p);
        const cairo_matrix_t m = objectMatrix(*p.object, rotate, product);
        Box onLabel{0, 0, 0, 0};
        bool first = true;
        for (const double x : {b.x0, b.x1})
            for (const double y : {b.y0, b.y1}) {
                double tx = x, ty = y;
                cairo_matrix_transform_point(&m, &tx, &ty);
                onLabel = first ? Box{tx, ty, tx, ty}
                                : Box{std::min(onLabel.x0, tx), std::min(onLabel.y0, ty),
                                      std::max(onLabel.x1, tx), std::max(onLabel.y1, ty)};
                first = false;
            }
        if (!insideShape(onLabel, clip))
            return false;
    }
    return true;
}

} // namespace

Design loadDesign(const std::string& path, const std::function<const Catalogue&()>& catalogue) {
    // NONET keeps the parser from fetching anything over the network, and HUGE lifts its size
    // limits. Its own messages are silenced because the last error is put into the exception
    // below.
    std::unique_ptr<xmlDoc, XmlDocFree> doc(
        xmlReadFile(path.c_str(), nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE));
    if (!doc) {
        const xmlError* error = xmlGetLastError();
        std::string why = error && error->message ? error->message : "not readable";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        throw LabelsError("cannot read the design " + path + ": " + why);
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !named(root, "Glabels-document") || !root->ns ||
        xmlStrcmp(root->ns->href, reinterpret_cast<const xmlChar*>(kGlabelsNamespace)) != 0)
        throw LabelsError(path +
                          " is no gLabels 3 project (its top element is not "
                          "Glabels-document in the namespace " +
                          std::string(kGlabelsNamespace) + ")");
    Design design;
    design.path = path;
    bool haveTemplate = false;
    const xmlNode* objects = nullptr;
    for (const xmlNode* n = root->children; n; n = n->next) {
        if (named(n, "Template")) {
            // A project either embeds its whole template, recognised by a Label- child, or just
            // names one. Only the second case calls catalogue, so a project with an embedded
            // template never asks for the catalogue.
            bool shaped = false;
            for (const xmlNode* c = n->children; c; c = c->next)
                shaped = shaped || (c->type == XML_ELEMENT_NODE &&
                                    xmlStrncmp(c->name, BAD_CAST "Label-", 6) == 0);
            if (shaped) {
                // Its paper by name from the database's paper sizes.
                Catalogue paper;
                paper.addPaperSizes();
                design.product = paper.readTemplateElement(n, path);
            } else {
                const std::string brand = attribute(n, "brand");
                const std::string part = attribute(n, "part");
                design.product =
                    catalogue().find(brand.empty() ? attribute(n, "name") : brand + " " + part);
            }
            haveTemplate = true;
        } else if (named(n, "Objects")) {
            // Only noted here and read after the loop, so the order of the top-level elements does
            // not matter and faults in the template or merge are reported before those of the
            // objects.
            objects = n;
            design.rotate = boolOf(n, "rotate", false);
        } else if (named(n, "Merge")) {
            design.merge.type = attribute(n, "type");
            design.merge.source = attribute(n, "src");
        }
    }
    if (!haveTemplate)
        throw LabelsError(path + " names no label template");
    const Product& p = design.product;
    if (p.shape == LabelShape::Path)
        throw LabelsError(path + ": the template " + p.name() +
                          " has free-form (path) labels: not supported");
    // Later code relies on this: the shapes' radii are divided by and scaled with, and the run
    // needs at least one position to fill.
    if (p.grids.empty() || p.labelWidth <= 0 || p.labelHeight <= 0)
        throw LabelsError(path + ": the template " + p.name() + " has no labels on its sheet");

    // The merge.
    const std::string type = design.merge.type;
    if (!type.empty() && type != "None") {
        std::string base = type;
        // "Text/Comma/Line1Keys" is cut by the 10 characters of its ending to "Text/Comma" and
        // sets line1Keys, which designCsvOptions passes on as the header flag.
        if (base.ends_with("/Line1Keys")) {
            design.merge.line1Keys = true;
            base.erase(base.size() - 10);
        }
        if (base == "Text/Comma")
            design.merge.delimiter = ',';
        else if (base == "Text/Tab")
            design.merge.delimiter = '\t';
        else if (base == "Text/Colon")
            design.merge.delimiter = ':';
        else if (base == "Text/Semicolon")
            design.merge.delimiter = ';';
        else
            throw LabelsError(path + ": the merge \"" + type +
                              "\" is not supported (only Text/Comma, Text/Tab, Text/Colon and "
                              "Text/Semicolon, with or without Line1Keys)");
    } else {
        // "None" and a missing type become the same empty string, the single mark by which
        // openDesignMerge knows there is no merge.
        design.merge.type.clear();
    }

    int number = 0;
    for (const xmlNode* n = objects ? objects->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        ++number;
        const std::string element = reinterpret_cast<const char*>(n->name);
        DesignObject o;
        // Set before the readers run, because they put it into their messages: the second element,
        // Object-text, is "object 2 (text)". The count starts at 1 and takes in elements only, not
        // the white space between them.
        o.what = "object " + std::to_string(number) + " (" +
                 (element.starts_with("Object-") ? element.substr(7) : element) + ")";
        if (element == "Object-text")
            readText(n, o);
        else if (element == "Object-barcode")
            readBarcode(n, o);
        else if (element == "Object-box")
            readShape(n, o, DesignObjectKind::Box);
        else if (element == "Object-line")
            readShape(n, o, DesignObjectKind::Line);
        else if (element == "Object-ellipse")
            readShape(n, o, DesignObjectKind::Ellipse);
        else if (element == "Object-image")
            readImage(n, o);
        else
            throw LabelsError(path + ": " + o.what + " is not supported");
        readCommon(n, o);
        design.objects.push_back(std::move(o));
    }
    return design;
}

CsvOptions designCsvOptions(const Design& design) {
    CsvOptions csv;
    csv.delimiter = design.merge.delimiter;
    csv.header = design.merge.line1Keys;
    return csv;
}

std::unique_ptr<RecordSource> openDesignMerge(const Design& design) {
    // No merge gives null, and a run without a source makes a single blank record.
    if (design.merge.type.empty())
        return nullptr;
    if (design.merge.source.empty())
        throw LabelsError(design.path + ": its merge names no file (give --data FILE)");
    fs::path source(design.merge.source);
    std::error_code ec;
    // A relative name is tried from the working folder first and then from the design's own. With
    // the error code, exists does not throw; a failed check counts as not there. Whether the
    // second place has the file is left to openCsvFile.
    if (source.is_relative() && !fs::exists(source, ec))
        source = fs::path(design.path).parent_path() / source;
    return openCsvFile(source.string(), designCsvOptions(design));
}

DesignRun::DesignRun(Design design, RecordSource* source, DesignOptions options)
    : design_(std::move(design)), source_(source), options_(options) {
    positions_ = design_.product.labels();
    // The test for less than 1 has to come first: a negative number cast to size_t would become
    // huge.
    if (options_.firstPosition < 1 || std::size_t(options_.firstPosition) > positions_.size())
        throw LabelsError("the first position " + std::to_string(options_.firstPosition) +
                          " is not on the sheet (" + design_.product.name() + " has " +
                          std::to_string(positions_.size()) + " labels)");
    if (options_.copies < 1)
        throw LabelsError("--copies must be at least 1");
    folder_ = fs::path(design_.path).parent_path().string();
    const std::vector<std::string> none;
    const std::vector<std::string>& names = source_ ? source_->fieldNames() : none;
    // Fields resolved once, against the data's names.
    for (DesignObject& o : design_.objects) {
        for (auto& line : o.lines)
            for (TextPiece& piece : line)
                resolveField(piece, names, o.what);
        resolveField(o.data, names, o.what);
        resolveField(o.source, names, o.what);
        // Pictures named in the design itself are loaded at once, so a missing one stops the run
        // here instead of failing every label. It also puts them in the cache for prepare.
        // Pictures named by a field wait for their record.
        if (o.kind == DesignObjectKind::Image && !o.source.field) {
            std::string error;
            if (!image(o.source.text, error))
                throw LabelsError(o.what + ": " + error);
        }
    }
    warned_.assign(design_.objects.size(), false);
    // The option counts from 1 and the index from 0: a first position of 4 starts at index 3. Only
    // the first sheet starts there, as nextPage goes back to 0 once a sheet is full.
    nextPosition_ = std::size_t(options_.firstPosition - 1);
}

DesignRun::~DesignRun() {
    // Pictures that could not be read are kept in the cache as null, so each entry is tested.
    for (auto& [name, surface] : images_)
        if (surface)
            cairo_surface_destroy(surface);
}

cairo_surface_t* DesignRun::image(const std::string& file, std::string& error) {
    // Relative names are taken from the design's folder, not the working folder. The joined path
    // is the cache's key, so one file named by many records is read once.
    fs::path path(file);
    if (path.is_relative() && !folder_.empty())
        path = fs::path(folder_) / path;
    const std::string key = path.string();
    const auto found = images_.find(key);
    if (found != images_.end()) {
        // A failure is remembered as well: the file is not tried again for later records, and they
        // get this shorter message without the cause.
        if (!found->second)
            error = "cannot read the picture " + key;
        return found->second;
    }
    if (images_.size() > 256) { // pictures named by a field: keep the cache small
        for (auto& [name, surface] : images_)
            if (surface)
                cairo_surface_destroy(surface);
        images_.clear();
    }
    cairo_surface_t* surface = nullptr;
    const std::string extension = lower(path.extension().string());
    if (extension == ".png") {
        surface = cairo_image_surface_create_from_png(key.c_str());
        // Cairo returns a surface even on failure, one in an error state, so the status is what
        // tells. That surface must be destroyed too, and null takes its place.
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            error = "cannot read the picture " + key + ": " +
                    cairo_status_to_string(cairo_surface_status(surface));
            cairo_surface_destroy(surface);
            surface = nullptr;
        }
    } else if (extension == ".jpg" || extension == ".jpeg") {
        surface = readJpegSurface(key, error);
    } else if (extension == ".svg") {
        error = "the picture " + key + " is an SVG file: SVG pictures are not supported";
    } else {
        error = "the picture " + key + " is neither PNG nor JPEG";
    }
    images_.emplace(key, surface);
    return surface;
}

// Lays out every object of the design for one record. On success it sets out and returns an empty
// string; at the first object that fails it returns the message, leaves out as it was, and the
// whole label is lost. Nothing is drawn here.
std::string DesignRun::prepare(const Record& record, std::shared_ptr<const PreparedLabel>& out) {
    auto label = std::make_shared<PreparedLabel>();
    text::TextShaper& shaper = text::TextShaper::shared();
    for (std::size_t index = 0; index < design_.objects.size(); ++index) {
        const DesignObject& o = design_.objects[index];
        PreparedObject prepared;
        prepared.object = &o;
        switch (o.kind) {
        case DesignObjectKind::Text: {
            std::vector<std::string> lines;
            for (const auto& pieces : o.lines) {
                lines.emplace_back();
                for (const TextPiece& piece : pieces)
                    lines.back() += expand(piece, record);
            }
            text::FontSpec font = o.font;
            // Refers to lines and font rather than copying them, so it can run again after the
            // text is wrapped or the size reduced. Three lines of pitch 12 at size 10 and line
            // spacing 1.5 have 3.75 points between them and a height of 43.5; the spacing applies
            // between lines, not after the last.
            auto layOut = [&](std::vector<text::ShapedLine>& shaped, double& widest,
                              double& height) {
                shaped.clear();
                widest = 0;
                for (const std::string& line : lines) {
                    shaped.push_back(shaper.shape(line, font));
                    widest = std::max(widest, shaped.back().width);
                }
                const double pitch = shaped.empty() ? 0 : shaped[0].ascent + shaped[0].descent;
                const double spacing = kSpacingScale * font.size * (o.lineSpacing - 1);
                height = double(shaped.size()) * pitch +
                         double(shaped.empty() ? 0 : shaped.size() - 1) * spacing;
            };
            // A box of fixed width breaks its lines between words, as Pango does.
            if (o.w > 0 && !o.autoShrink) {
                // A box 100 points wide leaves 94 for the words, the margin being 3 on either
                // side.
                const double room = o.w - 2 * kTextMargin;
                std::vector<std::string> wrapped;
                for (const std::string& line : lines) {
                    if (line.find(' ') == std::string::npos ||
                        shaper.shape(line, font).width <= room) {
                        wrapped.push_back(line);
                        continue;
                    }
                    std::string current;
                    std::size_t start = 0;
                    // Words are added while the line still fits. The test allows start to equal
                    // the size, so a blank at the end yields a last empty word and the loop then
                    // stops. A word wider than the room gets a line to itself and is not split;
                    // the test for an empty current keeps an empty line from being pushed before
                    // it.
                    while (start <= line.size()) {
                        std::size_t end = line.find(' ', start);
                        if (end == std::string::npos)
                            end = line.size();
                        const std::string word = line.substr(start, end - start);
                        const std::string longer = current.empty() ? word : current + " " + word;
                        if (!current.empty() && shaper.shape(longer, font).width > room) {
                            wrapped.push_back(current);
                            current = word;
                        } else {
                            current = longer;
                        }
                        start = end + 1;
                    }
                    wrapped.push_back(current);
                }
                lines = std::move(wrapped);
            }
            std::vector<text::ShapedLine> shaped;
            double widest = 0, height = 0;
            layOut(shaped, widest, height);
            if (o.autoShrink && source_ && o.w > 0) {
                // As gLabels shrinks: to the box, in half points of its
                // scaled size (3/4 of the em), at least 1.
                const auto shrunk = [](double em, double ratio) {
                    // For an em of 12 and a ratio of 0.8 the scaled size is 7.2, which rounds down
                    // to 7 and gives an em of about 9.33. The lower limit of 1 is an em of about
                    // 1.33, so very long text may still pass the box.
                    const double scaled = kSpacingScale * em * ratio;
                    return std::max(1.0, std::floor(scaled * 2) / 2) / kSpacingScale;
                };
                double size = font.size, byWidth = size, byHeight = size;
                if (widest > o.w)
                    byWidth = shrunk(size, (o.w - 2 * kTextMargin) / widest);
                if (height > o.h)
                    byHeight = shrunk(size, o.h / height);
                // The smaller of the two sizes satisfies both limits. The text is shaped again
                // because the widths and heights at hand belong to the old size.
                size = std::min(byWidth, byHeight);
                if (size != font.size) {
                    font.size = size;
                    layOut(shaped, widest, height);
                }
            }
            for (std::size_t i = 0; i < shaped.size(); ++i)
                if (!shaped[i].missing.empty())
                    return o.what + ", text line " + std::to_string(i + 1) +
                           ": no installed font has " + text::describeCharacters(shaped[i].missing);
            const bool fixedWidth = o.w > 0 && !o.autoShrink;
            // With no fixed width the widest line is the room, so centring and right alignment are
            // relative to that line and not to the box.
            const double room = fixedWidth ? o.w - 2 * kTextMargin : widest;
            // Takes off a hair before rounding up, so that a height of 24 that came out as
            // 24.0000000001 does not become 25. With a box height of 50 and text of 24 the top is
            // 13 when centred and 26 at the bottom. Text higher than its box gets a negative top
            // and sticks out above.
            const double pixelHeight = std::ceil(height - 1e-9);
            double top = 0;
            if (o.valign == 1)
                top = std::trunc((o.h - pixelHeight) / 2);
            else if (o.valign == 2)
                top = std::trunc(o.h - pixelHeight);
            // Worked out anew, since the font may have shrunk after layOut used its size.
            const double spacing = kSpacingScale * font.size * (o.lineSpacing - 1);
            double lineTop = top;
            for (text::ShapedLine& line : shaped) {
                PreparedLine p;
                const double free = room - line.width;
                p.x = kTextMargin + (o.justify == 1 ? free / 2 : o.justify == 2 ? free : 0);
                p.baseline = lineTop + line.ascent;
                lineTop += line.ascent + line.descent + spacing;
                // The line is moved from last, after its width, ascent and descent have been read.
                p.shaped = std::move(line);
                prepared.lines.push_back(std::move(p));
            }
            break;
        }
        case DesignObjectKind::Barcode: {
            const std::string data = expand(o.data, record);
            if (data.empty())
                return o.what + ": no data for the bar code";
            std::u32string decoded;
            if (!DecodeUtf8(data, decoded))
                return o.what + ": the bar code data is not valid text";
            // Application identifiers may be written in square brackets; for GS1 data they become
            // parentheses, "[01]" turning into "(01)". Other modes keep their brackets as data.
            if (o.mode == Mode::GS1)
                for (char32_t& c : decoded)
                    c = c == U'[' ? U'(' : c == U']' ? U')' : c;
            Options encoderOptions;
            encoderOptions.mode = o.mode;
            const Encoding made = Encode(decoded, encoderOptions);
            if (!made.ok)
                return o.what + ": " + made.error;
            ExportInput input;
            input.symbols = SymbolValuesOf(made);
            input.fontString = made.fontString;
            input.family = made.family;
            input.humanReadableLine = o.showText;
            if (o.showText)
                input.humanReadableText =
                    made.humanReadableText.empty() ? decoded : made.humanReadableText;
            int total = 0;
            try {
                total = symbolModulesOf(input).modules;
            } catch (const PictureError& e) {
                return o.what + ": " + e.what();
            }
            // The size of a printer's dot in points, 0 when no resolution is given; at 300 dpi it
            // is 0.24.
            const double dot = options_.dpi > 0 ? kPointsPerInch / options_.dpi : 0;
            double module = o.w > 0 ? o.w / total : 0;
            // Rounds the module down to whole dots, so the code never outgrows its box. A box of
            // 150 points and 123 modules give 1.2195 points, or 5.08 dots, hence 5 dots or 1.2
            // points. The small addition keeps an exact 5 that came out as 4.9999999999 from
            // losing a dot.
            if (dot > 0)
                module = std::floor(module / dot + 1e-9) * dot;
            const double smallest = options_.minModule > 0 ? options_.minModule : 0;
            // A box without width, or one that leaves less than a single dot per module, has come
            // out as 0 and is refused even when no smallest module is set.
            if (module <= 0 || module < smallest - 1e-9)
                return o.what + ": the bar code needs " + mm(std::max(smallest, dot) * total) +
                       " (" + std::to_string(total) + " modules with the quiet zones" +
                       (smallest > 0 ? ", at the smallest module " + mm(smallest) : "") +
                       "); its box is " + mm(o.w) + " wide";
            if (module < kWarnModule - 1e-9 && !warned_[index]) {
                // Remembered per object for the whole run, so a long merge warns once for each bar
                // code and not for each record.
                warned_[index] = true;
                if (onWarning)
                    onWarning(o.what + ": its bar code gets a module of " + mm(module) +
                              ", below " + mm(kWarnModule) + " (--min-module refuses it)");
            }
            // GNU Barcode keeps its margin inside the box, above and below.
            double room = o.h;
            // A box 60 high with an inset of 10 leaves 40 for the code, starting 10 down. A box no
            // higher than both insets together is used whole.
            if (o.barInset > 0 && o.h > 2 * o.barInset) {
                room = o.h - 2 * o.barInset;
                prepared.barY = o.barInset;
            }
            try {
                // Laid out twice: the first pass shows how much height is needed beyond the bars,
                // and the second takes it off them. With a room of 40, bars of 40 and a total of
                // 50, the bars are redone at 30 so that everything fits. When nothing would be
                // left for the bars, the first layout stands. The max keeps the height above zero
                // for a box that has none.
                VectorLayout layout = vectorLayout(input, module, std::max(room, module));
                const double below = layout.height - layout.barHeight;
                if (below > 0 && room - below > 0)
                    layout = vectorLayout(input, module, room - below);
                prepared.barCode = std::move(layout);
            } catch (const PictureError& e) {
                return o.what + ": " + e.what();
            }
            // Rounding the module down leaves some width over, which is shared equally: a code of
            // 147.6 in a box of 150 starts 1.2 points in.
            prepared.barX = (o.w - prepared.barCode.width) / 2;
            prepared.hasBarCode = true;
            break;
        }
        case DesignObjectKind::Image: {
            std::string error;
            // An empty field names no file and so has no extension; image reports it as neither
            // PNG nor JPEG, and the record fails.
            prepared.image = image(expand(o.source, record), error);
            if (!prepared.image)
                return o.what + ": " + error;
            break;
        }
        default:
            break;
        }
        label->objects.push_back(std::move(prepared));
    }
    // Needs all objects laid out, as their ink boxes come from the shaped lines and the bar code's
    // final size.
    label->clipped = !insideLabel(*label, design_.rotate, design_.product);
    out = std::move(label);
    return {};
}

// Fills one sheet and returns whether it placed anything. Position, record and remaining copies
// live in the run, so copies carry over: with 30 labels to a sheet, first position 29 and 3
// copies, the first call fills indexes 28 and 29 and the next one starts with the third copy at
// index 0. Call it until it returns false.
bool DesignRun::nextPage(DesignPage& page) {
    page.width = design_.product.pageWidth;
    page.height = design_.product.pageHeight;
    page.outlines = options_.outlines;
    page.positions = positions_;
    // Cleared first, so positions before the start and after the last record stay null; drawPage
    // leaves those without a design.
    page.labels.assign(positions_.size(), nullptr);
    bool any = false;
    while (!stopped_ && nextPosition_ < positions_.size()) {
        if (copiesLeft_ == 0) {
            if (exhausted_)
                break;
            if (source_) {
                if (!source_->next(record_)) {
                    exhausted_ = true;
                    break;
                }
            } else {
                if (records_ > 0) {
                    exhausted_ = true;
                    break;
                }
                record_ = Record{};
                record_.line = 1;
            }
            ++records_;
            copiesLeft_ = options_.copies;
            current_.reset();
            const std::string error =
                record_.error.empty() ? prepare(record_, current_) : record_.error;
            if (!error.empty()) {
                // A failed record keeps its places: with current_ empty its positions stay blank
                // for all its copies, and the records after it stand where they would have stood.
                // If onError returns false the run stops for good, and the sheet begun is not
                // offered for drawing.
                current_.reset();
                ++failures_;
                if (onError && !onError({record_.line, error})) {
                    stopped_ = true;
                    return false;
                }
            }
        }
        // The copies of a record share one prepared label through the shared pointer; nothing is
        // laid out again.
        page.labels[nextPosition_] = current_;
        any = true;
        --copiesLeft_;
        ++nextPosition_;
    }
    if (nextPosition_ >= positions_.size())
        nextPosition_ = 0;
    return any;
}

namespace {

// Moves the origin onto the printer's dot grid (in the page's points) when
// the drawing is not turned by an odd angle.
void snapToDots(cairo_t* cr, double dot) {
    double x = 0, y = 0;
    cairo_user_to_device(cr, &x, &y);
    // With a dot of 0.24 an origin at 10 lies at dot 41.67, goes to dot 42, which is 10.08, and so
    // moves by 0.08. The distance is turned back into user units before translating, because the
    // drawing may be rotated and its axes then differ from the page's.
    double dx = std::round(x / dot) * dot - x;
    double dy = std::round(y / dot) * dot - y;
    cairo_device_to_user_distance(cr, &dx, &dy);
    cairo_translate(cr, dx, dy);
}

// Draws with the origin at the object's corner. Some kinds shift or scale the context and leave it
// so; drawPage saves and restores around each call.
void drawObject(cairo_t* cr, const PreparedObject& p, int dpi) {
    const DesignObject& o = *p.object;
    switch (o.kind) {
    case DesignObjectKind::Text:
        setColour(cr, o.color);
        for (const PreparedLine& line : p.lines)
            text::TextShaper::shared().draw(cr, line.shaped, line.x, line.baseline);
        break;
    case DesignObjectKind::Barcode:
        if (p.hasBarCode) {
            // The shift to the bars' place comes before the snapping, as it is the first bar's
            // edge that must meet the grid. The module is already a whole number of dots, so on an
            // unscaled object the other edges follow.
            cairo_translate(cr, p.barX, p.barY);
            if (dpi > 0)
                snapToDots(cr, kPointsPerInch / dpi);
            drawBarCodeVector(cr, p.barCode, 0, 0);
        }
        break;
    case DesignObjectKind::Box:
    case DesignObjectKind::Ellipse:
        if (o.kind == DesignObjectKind::Box) {
            cairo_rectangle(cr, 0, 0, o.w, o.h);
        } else {
            cairo_save(cr);
            cairo_translate(cr, o.w / 2, o.h / 2);
            // The lower bound avoids a scale of zero, which would put the context into an error
            // state and stop all further drawing. The scale is undone before the stroke, so the
            // line is equally wide all round.
            cairo_scale(cr, std::max(o.w / 2, 1e-6), std::max(o.h / 2, 1e-6));
            cairo_new_sub_path(cr);
            cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
            cairo_restore(cr);
        }
        setColour(cr, o.fillColor);
        // Keeps the path for the stroke that follows. The line is drawn over the fill and centred
        // on the edge, so its inner half covers the fill.
        cairo_fill_preserve(cr);
        setColour(cr, o.lineColor);
        cairo_set_line_width(cr, o.lineWidth);
        cairo_stroke(cr);
        break;
    case DesignObjectKind::Line:
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, o.w, o.h);
        setColour(cr, o.lineColor);
        cairo_set_line_width(cr, o.lineWidth);
        cairo_stroke(cr);
        break;
    case DesignObjectKind::Image:
        if (p.image) {
            const int iw = cairo_image_surface_get_width(p.image);
            const int ih = cairo_image_surface_get_height(p.image);
            // A zero on either side would give a matrix that cannot be inverted and spoil the
            // context for the rest of the page. The picture is stretched to the box without
            // keeping its proportions: 200 by 100 pixels in a box of 50 by 50 are scaled by 0.25
            // and 0.5.
            if (iw > 0 && ih > 0 && o.w > 0 && o.h > 0) {
                cairo_scale(cr, o.w / iw, o.h / ih);
                cairo_set_source_surface(cr, p.image, 0, 0);
                cairo_paint(cr);
            }
        }
        break;
    }
}

} // namespace

void DesignRun::drawPage(cairo_t* cr, const DesignPage& page) const {
    const Product& product = design_.product;
    for (std::size_t i = 0; i < page.labels.size(); ++i) {
        const LabelRect& rect = page.positions[i];
        cairo_save(cr);
        cairo_translate(cr, rect.x, rect.y);
        if (page.labels[i]) {
            // A second save inside the label's own, so that the clip and the turn are gone when
            // the outline is drawn. Under the clip part of the outline could be cut away.
            cairo_save(cr);
            if (page.labels[i]->clipped) {
                // Clipped before the design is turned, because the shape is given in the upright
                // label's coordinates.
                shapePath(cr, shapeGeometry(product, true));
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                cairo_clip(cr);
            }
            if (design_.rotate) {
                cairo_rotate(cr, std::numbers::pi / 2);
                cairo_translate(cr, 0, -product.labelWidth);
            }
            // Objects are painted in the order of the project file, later ones over earlier ones.
            for (const PreparedObject& p : page.labels[i]->objects) {
                cairo_save(cr);
                cairo_translate(cr, p.object->x, p.object->y);
                cairo_matrix_t matrix;
                cairo_matrix_init(&matrix, p.object->matrix[0], p.object->matrix[1],
                                  p.object->matrix[2], p.object->matrix[3], p.object->matrix[4],
                                  p.object->matrix[5]);
                cairo_transform(cr, &matrix);
                // Cairo's save and restore do not cover the path, so one left over from before
                // would otherwise be filled or stroked along with this object.
                cairo_new_path(cr);
                drawObject(cr, p, options_.dpi);
                cairo_restore(cr);
            }
            cairo_restore(cr);
        }
        // Outlines are drawn for every position, also the blank ones, and show the label's edge
        // without its waste.
        if (page.outlines) {
            cairo_new_path(cr);
            shapePath(cr, shapeGeometry(product, false));
            cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
            cairo_set_line_width(cr, 0.25);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
}

} // namespace tavimo::labels
