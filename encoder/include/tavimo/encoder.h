// Code 128 encoding for the Strivane bar code fonts.
//
// A bar code is printed by setting the font string (start character, data
// characters, checksum character, stop character) in one of the fonts. This
// header declares the encoding modes, the options read by Make, the result of
// an encoding, the two value-to-character maps of the font families and the
// special characters of the Insert command. Text is held as Unicode code points; every character
// the encoder writes (33-126, 194-206, 226, 228) is its Windows-1252 code too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavimo {

// Shortest: the shortest font string over subsets A, B and C with code set
// switches, shifts and FNC4, for data of characters 0 to 255 and FNC1 to
// FNC4. The names and meanings of the modes are in tavimo/modes.h. GS1: a
// GS1-128 bar code from an element string such as (01)09501101530003(10)AB1.
enum class Mode { SubsetA, SubsetB, SubsetC, SCC14, SSCC18, AutoSense, Shortest, GS1 };

// AB: faces for subsets A and B. C: faces for subset C, the shipping codes,
// AutoSense, the shortest mode and GS1-128. Both maps draw every value 0 to
// 102 and both families hold the three start characters, so an encoding that
// mixes the subsets is written for the C family, as AutoSense's is.
enum class Family { AB, C };

struct Options {
    Mode mode = Mode::SubsetB;
    bool uccEan = false;       // "UCC/EAN": FNC1 after the start
    bool noQuotes = false;     // "No quotes?": 226 in place of a data double quote
    bool showChecksum = false; // "Show checksum?": report after the font string
    // GS1: a check-digit field given one digit short gets its check digit.
    bool completeCheckDigit = false;
    // GS1: element strings checked for their syntax only (AIs of 2 to 4 digits,
    // known or not, the GS1 character sets, the length of an AI of predefined
    // length, the symbol's length), for AIs newer than the table.
    bool gs1Unchecked = false;
};

// Fixed characters of both families.
inline constexpr char32_t kStartA = U'{';
inline constexpr char32_t kStartB = U'|';
inline constexpr char32_t kStartC = U'}';
inline constexpr char32_t kStop = U'~';
inline constexpr char32_t kFnc1AB = 205; // FNC1 in the AB family
inline constexpr char32_t kFnc1C = 206;  // FNC1 in the C family
inline constexpr char32_t kAltQuote = 226;

// The character that draws a symbol value (0 to 102) in each family. Where the
// map gives the double quote (34), alternateQuote gives 226 instead.
constexpr char32_t FontCharAB(int value, bool alternateQuote) {
    if (value == 0)
        return 228;
    if (value <= 90)
        return (value == 2 && alternateQuote) ? kAltQuote : char32_t(value + 32);
    return char32_t(value + 103);
}
constexpr char32_t FontCharC(int value, bool alternateQuote) {
    if (value <= 89)
        return (value == 1 && alternateQuote) ? kAltQuote : char32_t(value + 33);
    return char32_t(value + 104);
}

// The symbol value a character of a font string draws in family: the maps
// above read backwards (a table derived from them), the start characters 103
// to 105 and the stop 106. -1 for a character that draws no symbol.
int SymbolValueOf(char32_t c, Family family);

// True when text is exactly two characters, both digits 0 to 9.
bool IsDigitPair(std::u32string_view text);

enum class AutoSubset { B, C };
// AutoSense's switching test over the next four characters (fewer at the end).
bool SubsetSwitchDue(std::u32string_view window, AutoSubset current);

// The shortest mode's data: characters 0 to 255 (128 to 255, Latin-1, as
// extended characters) and the four function characters, which stand as
// values above the last Unicode character, so that no text of any interface
// (UTF-8, a Python or spreadsheet string) can hold them: only escapes
// ({FNC1} ...) and the Insert command write them. Every other character,
// the private-use ones too, is data that Code 128 cannot hold. FNC4 must
// stand before a character x of 0 to 127 and then means x + 128, as a
// scanner reads it (msg::ShortestFnc4 otherwise).
inline constexpr char32_t kShortestFnc1 = 0x110001;
inline constexpr char32_t kShortestFnc2 = 0x110002;
inline constexpr char32_t kShortestFnc3 = 0x110003;
inline constexpr char32_t kShortestFnc4 = 0x110004;
// Whether c is one of the shortest mode's function characters.
constexpr bool IsShortestFunction(char32_t c) {
    return c >= kShortestFnc1 && c <= kShortestFnc4;
}

