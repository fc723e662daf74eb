// Lengths and the Width, the sizes every interface takes as text.
//
// A length is a number and a unit: mm, cm, in, pt or mil (a thousandth of an
// inch), in any case, with blanks allowed around the number and before the
// unit ("0.33mm", "13 mil", "1.5 CM"). What a bare number means is the
// caller's rule, given as BareNumber: the programs' options (tavimo-encode,
// tavimo-labels) read it as millimetres; gLabels template files write points
// without a unit, and their reader says so (and accepts gLabels' pc, picas,
// too). Lengths are returned in points (1/72 inch); negative, infinite or
// unparsable lengths are none.
//
// The Width is the bar code face's point size: a whole number of points from
// kMinWidth to kMaxWidth, the same range in the window's Width box, the
// settings file and tavimo-encode's --width.
#pragma once

#include <optional>
#include <string_view>

namespace tavimo {

inline constexpr double kPointsPerInch = 72.0;
inline constexpr double kPointsPerMm = 72.0 / 25.4;
inline constexpr double kPointsPerMil = 72.0 / 1000.0;

enum class BareNumber {
    Millimetres, // the programs' options
    Points,      // gLabels template files
};

// The length in text, in points; nothing when text is no length.
std::optional<double> ParseLength(std::string_view text, BareNumber bare);

inline constexpr int kMinWidth = 1;
inline constexpr int kMaxWidth = 9999;

enum class WidthCheck {
    Ok,
    NotANumber, // no whole number an int holds (blanks around it are allowed)
    OutOfRange, // a whole number outside kMinWidth to kMaxWidth
};

// Reads a Width: sets points to the number read (also when it is out of
// range, for the message) and says whether it is a Width.
WidthCheck CheckWidth(std::string_view text, int& points);

} // namespace tavimo
