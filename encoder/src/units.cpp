#include <tavimo/units.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include <locale.h>

namespace tavimo {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal number at the start of text as std::from_chars reads one (a
// minus sign, digits with a point among them, an exponent), converted by the C
// library in the "C" locale, whatever the program's. std::from_chars for a
// double would take the maths library into every program that parses a length,
// for one rounding-mode call it makes, and tavimo-encode would load and relocate
// it in every run. Sets read to the characters read.
std::optional<double> leadingNumber(std::string_view text, std::size_t& read) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    std::size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i)
            ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t exponent = i + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (exponent < text.size() && isDigit(text[exponent])) {
            while (exponent < text.size() && isDigit(text[exponent]))
                ++exponent;
            i = exponent;
        }
    }
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (c == locale_t(nullptr))
        return std::nullopt;
    const std::string number(text.substr(0, i));
    errno = 0;
    const double value = ::strtod_l(number.c_str(), nullptr, c);
    if (errno == ERANGE) // too large, or too small to be told from 0
        return std::nullopt;
    read = i;
    return value;
}

struct Unit {
    std::string_view name;
    double points;
};

constexpr Unit kUnits[] = {
    {"mm", kPointsPerMm},       {"cm", 10 * kPointsPerMm}, {"in", kPointsPerInch},
    {"pt", 1},                  {"mil", kPointsPerMil},    {"pc", 12},
};

} // namespace

std::optional<double> ParseLength(std::string_view text, BareNumber bare) {
    text = trimmed(text);
    std::size_t read = 0;
    const std::optional<double> number = leadingNumber(text, read);
    if (!number || !std::isfinite(*number) || *number < 0)
        return std::nullopt;
    const double value = *number;
    std::string unit(trimmed(text.substr(read)));
    for (char& c : unit)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (unit.empty())
        return bare == BareNumber::Points ? value : value * kPointsPerMm;
    for (const Unit& u : kUnits) {
        // Picas are gLabels' alone.
        if (u.name == "pc" && bare != BareNumber::Points)
            continue;
        if (unit == u.name)
            return value * u.points;
    }
    return std::nullopt;
}

WidthCheck CheckWidth(std::string_view text, int& points) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    if (text.empty() || r.ec != std::errc() || r.ptr != end)
        return WidthCheck::NotANumber;
    points = value;
    return value < kMinWidth || value > kMaxWidth ? WidthCheck::OutOfRange : WidthCheck::Ok;
}

} // namespace tavimo
