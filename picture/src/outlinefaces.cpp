/*
 * Looks glyphs up in a face's table and gives back their outline, name, advance and box. The
 * lookups share entry(), so a face without a table or a glyph number past its end yields an empty
 * string or zeros, not an error. Outlines pass through a PathWriter, which decodes the packed
 * commands and writes SVG or PostScript; one writer serves one path, as write() moves its text
 * out. The append functions format numbers without using a face.
 */
#include "outlinefaces.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tavimo::outlines {

namespace {

// The glyph's entry in the face's table, or null.
const faces::GlyphEntry* entry(const Face& face, unsigned glyph) {
    if (!face.table || glyph >= face.table->glyphCount)
        return nullptr;
    return &face.table->glyphs[glyph];
}

// The table's outline commands (facetables.h) written as path data.
class PathWriter {
public:
    explicit PathWriter(bool postScript) : postScript_(postScript) {}

    std::string write(std::string_view commands) {
        std::size_t at = 0;
        bool first = true;
        while (at < commands.size()) {
            const char command = commands[at++];
            int count = 0;
            switch (command) {
            case 'm':
            case 'l':
                count = 2;
                break;
            case 'q':
                count = 4;
                break;
            case 'c':
                count = 6;
                break;
            default: // 'z'
                break;
            }
            if (!postScript_)
                out_ += command;
            for (int i = 0; i < count; ++i)
                number(next(commands, at));
            if (postScript_) {
                out_ += ' ';
                // PostScript operators follow their operands, so "m 10 5" comes out as "10 5 M".
                // Only the first move becomes M, because the relative m needs a current point to
                // start from.
                out_ += command == 'z' ? 'h' : command == 'm' && first ? 'M' : command;
            }
            if (command == 'm')
                first = false;
        }
        return std::move(out_);
    }

private:
    static long next(std::string_view commands, std::size_t& at) {
        // Seven bits come from each byte, lowest group first, and a set high bit means that
        // another byte follows. The lowest bit of the result holds the sign: 0xAC 0x02 gives 44 +
        // 256 = 300, which is 150, while 301 would be -151.
        unsigned long z = 0;
        for (int shift = 0; at < commands.size(); shift += 7) {
            const auto byte = static_cast<unsigned char>(commands[at++]);
            z |= (unsigned long)(byte & 0x7f) << shift;
            if (byte < 0x80)
                break;
        }
        return z & 1 ? -long(z >> 1) - 1 : long(z >> 1);
    }

    // SVG numbers part where the sign does, or by a blank; PostScript's by a
    // blank.
    void number(long v) {
        if (!out_.empty()) {
            const char last = out_.back();
            if (postScript_ ? last != ' ' : v >= 0 && last >= '0' && last <= '9')
                out_ += ' ';
        }
        char text[24];
        out_.append(text, std::to_chars(text, text + sizeof text, v).ptr);
    }

    bool postScript_;
    std::string out_;
};

std::string path(const Face& face, unsigned glyph, bool postScript) {
    const faces::GlyphEntry* e = entry(face, glyph);
    return e ? PathWriter(postScript).write(faces::textOf(*face.table, e->outline)) : std::string();
}

} // namespace

std::string svgPath(const Face& face, unsigned glyph) {
    return path(face, glyph, false);
}

std::string postScriptPath(const Face& face, unsigned glyph) {
    return path(face, glyph, true);
}

std::string glyphName(const Face& face, unsigned glyph) {
    const faces::GlyphEntry* e = entry(face, glyph);
    return e ? std::string(faces::textOf(*face.table, e->name)) : std::string();
}

double advanceOf(const Face& face, unsigned glyph) {
    const faces::GlyphEntry* e = entry(face, glyph);
    return e ? e->advance : 0;
}

void boxOf(const Face& face, unsigned glyph, int box[4]) {
    const faces::GlyphEntry* e = entry(face, glyph);
    for (int i = 0; i < 4; ++i)
        box[i] = e ? e->box[i] : 0;
}

void appendNumber(std::string& out, double value) {
    long long thousandths = std::llround(value * 1000);
    if (thousandths == 0) {
        out += '0';
        return;
    }
    if (thousandths < 0) {
        out += '-';
        thousandths = -thousandths;
    }
    char text[32];
    char* end = std::to_chars(text, text + sizeof text, thousandths / 1000).ptr;
    if (int fraction = int(thousandths % 1000); fraction != 0) {
        *end++ = '.';
        // Writes digits until nothing is left, which keeps leading zeros and drops trailing ones:
        // 1.05 leaves a fraction of 50, so 100 gives 0, 10 gives 5, and the loop ends.
        for (int unit = 100; fraction != 0; unit /= 10) {
            *end++ = char('0' + fraction / unit);
            fraction %= unit;
        }
    }
    out.append(text, end);
}

void appendFactor(std::string& out, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", value);
    out += text;
}

} // namespace tavimo::outlines
