#include "tavimo/encoder.h"
#include "tavimo/modes.h"

#include "internal.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavimo {

namespace {

constexpr int kStartValueA = 103;
constexpr int kStartValueB = 104;
constexpr int kStartValueC = 105;
constexpr int kFnc1Value = 102;

// The encoder reads its data as code points (char32_t) or as Latin-1 bytes
// (char, one byte a character U+0000 to U+00FF); every step below is one
// template over the two, so both entries share one encoder.
constexpr char32_t code(char32_t c) {
    return c;
}
constexpr char32_t code(char c) {
    return static_cast<unsigned char>(c);
}

template <class Char> constexpr bool isDigit(Char c) {
    return code(c) >= U'0' && code(c) <= U'9';
}

// Subset C data may hold Code B (204), Code A (205) and FNC1 (206) besides
// digits; each stands for its own value.
template <class Char> constexpr bool isSubsetCSpecial(Char c) {
    return code(c) >= 204 && code(c) <= 206;
}

template <class Char> bool isDigitPair(std::basic_string_view<Char> text) {
    return text.size() == 2 && isDigit(text[0]) && isDigit(text[1]);
}

template <class Char>
bool subsetSwitchDue(std::basic_string_view<Char> window, AutoSubset current) {
    if (current == AutoSubset::B)
        return window.size() == 4 && isDigitPair(window.substr(0, 2)) &&
               isDigitPair(window.substr(2, 2));
    if (window.empty() || code(window[0]) == kFnc1C)
        return false;
    return window.size() == 1 || !isDigitPair(window.substr(0, 2));
}

using detail::Fail;

void appendNumber(std::u32string& out, long value) {
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%ld", value);
    for (int i = 0; i < n; ++i)
        out.push_back(char32_t(buf[i]));
}

void appendAscii(std::u32string& out, std::string_view text) {
    for (char c : text)
        out.push_back(char32_t(static_cast<unsigned char>(c)));
}

template <class Char> void appendCodes(std::u32string& out, std::basic_string_view<Char> text) {
    for (Char c : text)
        out.push_back(code(c));
}

// Room for count more characters at the end of out's font string, written
// through the pointer it returns; FontEnd gives the string its real length.
// A font string is written a character at a time for millions of short items
// in a batch, where a size check per character cost more than the rest.
char32_t* fontRoom(Encoding& out, std::size_t count) {
    const std::size_t size = out.fontString.size();
    out.fontString.resize(size + count);
    return out.fontString.data() + size;
}
void fontEnd(Encoding& out, const char32_t* end) {
    out.fontString.resize(std::size_t(end - out.fontString.data()));
}

// What each character 0 to 255 draws in subsets A and B as the fonts use
// them: its font character and symbol value packed as written << 8 | value,
// or 0 where it has none. Only 32 to 126 and 199, 200, 202 to 205 have one;
// characters below 32 would come out negative, so they are refused like any
// other character outside the legal set. One table without and one with the
// alternate quote.
constexpr auto kDrawAB = [] {
    std::array<std::array<std::uint32_t, 256>, 2> table{};
    for (int c = 0; c < 256; ++c) {
        const bool legal = (c >= 32 && c <= 126) || c == 199 || c == 200 || (c >= 202 && c <= 205);
        if (!legal)
            continue;
        const int value = c <= 126 ? c - 32 : c - 103;
        for (const bool quote : {false, true})
            table[quote][c] = std::uint32_t(FontCharAB(value, quote)) << 8 | std::uint32_t(value);
    }
    return table;
}();

// Printable ASCII (32 to 126) from the start of Latin-1 data in subsets A and
// B, eight characters at a time with SSE2: writes their font characters to w
// and adds position times value to sum, the first at position. Stops before
// the first block of eight that holds anything else, and returns how many
// characters it took; the caller's loop does the rest as it does any data.
// Data of fewer than eight characters is left to the caller, and so is data
// longer than kMaxSymbolCharacters: up to there positions and the sum fit
// 16 and 32 bits.
std::size_t drawPrintableAB(std::string_view data, bool alternateQuote, std::int64_t position,
                            char32_t* w, std::int64_t& sum) {
#if defined(__SSE2__)
    const std::size_t n = data.size();
    if (n < 8 || n > kMaxSymbolCharacters)
        return 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i quoteShift = _mm_set1_epi16(alternateQuote ? kAltQuote - U'"' : 0);
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    __m128i sums = zero;
    // One block: false when it holds a character outside 32 to 126. Lanes
    // below skip were counted by the block before (the last block overlaps
    // it): their characters are written again, the same, and not summed.
    const auto block = [&](std::size_t i, short skip) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data.data() + i));
        // Bytes of 128 and above are negative as signed bytes.
        const __m128i outside = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(32)),
                                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8(127)));
        if ((_mm_movemask_epi8(outside) & 0xFF) != 0)
            return false;
        const __m128i c = _mm_unpacklo_epi8(bytes, zero);
        // Each character is its own font character but the blank (228), the
        // double quote with the alternate quote (226) and { | } ~ (194 to 197).
        __m128i shift = _mm_and_si128(_mm_cmpeq_epi16(c, _mm_set1_epi16(' ')),
                                      _mm_set1_epi16(short(228 - ' ')));
        shift =
            _mm_or_si128(shift, _mm_and_si128(_mm_cmpeq_epi16(c, _mm_set1_epi16('"')), quoteShift));
        shift = _mm_or_si128(shift, _mm_and_si128(_mm_cmpgt_epi16(c, _mm_set1_epi16('z')),
                                                  _mm_set1_epi16(194 - '{')));
        const __m128i written = _mm_add_epi16(c, shift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i), _mm_unpacklo_epi16(written, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i + 4), _mm_unpackhi_epi16(written, zero));
        const __m128i counted = _mm_cmpgt_epi16(lanes, _mm_set1_epi16(short(skip - 1)));
        const __m128i values = _mm_and_si128(_mm_sub_epi16(c, _mm_set1_epi16(32)), counted);
        const __m128i positions = _mm_add_epi16(_mm_set1_epi16(short(position + i)), lanes);
        sums = _mm_add_epi32(sums, _mm_madd_epi16(values, positions));
        return true;
    };
    std::size_t i = 0;
    while (i + 8 <= n && block(i, 0))
        i += 8;
    if (i < n && i + 8 > n && block(n - 8, short(i + 8 - n)))
        i = n;
    alignas(16) std::int32_t parts[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(parts), sums);
    sum += std::int64_t(parts[0]) + parts[1] + parts[2] + parts[3];
    return i;
