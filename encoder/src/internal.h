// Shared between the encoder's source files; not part of the interface.
#pragma once

#include <cstddef>
#include <string_view>

#include "tavimo/encoder.h"

namespace tavimo::detail {

// The symbols the shortest encoding works on: ASCII 0 to 127 as themselves
// and the four function characters above them.
enum : unsigned char { kSymFnc1 = 128, kSymFnc2, kSymFnc3, kSymFnc4 };

// Writes the shortest Code 128 encoding of symbols for the C family: start,
// the symbols with any code set switches and shifts, into out.fontString
// (appended), with out.sum and out.family. Checksum and stop are the
// finishing step's.
void EncodeShortestSymbols(const unsigned char* symbols, std::size_t count, bool alternateQuote,
                           Encoding& out);

bool EncodeShortest(std::u32string_view data, const Options& options, Encoding& out);
bool EncodeGs1(std::u32string_view data, const Options& options, Encoding& out);

} // namespace tavimo::detail
