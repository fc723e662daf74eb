#include "svgeps.h"

#include "facegeometry.h"
#include "outlinefaces.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace tavimo {

namespace {

using outlines::appendNumber;
using outlines::kOutlineGrid;

std::string number(double value) {
    std::string out;
    appendNumber(out, value);
    return out;
}

std::string factor(double value) {
    std::string out;
    outlines::appendFactor(out, value);
    return out;
}

// The transformation of outline units to the page, y down, the origin at
// (x, y).
std::string outlineMatrix(double scale, double x, double y) {
    const double s = scale * kOutlineGrid;
    return "matrix(" + factor(s) + " 0 0 " + factor(-s) + " " + number(x) + " " + number(y) + ")";
}

std::string xmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Control characters have no place in XML 1.0 text.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n')
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}

// A DSC comment's text: printable ASCII on one line.
std::string dscText(std::string_view text) {
    std::string out;
    for (char c : text)
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}

// The line shaped in the program's own face, in font units.
text::ShapedLine shapedLine(const VectorLayout& d) {
    const text::Face& face = text::builtInLineFace();
    return text::TextShaper::shared().shape(d.text, text::humanReadableLineFont(face.unitsPerEm));
}

// The line's em per font unit, and its baseline.
double lineScale(const VectorLayout& d, const outlines::Face& face) {
    return d.lineEm / face.unitsPerEm;
}
double lineBaseline(const VectorLayout& d, const outlines::Face& face) {
    return d.lineTop + face.ascender * lineScale(d, face);
}

// The lettering's em per font unit: the face's module is ours.
double letteringScale(const VectorLayout& d) {
    return d.module / faces::k_module_units;
}

// The lettered glyphs: the "hr" face's glyph of each lettered character and
// its left edge in font units from the symbol's left edge.
std::vector<std::pair<unsigned, long>> letteredGlyphs(const VectorLayout& d,
                                                      const outlines::Face& face) {
    std::vector<std::pair<unsigned, long>> glyphs;
    for (const LetteredGlyph& l : d.lettered) {
        const unsigned id = text::glyphOf(face, d.fontString[l.index]);
        if (id != 0)
            glyphs.emplace_back(id, long(l.module) * faces::k_module_units);
    }
    return glyphs;
}

// ---- SVG -------------------------------------------------------------------

// The bars in one path, in modules across (the page's x scaled by the
// module, from the symbol's left edge) and points down.
std::string svgBars(const VectorLayout& d) {
    std::string path;
    const double reduction = d.barReduction / d.module; // in modules
    double previous = 0;
    bool first = true;
    for (const BarRun& run : d.bars) {
        const double x = run.start + reduction / 2;
        if (first) {
            path += 'M';
            appendNumber(path, x);
            path += ' ';
            appendNumber(path, d.y);
            first = false;
        } else {
            // After z the pen is back at the last bar's top-left.
            path += 'm';
            appendNumber(path, x - previous);
            path += " 0";
        }
        path += 'v';
        appendNumber(path, d.barHeight);
        path += 'h';
        appendNumber(path, run.modules - reduction);
        path += 'V';
        appendNumber(path, d.y);
        path += 'z';
        previous = x;
    }
    if (path.empty())
        return std::string();
    return "<path transform=\"matrix(" + factor(d.module) + " 0 0 1 " + number(d.x) +
           " 0)\" d=\"" + path + "\"/>\n";
}

// Room a file's text is given at once: grown by doubling, a few KB of
// text take ten allocations, each on fresh pages of the heap (a process
// writing one file then faults in three times the memory it needs).
constexpr std::size_t kFileRoom = 16 << 10;
constexpr std::size_t kPartRoom = 8 << 10;

// The glyphs as outlines placed with <use>, each defined once in defs.
struct SvgGlyphs {
    SvgGlyphs() { defs.reserve(kPartRoom); }
    std::string defs;
    std::set<std::string> defined;

    // x and y in font units.
    std::string use(const outlines::Face& face, const char* prefix, unsigned id, double x,
                    double y) {
        const std::string path = outlines::svgPath(face, id);
        if (path.empty()) // a space
            return std::string();
        const std::string name = prefix + std::to_string(id);
        if (defined.insert(name).second)
            defs += "<path id=\"" + name + "\" d=\"" + path + "\"/>\n";
        std::string out = "<use xlink:href=\"#" + name + "\"";
        if (x != 0)
            out += " x=\"" + number(x / kOutlineGrid) + "\"";
        if (y != 0)
            out += " y=\"" + number(y / kOutlineGrid) + "\"";
        return out + "/>";
    }
};

