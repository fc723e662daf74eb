// Windows-1252, the ANSI code page of the Windows program: its settings files
// and the CSV files spreadsheets save as "ANSI" text come in it.
//
// One rule for every reader and writer: each byte stands for one character.
// 0x00-0x7F and 0xA0-0xFF are the characters of the same numbers; 0x80-0x9F
// are the code page's characters (0x80 the euro sign, ...), and the five
// bytes it leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1
// controls of the same numbers, as Windows itself reads them. So every byte
// string decodes, and decodes and encodes back byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavimo {

// The character a Windows-1252 byte stands for.
char32_t Windows1252Character(unsigned char byte);

// Windows-1252 bytes as UTF-8 text.
std::string Windows1252ToUtf8(std::string_view bytes);

// UTF-8 text as Windows-1252 bytes, or nothing when a character has no byte
// in the code page. Bytes that form no UTF-8 sequence are kept as they are.
std::optional<std::string> Utf8ToWindows1252(std::string_view text);

} // namespace tavimo