#else
    (void)data, (void)alternateQuote, (void)position, (void)w, (void)sum;
    return 0;
#endif
}

// The subset A and B encoder. The first character without a value fails the
// encoding (Encode then drops what was written).
template <class Char>
bool encodeSubsetAB(std::basic_string_view<Char> data, const Options& o, Encoding& out) {
    const bool subsetA = o.mode == Mode::SubsetA;
    // Start, FNC1, the data; checksum and stop follow in the finishing step.
    char32_t* w = fontRoom(out, data.size() + 2);
    *w++ = subsetA ? kStartA : kStartB;
    std::int64_t sum = subsetA ? kStartValueA : kStartValueB;
    std::int64_t position = 1;
    if (o.uccEan) {
        *w++ = kFnc1AB;
        sum += kFnc1Value;
        position = 2;
    }
    if constexpr (std::is_same_v<Char, char>) {
        const std::size_t done = drawPrintableAB(data, o.noQuotes, position, w, sum);
        data.remove_prefix(done);
        w += done;
        position += std::int64_t(done);
    }
    const auto& draw = kDrawAB[o.noQuotes ? 1 : 0];
    for (const Char ch : data) {
        const char32_t c = code(ch);
        const std::uint32_t drawn = c < 256 ? draw[c] : 0;
        if (drawn == 0) {
            Fail(out, ErrorKind::BadCharacter, IllegalCharacterMessage(c, subsetA ? 'A' : 'B'));
            return false;
        }
        *w++ = drawn >> 8;
        sum += position * std::int64_t(drawn & 0xFF);
        ++position;
    }
    fontEnd(out, w);
    out.sum = sum;
    return true;
}

