// SVG and EPS files written directly: the page white, the bars as one path,
// each glyph's outline defined once and placed where it recurs (SVG
// <defs>/<use>, an EPS Type 3 font), and the texts kept as text (SVG <text>,
// the EPS font's characters named as the line's glyphs).
#pragma once

#include <tavimo/picture/vectorwriter.h>

#include <string>

namespace tavimo {

struct VectorFileTexts {
    std::string title;   // UTF-8
    std::string sizes;   // vectorSizesText
    std::string creator; // "Tavimo 7.3"
};

std::string svgFileBytes(const VectorLayout& layout, const VectorFileTexts& texts);

// The bars of the EPS are narrowed at print time by one pixel of the device
// it is printed on (from the current transformation), half on either side:
// PostScript fills every pixel a shape touches, which widens each bar by
// about a pixel. A device that writes vectors again (Ghostscript's PDF
// writer) leaves them unnarrowed.
std::string epsFileBytes(const VectorLayout& layout, const VectorFileTexts& texts);

} // namespace tavimo