// The texts over the outlines as invisible SVG text, so a browser or editor
// finds, selects and copies them.
std::string svgTextOverlay(const VectorLayout& d) {
    std::string out;
    if (d.line) {
        const outlines::Face& line = text::builtInLineFace();
        out += "<text x=\"" + number(d.lineX) + "\" y=\"" + number(lineBaseline(d, line)) +
               "\" font-family=\"Liberation Sans, Arial, sans-serif\" font-size=\"" +
               number(d.lineEm) + "\" fill-opacity=\"0\">";
        out += xmlEscaped(ToUtf8(d.text)) + "</text>\n";
    }
    if (d.lettering && !d.lettered.empty()) {
        std::string xs;
        std::u32string text;
        const double cell = faces::k_symbol_modules * d.module;
        for (const LetteredGlyph& l : d.lettered)
            for (std::size_t i = 0; i < l.text.size(); ++i) {
                if (!xs.empty())
                    xs += ' ';
                appendNumber(xs, d.x + l.module * d.module +
                                     cell * (0.5 + double(i)) / double(l.text.size() + 1));
                text += l.text[i];
            }
        out += "<text x=\"" + xs + "\" y=\"" + number(d.y + d.barHeight + 9 * d.module) +
               "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"" + number(9 * d.module) +
               "\" fill-opacity=\"0\">";
        out += xmlEscaped(ToUtf8(text)) + "</text>\n";
    }
    return out;
}

// ---- EPS -------------------------------------------------------------------

// A PostScript string of character codes.
std::string postScriptString(const std::vector<unsigned char>& codes) {
    std::string out = "(";
    for (unsigned char c : codes) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        }
    }
    return out + ")";
}

// A Type 3 font of the glyphs used, each outline a procedure of the font
// defined once; the character codes are those of the text where it is
// printable ASCII, and the glyphs keep the face's names, so a reader of the
// file (or of a PDF made from it) gets the text back.
class EpsFont {
public:
    EpsFont(const outlines::Face& face, std::string name) : face(face), name(std::move(name)) {}

    // The code of a glyph, assigned on first use: preferred when free.
    unsigned char code(unsigned glyph, char32_t preferred) {
        const auto found = codes.find(glyph);
        if (found != codes.end())
            return found->second;
        unsigned char c = 0;
        if (preferred > 0x20 && preferred < 0x7f && !taken[preferred])
            c = (unsigned char)preferred;
        else if (preferred == 0x20 && !taken[0x20])
            c = 0x20;
        else
            for (unsigned candidate = 0x80; candidate < 0x100 + 0x20; ++candidate) {
                const unsigned v = candidate & 0xff;
                if (v != 0 && !taken[v]) {
                    c = (unsigned char)v;
                    break;
                }
            }
        taken[c] = true;
        codes.emplace(glyph, c);
        order.push_back(glyph);
        return c;
    }

    std::string definition() const {
        std::string out = "/" + name + " 9 dict dup begin\n/FontType 3 def\n/FontMatrix [";
        const std::string unit = "1 " + number(face.unitsPerEm / kOutlineGrid) + " div";
        out += unit + " 0 0 " + unit + " 0 0] def\n";
        int bbox[4] = {0, 0, 0, 0};
        std::string glyphs;
        glyphs.reserve(kPartRoom);
        std::string encoding;
        std::set<std::string> names;
        for (unsigned glyph : order) {
            std::string glyphName = outlines::glyphName(face, glyph);
            if (glyphName.empty() || glyphName == ".notdef" || !names.insert(glyphName).second) {
                glyphName = "g" + std::to_string(glyph);
                names.insert(glyphName);
            }
            int box[4];
            outlines::boxOf(face, glyph, box);
            for (int i = 0; i < 4; ++i)
                box[i] = int(std::lround(double(box[i]) / kOutlineGrid));
            bbox[0] = std::min(bbox[0], box[0]);
            bbox[1] = std::min(bbox[1], box[1]);
            bbox[2] = std::max(bbox[2], box[2]);
            bbox[3] = std::max(bbox[3], box[3]);
            encoding += "E " + std::to_string(codes.at(glyph)) + " /" + glyphName + " put\n";
            glyphs += "/" + glyphName + " {" +
                      number(outlines::advanceOf(face, glyph) / kOutlineGrid) +
                      " 0 setcharwidth " + outlines::postScriptPath(face, glyph) +
                      " fill} def\n";
        }
        out += "/FontBBox [" + std::to_string(bbox[0]) + " " + std::to_string(bbox[1]) + " " +
               std::to_string(bbox[2]) + " " + std::to_string(bbox[3]) + "] def\n";
        out += "/Encoding 256 array def\n/E Encoding def 0 1 255 {E exch /.notdef put} for\n";
        out += encoding;
        // q: a quadratic curve (control and end point relative to the
        // start) as the cubic curve it is.
        out += "/M /moveto load def /m /rmoveto load def /l /rlineto load def /c /rcurveto load def "
               "/h /closepath load def\n/q {4 2 roll 2 3 div mul exch 2 3 div mul exch 4 copy 3 -1 "
               "roll 3 div add 3 1 roll exch 3 div add exch 6 -2 roll rcurveto} bind def\n";
        out += "/G " + std::to_string(order.size() + 1) + " dict def G begin\n";
        out += "/.notdef {0 0 setcharwidth} def\n" + glyphs + "end\n";
        out += "/BuildGlyph {exch begin G exch 2 copy known not {pop /.notdef} if get exec end} "
               "bind def\n";
        out += "/BuildChar {1 index /Encoding get exch get 1 index /BuildGlyph get exec} bind "
               "def\n";
        out += "end definefont pop\n";
        return out;
    }