// Shared by subset C and the shipping codes. Refuses anything but digits and
// the three special characters, then (subset C only) an odd digit count.
// A special character between the two digits of a pair, which would leave
// half a pair behind, is refused as well.
template <class Char>
bool checkSubsetC(std::basic_string_view<Char> data, bool evenCount, Encoding& out) {
    std::size_t digits = 0;
    for (Char c : data) {
        if (isDigit(c))
            ++digits;
        else if (!isSubsetCSpecial(c)) {
            Fail(out, ErrorKind::BadCharacter, msg::OnlyNumbers);
            return false;
        }
    }
    if (evenCount && digits % 2 != 0) {
        Fail(out, ErrorKind::BadLength, msg::EvenDigits);
        return false;
    }
    for (std::size_t i = 0; i < data.size();) {
        if (isSubsetCSpecial(data[i])) {
            ++i;
        } else if (i + 1 < data.size() && isDigit(data[i + 1])) {
            i += 2;
        } else {
            Fail(out, ErrorKind::BadCharacter, msg::SplitPair);
            return false;
        }
    }
    return true;
}

// Writes checked subset C data after the start string; the sum starts with
// the value of the start string.
template <class Char>
void encodeSubsetCData(std::basic_string_view<Char> data, bool alternateQuote, std::int64_t sum,
                       int position, Encoding& out) {
    char32_t* w = fontRoom(out, data.size());
    for (std::size_t i = 0; i < data.size();) {
        int value;
        if (isSubsetCSpecial(data[i])) {
            value = int(code(data[i])) - 104;
            *w++ = code(data[i]);
            ++i;
        } else {
            value = int(code(data[i]) - U'0') * 10 + int(code(data[i + 1]) - U'0');
            *w++ = FontCharC(value, alternateQuote);
            i += 2;
        }
        sum += position * value;
        ++position;
    }
    fontEnd(out, w);
    out.sum = sum;
}

template <class Char>
bool encodeSubsetC(std::basic_string_view<Char> data, const Options& o, Encoding& out) {
    if (!checkSubsetC(data, true, out))
        return false;
    out.fontString.push_back(kStartC);
    if (o.uccEan) {
        out.fontString.push_back(kFnc1C);
        encodeSubsetCData(data, o.noQuotes, kStartValueC + kFnc1Value, 2, out);
    } else {
        encodeSubsetCData(data, o.noQuotes, kStartValueC, 1, out);
    }
    return true;
}

// SCC-14 and SSCC-18: application identifier, the data and its modulo-10
// check digit, in subset C with FNC1. The special characters that subset C
// lets through are refused here: a check digit over them means nothing.
template <class Char>
bool encodeShipping(std::basic_string_view<Char> data, const Options& o, Encoding& out) {
    const bool scc14 = o.mode == Mode::SCC14;
    for (Char c : data) {
        if (!isDigit(c)) {
            Fail(out, ErrorKind::BadCharacter, msg::OnlyNumbers);
            return false;
        }
    }
    const std::size_t length = scc14 ? 13 : 17;
    if (data.size() != length) {
        Fail(out, ErrorKind::BadLength, scc14 ? msg::Scc14Length : msg::Sscc18Length);
        return false;
    }
    int weighted = 0;
    for (std::size_t k = 0; k < data.size(); ++k)
        weighted += int(code(data[k]) - U'0') * ((k % 2 == 0) ? 3 : 1);
    const int r = weighted % 10;
    const char32_t check = char32_t(U'0' + (r == 0 ? 0 : 10 - r));

    // The digit string: identifier, data, check digit.
    char32_t digits[20];
    digits[0] = U'0';
    digits[1] = scc14 ? U'1' : U'0';
    for (std::size_t k = 0; k < data.size(); ++k)
        digits[2 + k] = code(data[k]);
    digits[2 + data.size()] = check;

    out.fontString.push_back(kStartC);
    out.fontString.push_back(kFnc1C);
    encodeSubsetCData(std::u32string_view(digits, data.size() + 3), o.noQuotes,
                      kStartValueC + kFnc1Value, 2, out);

    out.shippingCode = true;
    out.mod10Digit = check;
    std::u32string& hr = out.humanReadableText;
    hr.assign(scc14 ? U" (01) " : U" (00) ");
    if (scc14) {
        appendCodes(hr, data.substr(0, 1));
        hr.push_back(U' ');
        appendCodes(hr, data.substr(1, 2));
        hr.push_back(U' ');
        appendCodes(hr, data.substr(3, 5));
        hr.push_back(U' ');
        appendCodes(hr, data.substr(8, 5));
    } else {
        appendCodes(hr, data);
    }
    hr.push_back(U' ');
    hr.push_back(check);
    return true;
}