// The most symbol characters a bar code may have, counted from the start
// character to the stop character as the font string holds them (one font
// character a symbol character). Far beyond what any scanner reads; data
// that needs more is refused with ErrorKind::TooLong and msg::TooLong.
inline constexpr std::size_t kMaxSymbolCharacters = 6000;

// The largest weighted sum a bar code of kMaxSymbolCharacters can have: the
// start value 105 and value 102 at every data position. It fits a 32-bit int,
// so the C interface's int sum is exact for every bar code the encoder makes.
constexpr std::int64_t MaxWeightedSum(std::size_t symbolCharacters) {
    const auto data = std::int64_t(symbolCharacters) - 2; // data symbols and checksum
    return 105 + 102 * (data - 1) * data / 2;
}
static_assert(MaxWeightedSum(kMaxSymbolCharacters) <= 2147483647);

// One element of a GS1-128 bar code: where its AI and its value stand in
// Encoding::elementString, and the AI's title.
struct Gs1Element {
    std::uint32_t aiBegin = 0;
    std::uint32_t aiLength = 0;
    std::uint32_t valueBegin = 0;
    std::uint32_t valueLength = 0;
    std::string_view title;
};

// What kind of failure an encoding met, beside its message: the C, Python and
// Calc interfaces map kinds, never message text.
enum class ErrorKind {
    None,            // encoded
    NoData,          // empty data
    BadCharacter,    // a character the mode cannot write
    BadLength,       // the mode's length rule (odd digit count, SCC-14/SSCC-18 length,
                     // a GS1 field's length)
    WrongCheckDigit, // a check digit that does not match the data
    UnknownAi,       // a GS1 Application Identifier the table does not know
    Gs1Syntax,       // any other GS1 rule (brackets, content checks, dates ...)
    TooLong,         // more symbol characters than the encoder accepts
};

// The outcome of one encoding. Reuse one object for many encodings: its
// buffers keep their capacity, so encoding then allocates nothing.
struct Encoding {
    bool ok = false;
    std::string error; // UTF-8 message when !ok
    ErrorKind errorKind = ErrorKind::None;

    Family family = Family::AB;
    std::u32string fontString; // start, FNC1, data, checksum, stop
    std::u32string report;     // the "Show checksum?" report, or empty
    std::int64_t sum = 0;      // weighted sum, start value included (exact, never wraps)
    int checksumValue = 0;     // sum mod 103
    char32_t checksumCode = 0; // checksum character before the alternate quote
    char32_t checksumChar = 0; // checksum character as written (226 for 34)

    bool shippingCode = false;        // SCC-14 or SSCC-18
    char32_t mod10Digit = 0;          // shipping codes: the check digit ('0'-'9')
    std::u32string humanReadableText; // shipping codes and GS1: the human-readable line

    // GS1: the element strings without brackets and separators (the AIs and
    // values as the scanner reads them, separators aside), and the elements.
    std::u32string elementString;
    std::vector<Gs1Element> elements;
    // GS1: the pairing rules of the AIs that this bar code breaks ("AI (10)
    // BATCH/LOT needs (01), ... on the same item"). They hold for all the bar
    // codes on an item, so they warn and do not fail.
    std::vector<std::string> warnings;
    std::u32string_view elementAi(std::size_t i) const {
        return std::u32string_view(elementString).substr(elements[i].aiBegin, elements[i].aiLength);
    }
    std::u32string_view elementValue(std::size_t i) const {
        return std::u32string_view(elementString)
            .substr(elements[i].valueBegin, elements[i].valueLength);
    }

    // The text of the font string box: font string and report.
    std::u32string barTextOut() const { return fontString + report; }
    // "  %d" of the checksum value.
    std::u32string checksumText() const;
};

// The bar code face for a mode, the "Human readable" option and a height
// letter 'a' to 'f': "Strivane", the group ("AB" for subsets A and B, "C" for
// the others), "hr" when humanReadable is set and the mode is subset A, B or
// C, a blank and the letter; for example "StrivaneABhr d". Any other letter
// gives the empty text.
std::string BarCodeFontName(Mode mode, bool humanReadable, char heightLetter);

// Encodes data in the options' mode. Never throws for any input; on failure
// out.ok is false, out.error holds the message and out.errorKind its kind.
// Time and memory are linear in the data's length; data that would need more
// than kMaxSymbolCharacters is refused (TooLong), data of more than twice
// that many characters before any other work.
void Encode(std::u32string_view data, const Options& options, Encoding& out);
Encoding Encode(std::u32string_view data, const Options& options);
// The same encoder over Latin-1 data: each byte is one character, U+0000 to
// U+00FF, so ASCII text is its own data and needs no decoding (the batch
// encoder's lines of ASCII take this way). Results are those of Encode on the
// same characters.
void EncodeLatin1(std::string_view data, const Options& options, Encoding& out);

