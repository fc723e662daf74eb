#include "tavimo/encoder.h"

namespace tavimo {

std::string BarCodeFontName(Mode mode, bool humanReadable, char heightLetter) {
    if (heightLetter < 'a' || heightLetter > 'f')
        return std::string();
    const bool subset = mode == Mode::SubsetA || mode == Mode::SubsetB || mode == Mode::SubsetC;
    std::string name = "Strivane";
    name += (mode == Mode::SubsetA || mode == Mode::SubsetB) ? "AB" : "C";
    if (humanReadable && subset)
        name += "hr";
    name += ' ';
    name += heightLetter;
    return name;
}

} // namespace tavimo