    bool empty() const { return order.empty(); }

private:
    outlines::Face face;
    std::string name;
    std::map<unsigned, unsigned char> codes;
    std::vector<unsigned> order;
    bool taken[256] = {};
};

} // namespace

std::string svgFileBytes(const VectorLayout& d, const VectorFileTexts& texts) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"";
    out.reserve(kFileRoom);
    out += number(d.width) + "pt\" height=\"" + number(d.height) + "pt\" viewBox=\"0 0 " +
           number(d.width) + " " + number(d.height) + "\">\n";
    out += "<title>" + xmlEscaped(texts.title) + "</title>\n<desc>" +
           xmlEscaped("Code 128 bar code, " + texts.creator + ": " + texts.sizes) + "</desc>\n";
    out += "<rect width=\"" + number(d.width) + "\" height=\"" + number(d.height) +
           "\" fill=\"#fff\"/>\n";
    out += svgBars(d);

    SvgGlyphs glyphs;
    std::string body;
    body.reserve(kPartRoom);
    if (d.lettering && !d.lettered.empty()) {
        const outlines::Face& face = text::letteringFace(d.family, d.heightLetter);
        const double s = letteringScale(d);
        const double baseline = d.y + d.barHeight;
        body += "<clipPath id=\"c\"><rect y=\"" + number(baseline) + "\" width=\"" +
                number(d.width) + "\" height=\"" + number(d.letteringDepth) +
                "\"/></clipPath>\n<g clip-path=\"url(#c)\"><g transform=\"" +
                outlineMatrix(s, d.x, baseline) + "\">";
        for (const auto& [id, x] : letteredGlyphs(d, face))
            body += glyphs.use(face, "h", id, double(x), 0);
        body += "</g></g>\n";
    }
    if (d.line) {
        const outlines::Face& face = text::builtInLineFace();
        const double s = lineScale(d, face);
        body += "<g transform=\"" + outlineMatrix(s, d.lineX, lineBaseline(d, face)) + "\">";
        for (const text::ShapedRun& run : shapedLine(d).runs)
            for (const text::PlacedGlyph& g : run.glyphs)
                body += glyphs.use(*run.face, "l", unsigned(g.index), g.x, -g.y);
        body += "</g>\n";
    }
    if (!glyphs.defs.empty())
        out += "<defs>\n" + glyphs.defs + "</defs>\n";
    out += body;
    out += svgTextOverlay(d);
    out += "</svg>\n";
    return out;
}

