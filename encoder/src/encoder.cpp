#include "tavimo/encoder.h"

#include "internal.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace tavimo {

namespace {

constexpr int kStartValueA = 103;
constexpr int kStartValueB = 104;
constexpr int kStartValueC = 105;
constexpr int kFnc1Value = 102;

constexpr bool isDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// Subset C data may hold Code B (204), Code A (205) and FNC1 (206) besides
// digits; each stands for its own value.
constexpr bool isSubsetCSpecial(char32_t c) {
    return c >= 204 && c <= 206;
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

// The subset A and B encoder. Every character is checked before anything is
// written. Characters below 32 have no value in these subsets as the fonts
// are used (they would come out negative), so they are refused like any
// other character outside the legal set.
bool encodeSubsetAB(std::u32string_view data, const Options& o, Encoding& out) {
    const bool subsetA = o.mode == Mode::SubsetA;
    for (char32_t c : data) {
        const bool legal = (c >= 32 && c <= 126) || c == 199 || c == 200 || (c >= 202 && c <= 205);
        if (!legal) {
            Fail(out, ErrorKind::BadCharacter, IllegalCharacterMessage(c, subsetA ? 'A' : 'B'));
            return false;
        }
    }
    out.family = Family::AB;
    out.fontString.push_back(subsetA ? kStartA : kStartB);
    std::int64_t sum = subsetA ? kStartValueA : kStartValueB;
    int position = 1;
    if (o.uccEan) {
        out.fontString.push_back(kFnc1AB);
        sum += kFnc1Value;
        position = 2;
    }
    for (char32_t c : data) {
        int value;
        char32_t written;
        if (c <= 126) {
            value = int(c) - 32;
            switch (c) {
            case U' ':
                written = 228;
                break;
            case U'"':
                written = o.noQuotes ? kAltQuote : c;
                break;
            case U'{':
                written = 194;
                break;
            case U'|':
                written = 195;
                break;
            case U'}':
                written = 196;
                break;
            case U'~':
                written = 197;
                break;
            default:
                written = c;
            }
        } else {
            value = int(c) - 103;
            written = c;
        }
        out.fontString.push_back(written);
        sum += position * value;
        ++position;
    }
    out.sum = sum;
    return true;
}

// Shared by subset C and the shipping codes. Refuses anything but digits and
// the three special characters, then (subset C only) an odd digit count.
// A special character between the two digits of a pair, which would leave
// half a pair behind, is refused as well.
bool checkSubsetC(std::u32string_view data, bool evenCount, Encoding& out) {
    std::size_t digits = 0;
    for (char32_t c : data) {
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
void encodeSubsetCData(std::u32string_view data, bool alternateQuote, std::int64_t sum,
                       int position, Encoding& out) {
    for (std::size_t i = 0; i < data.size();) {
        int value;
        if (isSubsetCSpecial(data[i])) {
            value = int(data[i]) - 104;
            out.fontString.push_back(data[i]);
            ++i;
        } else {
            value = int(data[i] - U'0') * 10 + int(data[i + 1] - U'0');
            out.fontString.push_back(FontCharC(value, alternateQuote));
            i += 2;
        }
        sum += position * value;
        ++position;
    }
    out.sum = sum;
}

bool encodeSubsetC(std::u32string_view data, const Options& o, Encoding& out) {
    if (!checkSubsetC(data, true, out))
        return false;
    out.family = Family::C;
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
bool encodeShipping(std::u32string_view data, const Options& o, Encoding& out) {
    const bool scc14 = o.mode == Mode::SCC14;
    for (char32_t c : data) {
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
        weighted += int(data[k] - U'0') * ((k % 2 == 0) ? 3 : 1);
    const int r = weighted % 10;
    const char32_t check = char32_t(U'0' + (r == 0 ? 0 : 10 - r));

    // The digit string: identifier, data, check digit.
    char32_t digits[20];
    digits[0] = U'0';
    digits[1] = scc14 ? U'1' : U'0';
    for (std::size_t k = 0; k < data.size(); ++k)
        digits[2 + k] = data[k];
    digits[2 + data.size()] = check;

    out.family = Family::C;
    out.fontString.push_back(kStartC);
    out.fontString.push_back(kFnc1C);
    encodeSubsetCData(std::u32string_view(digits, data.size() + 3), o.noQuotes,
                      kStartValueC + kFnc1Value, 2, out);

    out.shippingCode = true;
    out.mod10Digit = check;
    std::u32string& hr = out.humanReadableText;
    hr.assign(scc14 ? U" (01) " : U" (00) ");
    if (scc14) {
        hr.append(data.substr(0, 1));
        hr.push_back(U' ');
        hr.append(data.substr(1, 2));
        hr.push_back(U' ');
        hr.append(data.substr(3, 5));
        hr.push_back(U' ');
        hr.append(data.substr(8, 5));
    } else {
        hr.append(data);
    }
    hr.push_back(U' ');
    hr.push_back(check);
    return true;
}

// AutoSense reads subset B characters 32 to 127 and FNC1 (206). Any other
// character has no value in subset B and is refused before anything is
// written, with the subset B message.
bool encodeAutoSense(std::u32string_view data, const Options& o, Encoding& out) {
    for (char32_t c : data) {
        if (!((c >= 32 && c <= 127) || c == kFnc1C)) {
            Fail(out, ErrorKind::BadCharacter, IllegalCharacterMessage(c, 'B'));
            return false;
        }
    }
    out.family = Family::C;
    AutoSubset subset;
    std::int64_t sum;
    if (IsDigitPair(data.substr(0, 2))) {
        out.fontString.push_back(kStartC);
        subset = AutoSubset::C;
        sum = kStartValueC;
    } else {
        out.fontString.push_back(kStartB);
        subset = AutoSubset::B;
        sum = kStartValueB;
    }
    int position = 1;
    if (o.uccEan) {
        out.fontString.push_back(kFnc1C);
        sum += kFnc1Value;
        position = 2;
    }
    for (std::size_t i = 0; i < data.size();) {
        if (SubsetSwitchDue(data.substr(i, 4), subset)) {
            if (subset == AutoSubset::C) {
                out.fontString.push_back(204);
                sum += position * 100;
                subset = AutoSubset::B;
            } else {
                out.fontString.push_back(203);
                sum += position * 99;
                subset = AutoSubset::C;
            }
            ++position;
        }
        const char32_t c = data[i];
        int value;
        if (c == kFnc1C) {
            value = kFnc1Value;
            out.fontString.push_back(kFnc1C);
            ++i;
        } else if (subset == AutoSubset::B) {
            value = int(c) - 32;
            out.fontString.push_back(FontCharC(value, true));
            ++i;
        } else {
            // In subset C the switch test guarantees a digit pair here.
            value = int(c - U'0') * 10 + int(data[i + 1] - U'0');
            out.fontString.push_back(FontCharC(value, true));
            i += 2;
        }
        sum += position * value;
        ++position;
    }
    out.sum = sum;
    return true;
}

} // namespace

bool IsDigitPair(std::u32string_view text) {
    return text.size() == 2 && isDigit(text[0]) && isDigit(text[1]);
}

bool SubsetSwitchDue(std::u32string_view window, AutoSubset current) {
    if (current == AutoSubset::B)
        return window.size() == 4 && IsDigitPair(window.substr(0, 2)) &&
               IsDigitPair(window.substr(2, 2));
    if (window.empty() || window[0] == kFnc1C)
        return false;
    return window.size() == 1 || !IsDigitPair(window.substr(0, 2));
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
        encoded = detail::EncodeGs1(data, options, out);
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
