// The bar code one Make made: plain values that every output reads (copy,
// the sample page, the export, the labels), so that none of them reads the
// window's boxes back or works out again what the encoder knew.
#pragma once

#include "tavimo/encoder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavimo {

struct MadeBarCode {
    // The options it was made with: mode, UCC/EAN, no quotes, show checksum.
    Options options;
    // The family of faces the font string is written for.
    Family family = Family::AB;
    // The symbol values, start to stop (103 to 105 the starts, 106 the stop).
    std::vector<std::uint8_t> symbols;
    // Start, data, checksum and stop characters; never the checksum report.
    std::u32string fontString;
    // The "Show checksum?" report that follows the font string in the font
    // string box; empty when the option is off.
    std::u32string checksumReport;
    // The line under the bars of SCC-14, SSCC-18 and GS1-128; empty for the
    // other modes.
    std::u32string humanReadableText;
    // "  %d" of the checksum value, and the checksum character as written.
    std::u32string checksumText;
    char32_t checksumChar = 0;
    // SCC-14 and SSCC-18: the modulo-10 check digit ('0' to '9'); 0 otherwise.
    char32_t mod10Digit = 0;

    // The text of the font string box: the font string and the report.
    std::u32string boxText() const { return fontString + checksumReport; }
    // The preview's first line after a Make: the font string and two blanks.
    std::u32string previewText() const { return fontString + U"  "; }
};

// The symbol values of a successful encoding, start to stop: its font string
// read through the faces' maps backwards (SymbolValueOf), one value a
// character.
std::vector<std::uint8_t> SymbolValuesOf(const Encoding& encoding);

// The bar code a successful encoding of options made; nothing for a failed
// one.
std::optional<MadeBarCode> MadeBarCodeOf(const Encoding& encoding, const Options& options);

} // namespace tavimo