// AutoSense reads subset B characters 32 to 127 and FNC1 (206). Any other
// character has no value in subset B and is refused before anything is
// written, with the subset B message.
template <class Char>
bool encodeAutoSense(std::basic_string_view<Char> data, const Options& o, Encoding& out) {
    for (Char ch : data) {
        const char32_t c = code(ch);
        if (!((c >= 32 && c <= 127) || c == kFnc1C)) {
            Fail(out, ErrorKind::BadCharacter, IllegalCharacterMessage(c, 'B'));
            return false;
        }
    }
    // At most a switch before every character, start and FNC1 besides.
    char32_t* w = fontRoom(out, 2 * data.size() + 2);
    AutoSubset subset;
    std::int64_t sum;
    if (isDigitPair(data.substr(0, 2))) {
        *w++ = kStartC;
        subset = AutoSubset::C;
        sum = kStartValueC;
    } else {
        *w++ = kStartB;
        subset = AutoSubset::B;
        sum = kStartValueB;
    }
    int position = 1;
    if (o.uccEan) {
        *w++ = kFnc1C;
        sum += kFnc1Value;
        position = 2;
    }
    for (std::size_t i = 0; i < data.size();) {
        if (subsetSwitchDue(data.substr(i, 4), subset)) {
            if (subset == AutoSubset::C) {
                *w++ = 204;
                sum += position * 100;
                subset = AutoSubset::B;
            } else {
                *w++ = 203;
                sum += position * 99;
                subset = AutoSubset::C;
            }
            ++position;
        }
        const char32_t c = code(data[i]);
        int value;
        if (c == kFnc1C) {
            value = kFnc1Value;
            *w++ = kFnc1C;
            ++i;
        } else if (subset == AutoSubset::B) {
            value = int(c) - 32;
            *w++ = FontCharC(value, true);
            ++i;
        } else {
            // In subset C the switch test guarantees a digit pair here.
            value = int(c - U'0') * 10 + int(code(data[i + 1]) - U'0');
            *w++ = FontCharC(value, true);
            i += 2;
        }
        sum += position * value;
        ++position;
    }
    fontEnd(out, w);
    out.sum = sum;
    return true;
}

// GS1-128 reads its element strings as code points; Latin-1 data is widened
// for it (a GS1 line is short, and refused beyond the symbol's length).
bool encodeGs1(std::u32string_view data, const Options& options, Encoding& out) {
    return detail::EncodeGs1(data, options, out);
}
bool encodeGs1(std::string_view data, const Options& options, Encoding& out) {
    thread_local std::u32string wide;
    wide.clear();
    appendCodes(wide, data);
    return detail::EncodeGs1(wide, options, out);
}

