#include <tavimo/picture/barcodedrawing.h>
#include <tavimo/picture/picture.h>

#include "facegeometry.h"

#include <cstdio>

namespace tavimo {

namespace {

constexpr int kStartAValue = 103;
constexpr int kStopValue = 106;

// The element widths of a value's glyph, and the white modules before and
// after them (the quiet zones of the start and stop glyphs).
struct Glyph {
    std::string_view pattern;
    int before = 0;
    int after = 0;
};

Glyph glyphOf(int value) {
    if (value == kStopValue)
        return {faces::k_stop_pattern, 0, faces::k_quiet_modules};
    if (value >= kStartAValue)
        return {faces::k_patterns[std::size_t(value)], faces::k_quiet_modules, 0};
    return {faces::k_patterns[std::size_t(value)], 0, 0};
}

// What the lettering of an "hr" face shows under a value's glyph: in the AB
// faces the character of the value read in subset B (value 0 a blank), in the
// C faces the two digits; nothing under the function characters and switches.
std::u32string letteringOf(int value, Family family) {
    if (family == Family::AB) {
        if (value == 0)
            return U" ";
        if (value <= 94)
            return std::u32string(1, char32_t(value + 32));
        return {};
    }
    if (value <= 99)
        return {char32_t(U'0' + value / 10), char32_t(U'0' + value % 10)};
    return {};
}

} // namespace

SymbolModules symbolModules(std::span<const std::uint8_t> symbols, Family family) {
    SymbolModules s;
    s.glyphStart.reserve(symbols.size());
    s.bars.reserve(symbols.size() * 3);
    const std::size_t n = symbols.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int value = symbols[i];
        if (value > kStopValue) {
            char message[96];
            std::snprintf(message, sizeof message,
                          "The bar code faces have no glyph for the symbol value %d.", value);
            throw PictureError(message);
        }
        s.glyphStart.push_back(s.modules);
        // Lettered: every data glyph; never the start, the checksum or the stop.
        if (i > 0 && i + 2 < n) {
            std::u32string text = letteringOf(value, family);
            if (!text.empty())
                s.lettered.push_back({i, s.modules, std::move(text)});
        }
        const Glyph g = glyphOf(value);
        int at = s.modules + g.before;
        for (std::size_t e = 0; e < g.pattern.size(); ++e) {
            const int w = g.pattern[e] - '0';
            if (e % 2 == 0)
                s.bars.push_back({at, w});
            at += w;
        }
        s.modules = at + g.after;
    }
    return s;
}

SymbolModules symbolModulesOf(const ExportInput& input) {
    if (input.fontString.size() != input.symbols.size())
        throw PictureError("The font string does not match the bar code's symbols.");
    return symbolModules(input.symbols, input.family);
}

BarCodeDrawing BarCodeDrawing::scaled(double factor) const {
    BarCodeDrawing d = *this;
    for (double* length :
         {&d.width, &d.height, &d.x, &d.y, &d.module, &d.barHeight, &d.barReduction,
          &d.letteringDepth, &d.lineX, &d.lineTop, &d.lineEm, &d.lineHeight})
        *length *= factor;
    return d;
}

void drawBarCode(const BarCodeDrawing& d, BarCodeSurface& surface) {
    surface.page(d);
    surface.bars(d);
    if (d.lettering)
        surface.lettering(d);
    if (d.line)
        surface.line(d);
}

} // namespace tavimo
