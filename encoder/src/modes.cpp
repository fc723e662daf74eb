#include "tavimo/modes.h"

#include <array>

namespace tavimo {

namespace {

constexpr std::array<ModeInfo, 8> kModes{{
    {Mode::SubsetA, "A", "subset A", "A", true, Family::AB, true, false, "Subset A", false},
    {Mode::SubsetB, "B", "subset B", "B", true, Family::AB, true, false, "Subset B", false},
    {Mode::SubsetC, "C", "subset C", "C", true, Family::C, true, false, "Subset C", true},
    {Mode::SCC14, "SCC14", "shipping container code SCC-14", "D", true, Family::C, false, true,
     "SCC-14", true},
    {Mode::SSCC18, "SSCC18", "serial shipping container code SSCC-18", "E", true, Family::C, false,
     true, "SSCC-18", true},
    {Mode::AutoSense, "AUTO", "AutoSense: subsets B and C as the data needs", "F", true, Family::C,
     false, false, "AutoSense"},
    {Mode::Shortest, "SHORTEST", "the shortest bar code over subsets A, B and C", "", false,
     Family::C, false, false, "Shortest"},
    {Mode::GS1, "GS1", "GS1-128 from an element string", "", false, Family::C, false, true, "GS1-128"},
}};

// The table is in enum order, so InfoOf indexes it.
constexpr bool inEnumOrder() {
    for (std::size_t i = 0; i < kModes.size(); ++i)
        if (static_cast<std::size_t>(kModes[i].mode) != i)
            return false;
    return true;
}
static_assert(inEnumOrder());
static_assert(static_cast<std::size_t>(Mode::GS1) + 1 == kModes.size());

constexpr char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

} // namespace

std::span<const ModeInfo> Modes() {
    return kModes;
}

const ModeInfo& InfoOf(Mode mode) {
    const auto i = static_cast<std::size_t>(mode);
    return i < kModes.size() ? kModes[i] : kModes[1];
}

const ModeInfo* FindMode(std::string_view name) {
    for (const ModeInfo& info : kModes)
        if (sameName(info.name, name))
            return &info;
    return nullptr;
}

std::string ModeNameList() {
    std::string names;
    const std::size_t count = std::size(kModes);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            names += i + 1 == count ? " or " : ", ";
        names += kModes[i].name;
    }
    return names;
}

const ModeInfo* FindModeBySettingsValue(std::string_view value) {
    if (value.empty())
        return nullptr;
    for (const ModeInfo& info : kModes)
        if (info.settingsValue == value)
            return &info;
    return nullptr;
}

} // namespace tavimo