// Failure messages.
namespace msg {
inline constexpr std::string_view NoData = "Error, no data to bar code";
inline constexpr std::string_view OnlyNumbers =
    "Error, you can only use numbers in bar code 128 Subset C";
inline constexpr std::string_view EvenDigits = "Error, you must encode an even number of digits";
inline constexpr std::string_view SplitPair =
    "Error, a special character can't stand between the two digits of a pair in bar code 128 "
    "Subset C";
inline constexpr std::string_view Scc14Length =
    "Error, SCC-14 data is 13 digits long plus a checksum that we calculate";
inline constexpr std::string_view Sscc18Length =
    "Error, SSCC-18 data is 17 digits long plus a checksum that we calculate";
inline constexpr std::string_view ShortestFnc4 =
    "Error, FNC4 makes the next character an extended one: in the shortest mode it must stand "
    "before a character of 0 to 127";
// Names kMaxSymbolCharacters.
inline constexpr std::string_view TooLong =
    "Error, too much data: a bar code holds at most 6000 symbol characters";
} // namespace msg

// "Error: input character "%c" not legal in bar code 128 subset %c"; with the
// subset letter 0, "... subsets A and B" (the shortest mode).
std::string IllegalCharacterMessage(char32_t c, char subset);

// The GS1 modulo-10 check digit ('0' to '9') of a digit string: weight 3 on
// the rightmost digit, then 1 and 3 alternately.
char32_t Gs1CheckDigit(std::u32string_view digits);

// The Insert command's choice for an item of the special-character list.
struct SpecialCharacter {
    enum class Outcome {
        Append,  // append ch to the data
        Error,   // show message
        Nothing, // a subset A "Ct..." text naming no control letter
    };
    Outcome outcome = Outcome::Nothing;
    char32_t ch = 0;
    std::string_view message;
};
SpecialCharacter InsertSpecialCharacter(Mode mode, std::u32string_view itemText);

// The 34 items of the special-character list, in order.
inline constexpr std::string_view kSpecialItems[] = {
    "FNC1",   "FNC2",   "FNC3",   "FNC4",      "CodeA",     "CodeB",           "CodeC",
    "Null",   "Bell",   "Tab",    "Line Feed", "Form Feed", "Carriage Return", "Escape",
    "Ctrl-A", "Ctrl-B", "Ctrl-C", "Ctrl-D",    "Ctrl-E",    "Ctrl-F",          "Ctrl-H",
    "Ctrl-K", "Ctrl-N", "Ctrl-P", "Ctrl-Q",    "Ctrl-R",    "Ctrl-S",          "Ctrl-T",
    "Ctrl-U", "Ctrl-V", "Ctrl-W", "Ctrl-X",    "Ctrl-Y",    "Ctrl-Z"};

// UTF-8 and the code points the encoder works in: the program's one UTF-8
// codec (the INI layer uses it too).
// The number of bytes that a sequence starting with lead claims by its high
// bits: 1 for ASCII, 2 to 4 for a lead byte, 0 for a continuation byte or
// 0xF8 and above. Says nothing of whether the sequence is valid.
std::size_t Utf8SequenceLength(unsigned char lead);
// The length of the valid UTF-8 sequence at the start of text, or 0 when none
// starts there (overlong forms, surrogates, values above 0x10FFFF, truncated
// sequences, an empty text); cp receives its character.
std::size_t DecodeUtf8Sequence(std::string_view text, char32_t& cp);
// Appends the UTF-8 form of one character to out.
void AppendUtf8(char32_t c, std::string& out);
// Decodes text into out (replaced). Returns false on invalid UTF-8 (overlong
// forms, surrogates, values above 0x10FFFF, truncated sequences).
bool DecodeUtf8(std::string_view text, std::u32string& out);
// Appends the UTF-8 form of text to out.
void AppendUtf8(std::u32string_view text, std::string& out);
// Whether every byte of text is ASCII (below 0x80).
bool IsAscii(std::string_view text);
std::string ToUtf8(std::u32string_view text);
std::u32string FromUtf8(std::string_view text); // invalid bytes become U+FFFD
// Appends UTF-8 text with its control characters (C0, DEL and C1) written
// visibly as "U+001B", so that a message stays one printable line without NUL
// bytes and cannot drive a terminal.
void AppendVisible(std::string& out, std::string_view text);
std::string VisibleText(std::string_view text);

} // namespace tavimo