template <class Char>
void encode(std::basic_string_view<Char> data, const Options& options, Encoding& out) {
    out.ok = false;
    out.error.clear();
    out.fontString.clear();
    out.report.clear();
    out.sum = out.checksumValue = 0;
    out.checksumCode = out.checksumChar = 0;
    out.shippingCode = false;
    out.mod10Digit = 0;
    out.humanReadableText.clear();
    out.elementString.clear();
    out.elements.clear();
    out.warnings.clear();

    out.errorKind = ErrorKind::None;

    if (data.empty()) {
        Fail(out, ErrorKind::NoData, msg::NoData);
        return;
    }
    // No symbol character holds more than two data characters: longer data
    // can never fit, and is refused before any work.
    if (data.size() > 2 * kMaxSymbolCharacters) {
        Fail(out, ErrorKind::TooLong, msg::TooLong);
        return;
    }
    // The mode table says which faces the mode's font string is written for.
    out.family = InfoOf(options.mode).family;
    bool encoded = false;
    switch (options.mode) {
    case Mode::SubsetA:
    case Mode::SubsetB:
        encoded = encodeSubsetAB(data, options, out);
        break;
    case Mode::SubsetC:
        encoded = encodeSubsetC(data, options, out);
        break;
    case Mode::SCC14:
    case Mode::SSCC18:
        encoded = encodeShipping(data, options, out);
        break;
    case Mode::AutoSense:
        encoded = encodeAutoSense(data, options, out);
        break;
    case Mode::Shortest:
        encoded = detail::EncodeShortest(data, options, out);
        break;
    case Mode::GS1:
        encoded = encodeGs1(data, options, out);
        break;
    }
    // The checksum and stop characters come next.
    if (encoded && out.fontString.size() + 2 > kMaxSymbolCharacters) {
        Fail(out, ErrorKind::TooLong, msg::TooLong);
        encoded = false;
    }
    if (!encoded) {
        // Every failure has its kind; a GS1 rule that named none is a syntax error.
        if (out.errorKind == ErrorKind::None)
            out.errorKind = ErrorKind::Gs1Syntax;
        out.ok = false;
        out.fontString.clear();
        out.humanReadableText.clear();
        out.elementString.clear();
        out.elements.clear();
        out.warnings.clear();
        out.shippingCode = false;
        out.mod10Digit = 0;
        return;
    }

    // The finishing step shared by every mode.
    out.checksumValue = int(out.sum % 103);
    const bool ab = out.family == Family::AB;
    out.checksumCode =
        ab ? FontCharAB(out.checksumValue, false) : FontCharC(out.checksumValue, false);
    out.checksumChar =
        ab ? FontCharAB(out.checksumValue, true) : FontCharC(out.checksumValue, true);
    out.fontString.push_back(out.checksumChar);
    out.fontString.push_back(kStop);

    if (options.showChecksum) {
        std::u32string& r = out.report;
        if (out.shippingCode) {
            appendAscii(r, "   Mod10: ");
            r.push_back(out.mod10Digit);
            appendAscii(r, "  Sum: ");
        } else {
            appendAscii(r, "   Sum: ");
        }
        appendNumber(r, out.sum);
        appendAscii(r, "  Checksum: ");
        appendNumber(r, out.checksumValue);
        appendAscii(r, "  ASCII: ");
        appendNumber(r, long(out.checksumCode));
        r.push_back(U' ');
        r.push_back(out.checksumChar);
    }
    out.ok = true;
}

} // namespace

bool IsDigitPair(std::u32string_view text) {
    return isDigitPair(text);
}

bool SubsetSwitchDue(std::u32string_view window, AutoSubset current) {
    return subsetSwitchDue(window, current);
}

std::string IllegalCharacterMessage(char32_t c, char subset) {
    std::string m = "Error: input character \"";
    AppendUtf8(std::u32string_view(&c, 1), m);
    if (subset == 0) {
        m += "\" not legal in bar code 128 subsets A and B";
    } else {
        m += "\" not legal in bar code 128 subset ";
        m += subset;
    }
    return m;
}

void Encode(std::u32string_view data, const Options& options, Encoding& out) {
    encode(data, options, out);
}

void EncodeLatin1(std::string_view data, const Options& options, Encoding& out) {
    encode(data, options, out);
}

Encoding Encode(std::u32string_view data, const Options& options) {
    Encoding e;
    Encode(data, options, e);
    return e;
}

std::u32string Encoding::checksumText() const {
    std::u32string t = U"  ";
    appendNumber(t, checksumValue);
    return t;
}

} // namespace tavimo
