/*
 * Builds the face name, such as "StrivaneChr b" for family C with human-readable text and height
 * b; a height outside a to f gives an empty name.
 */
#include "tavimo/encoder.h"
#include "tavimo/modes.h"

namespace tavimo {

std::string BarCodeFontName(Mode mode, bool humanReadable, char heightLetter) {
    if (heightLetter < 'a' || heightLetter > 'f')
        return std::string();
    const ModeInfo& info = InfoOf(mode);
    std::string name = "Strivane";
    name += info.family == Family::AB ? "AB" : "C";
    if (humanReadable && info.humanReadableFaces)
        name += "hr";
    name += ' ';
    name += heightLetter;
    return name;
}

} // namespace tavimo
