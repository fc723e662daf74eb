#include "outlinefaces.h"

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

std::string text(const Face& face, unsigned glyph, faces::TableText faces::GlyphEntry::*member) {
    const faces::GlyphEntry* e = entry(face, glyph);
    return e ? std::string(faces::textOf(*face.table, e->*member)) : std::string();
}

} // namespace

std::string svgPath(const Face& face, unsigned glyph) {
    return text(face, glyph, &faces::GlyphEntry::svgPath);
}

std::string postScriptPath(const Face& face, unsigned glyph) {
    return text(face, glyph, &faces::GlyphEntry::postScriptPath);
}

std::string glyphName(const Face& face, unsigned glyph) {
    return text(face, glyph, &faces::GlyphEntry::name);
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
    char text[32];
    long long thousandths = std::llround(value * 1000);
    if (thousandths == 0) {
        out += '0';
        return;
    }
    const bool negative = thousandths < 0;
    if (negative)
        thousandths = -thousandths;
    int n = std::snprintf(text, sizeof text, "%s%lld.%03lld", negative ? "-" : "",
                          thousandths / 1000, thousandths % 1000);
    while (text[n - 1] == '0')
        --n;
    if (text[n - 1] == '.')
        --n;
    out.append(text, std::size_t(n));
}

void appendFactor(std::string& out, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", value);
    out += text;
}

} // namespace tavimo::outlines