std::string epsFileBytes(const VectorLayout& d, const VectorFileTexts& texts) {
    std::string out = "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: " + dscText(texts.creator) +
                      "\n%%Title: " + dscText(texts.title) +
                      "\n%%BarCodeSizes: " + dscText(texts.sizes) + "\n";
    out.reserve(kFileRoom);
    out += "%%BoundingBox: 0 0 " + std::to_string(long(std::ceil(d.width - 1e-9))) + " " +
           std::to_string(long(std::ceil(d.height - 1e-9))) + "\n";
    out += "%%HiResBoundingBox: 0 0 " + number(d.width) + " " + number(d.height) + "\n";
    out += "%%LanguageLevel: 2\n%%DocumentData: Clean7Bit\n%%EndComments\n";

    EpsFont lineFont(d.line ? text::builtInLineFace() : outlines::Face{}, "TavimoLine");
    std::string lineShow;
    if (d.line) {
        const outlines::Face& face = text::builtInLineFace();
        const double s = lineScale(d, face);
        // Each glyph with the character it shows alone (its cluster's only
        // one, on the cluster's last glyph): that character's code is its own.
        struct Shown {
            unsigned id;
            double x;
            char32_t character;
        };
        std::vector<Shown> shaped;
        for (const text::ShapedRun& run : shapedLine(d).runs) {
            const std::vector<std::u32string> texts = text::glyphTexts(run);
            for (std::size_t i = 0; i < run.glyphs.size(); ++i)
                shaped.push_back({unsigned(run.glyphs[i].index), run.glyphs[i].x,
                                  texts[i].size() == 1 ? texts[i][0] : 0});
        }
        std::vector<unsigned char> codes;
        std::string widths;
        for (std::size_t i = 0; i < shaped.size(); ++i) {
            const Shown& g = shaped[i];
            codes.push_back(lineFont.code(g.id, g.character));
            const double next =
                i + 1 < shaped.size() ? shaped[i + 1].x : g.x + outlines::advanceOf(face, g.id);
            if (!widths.empty())
                widths += ' ';
            appendNumber(widths, (next - g.x) * s);
        }
        lineShow = "/TavimoLine findfont [" + number(d.lineEm) + " 0 0 " + number(-d.lineEm) +
                   " 0 0] makefont setfont\n";
        const double x = d.lineX + (shaped.empty() ? 0 : shaped.front().x * s);
        lineShow += number(x) + " " + number(lineBaseline(d, face)) + " moveto " +
                    postScriptString(codes) + " [" + widths + "] xshow\n";
    }
    EpsFont hrFont(d.lettering ? text::letteringFace(d.family, d.heightLetter) : outlines::Face{},
                   "TavimoLettering");
    std::string letteringShow;
    if (d.lettering && !d.lettered.empty()) {
        const outlines::Face& face = text::letteringFace(d.family, d.heightLetter);
        const double s = letteringScale(d);
        const double baseline = d.y + d.barHeight;
        letteringShow = "gsave 0 " + number(baseline) + " " + number(d.width) + " " +
                        number(d.letteringDepth) + " rectclip\n/TavimoLettering findfont [" +
                        number(s * face.unitsPerEm) + " 0 0 " + number(-s * face.unitsPerEm) +
                        " 0 0] makefont setfont\n";
        for (const auto& [id, x] : letteredGlyphs(d, face))
            letteringShow += number(d.x + double(x) * s) + " " + number(baseline) + " moveto " +
                             postScriptString({hrFont.code(id, 0)}) + " show\n";
        letteringShow += "grestore\n";
    }

    out += "%%BeginProlog\n";
    if (!lineFont.empty())
        out += lineFont.definition();
    if (!hrFont.empty())
        out += hrFont.definition();
    out += "%%EndProlog\n%%Page: 1 1\nsave\n";
    // Top-down user space in points, as the layout's.
    out += "0 " + number(d.height) + " translate 1 -1 scale\n";
    out += "1 setgray 0 0 " + number(d.width) + " " + number(d.height) + " rectfill 0 setgray\n";
    if (!d.bars.empty()) {
        // p: one device pixel in user space, from the current transformation
        // at print time; none on a device that writes vectors again (a PDF
        // made from the file: Ghostscript's HighLevelDevice), whose pages are
        // filled later at their own resolution. b: the bar of w modules from
        // module x, narrowed by the reduction and by p (but to no less than
        // half its width), its centre kept.
        out += "10 dict begin\n/p 1 0 dtransform abs exch abs add 1 exch div def\n"
               "currentpagedevice /HighLevelDevice 2 copy known {get {/p 0 def} if} "
               "{pop pop} ifelse\n";
        out += "/X " + number(d.x) + " def /M " + factor(d.module) + " def /R " +
               number(d.barReduction) + " def /T " + number(d.y) + " def /H " +
               number(d.barHeight) + " def\n";
        out += "/b {M mul R sub exch M mul X add R 2 div add exch dup p sub dup 2 index 2 div lt "
               "{pop dup 2 div} if dup 3 1 roll sub 2 div 3 -1 roll add T moveto dup 0 rlineto "
               "0 H rlineto neg 0 rlineto closepath} bind def\nnewpath\n";
        std::string line;
        for (const BarRun& run : d.bars) {
            const std::string bar =
                std::to_string(run.start) + " " + std::to_string(run.modules) + " b";
            if (line.size() + bar.size() > 250) {
                out += line + "\n";
                line.clear();
            }
            line += line.empty() ? bar : " " + bar;
        }
        out += line + "\nfill\nend\n";
    }
    out += letteringShow;
    out += lineShow;
    out += "restore\nshowpage\n%%Trailer\n%%EOF\n";
    return out;
}

} // namespace tavimo
