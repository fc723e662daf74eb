// Shared between the encoder's source files; not part of the interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tavimo/encoder.h"

namespace tavimo::detail {

// Sets out to a failure of kind with message.
inline void Fail(Encoding& out, ErrorKind kind, std::string_view message) {
    out.ok = false;
    out.errorKind = kind;
    out.error.assign(message);
}

// The symbols of ASCII data with function characters (GS1-128): ASCII 0 to
// 127 as themselves and the four function characters above them.
enum : unsigned char { kSymFnc1 = 128, kSymFnc2, kSymFnc3, kSymFnc4 };

// The symbols of the shortest mode: characters 0 to 255 as themselves (128
// to 255 are written as extended characters after FNC4) and the four
// function characters above them.
using Symbol = std::uint16_t;
enum : Symbol { kSymbolFnc1 = 256, kSymbolFnc2, kSymbolFnc3, kSymbolFnc4 };

// Writes the shortest Code 128 encoding of symbols for the C family: start,
// the symbols with any code set switches, shifts and FNC4, into
// out.fontString (appended), with out.sum and out.family. Checksum and stop
// are the finishing step's.
void EncodeShortestSymbols(const unsigned char* symbols, std::size_t count, bool alternateQuote,
                           Encoding& out);
void EncodeShortestSymbols(const Symbol* symbols, std::size_t count, bool alternateQuote,
                           Encoding& out);

bool EncodeShortest(std::u32string_view data, const Options& options, Encoding& out);
// The same for Latin-1 data (a byte a character).
bool EncodeShortest(std::string_view data, const Options& options, Encoding& out);
bool EncodeGs1(std::u32string_view data, const Options& options, Encoding& out);

} // namespace tavimo::detail
