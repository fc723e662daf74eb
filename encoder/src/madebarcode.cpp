#include "tavimo/madebarcode.h"

namespace tavimo {

std::vector<std::uint8_t> SymbolValuesOf(const Encoding& e) {
    std::vector<std::uint8_t> symbols;
    symbols.reserve(e.fontString.size());
    for (const char32_t c : e.fontString)
        symbols.push_back(std::uint8_t(SymbolValueOf(c, e.family)));
    return symbols;
}

std::optional<MadeBarCode> MadeBarCodeOf(const Encoding& e, const Options& options) {
    if (!e.ok)
        return std::nullopt;
    MadeBarCode made;
    made.options = options;
    made.family = e.family;
    made.fontString = e.fontString;
    made.symbols = SymbolValuesOf(e);
    made.checksumReport = e.report;
    if (e.shippingCode || options.mode == Mode::GS1)
        made.humanReadableText = e.humanReadableText;
    made.checksumText = e.checksumText();
    made.checksumChar = e.checksumChar;
    if (e.shippingCode)
        made.mod10Digit = e.mod10Digit;
    return made;
}

} // namespace tavimo
