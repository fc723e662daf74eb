// The escape language: names for the special symbols of Code 128 data typed
// as plain text, shared by tavimo-encode, the C interface and the spreadsheet
// functions.
//
// With escapes on, {FNC1}, {CodeB}, {Tab}, {Ctrl-A} and the other names of the
// special-character list stand for the character that the Insert command would
// append in the chosen mode; {{ is a literal brace and a lone } stays as it is.
#pragma once

#include <string>
#include <string_view>

#include "tavimo/encoder.h"

namespace tavimo {

// Replaces the escapes of text for mode. Returns the translated text, which is
// text itself when it holds no brace and otherwise points into scratch. On a
// bad escape returns false and sets error; result is then unspecified.
bool TranslateEscapes(std::u32string_view text, Mode mode, std::u32string& scratch,
                      std::u32string_view& result, std::string& error);

} // namespace tavimo
