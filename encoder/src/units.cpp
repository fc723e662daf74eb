#include <tavimo/units.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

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
    double value = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    if (r.ec != std::errc() || !std::isfinite(value) || value < 0)
        return std::nullopt;
    std::string unit(trimmed(std::string_view(r.ptr, std::size_t(end - r.ptr))));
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
