/*
 * Checks the mode table and the three ways into it: InfoOf by enum value, FindMode by name and
 * FindModeBySettingsValue by stored letter. The lookups hand out the table's own entries, so
 * results are compared by address, and nullptr means no match. The first test checks rules that
 * hold across the whole table, and the later ones compare single columns with values written out
 * by hand.
 */
#include "tavimo/modes.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

TEST(ModeTable, EveryModeOnceInEnumOrderWithUniqueNames) {
    std::set<std::string_view> names, settings;
    std::size_t i = 0;
    for (const ModeInfo& info : Modes()) {
        EXPECT_EQ(static_cast<std::size_t>(info.mode), i++);
        EXPECT_EQ(&InfoOf(info.mode), &info);
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        // Reads the byte just past the view, so each name must be a view of a null-terminated
        // string; data() can then serve as a C string.
        EXPECT_EQ(info.name.data()[info.name.size()], '\0') << info.name;
        // The window stores what it offers, and only that.
        EXPECT_EQ(info.inWindow, !info.settingsValue.empty()) << info.name;
        // SHORTEST and GS1 both have an empty settings value, so only the others must be unique.
        if (!info.settingsValue.empty()) {
            EXPECT_TRUE(settings.insert(info.settingsValue).second) << info.name;
        }
        EXPECT_FALSE(info.humanReadableFaces && info.humanReadableLine) << info.name;
    }
    // Holds only while GS1 is the last enumerator: a mode added after it has to move this bound.
    EXPECT_EQ(i, std::size_t(Mode::GS1) + 1);
}

struct Lookup {
    const char* name;
    const ModeInfo* expected;
};

TEST(ModeTable, FindModeIgnoresCase) {
    const Lookup cases[] = {
        {"A", &InfoOf(Mode::SubsetA)},
        {"b", &InfoOf(Mode::SubsetB)},
        {"C", &InfoOf(Mode::SubsetC)},
        {"scc14", &InfoOf(Mode::SCC14)},
        {"SsCc18", &InfoOf(Mode::SSCC18)},
        {"auto", &InfoOf(Mode::AutoSense)},
        {"Shortest", &InfoOf(Mode::Shortest)},
        {"gs1", &InfoOf(Mode::GS1)},
        {"", nullptr},
        {"D", nullptr},
        {"SCC-14", nullptr},
        {"AUTO ", nullptr},
        {"GS1-128", nullptr},
    };
    for (const Lookup& c : cases)
        EXPECT_EQ(FindMode(c.name), c.expected) << c.name;
    // The explicit length of 2 makes the null part of the name; a comparison that stopped at the
    // null would wrongly find B.
    EXPECT_EQ(FindMode(std::string_view("B\0", 2)), nullptr);
}

struct Row {
    Mode mode;
    const char* name;
    const char* settingsValue;
    Family family;
    bool inWindow, humanReadableFaces, humanReadableLine;
    // Rows that leave this out get false; only C, SCC14 and SSCC18 set it.
    bool digitsOnly = false;
};

// What each mode means, spelled out once more by hand.
const Row kExpected[] = {
    {Mode::SubsetA, "A", "A", Family::AB, true, true, false},
    {Mode::SubsetB, "B", "B", Family::AB, true, true, false},
    {Mode::SubsetC, "C", "C", Family::C, true, true, false, true},
    {Mode::SCC14, "SCC14", "D", Family::C, true, false, true, true},
    {Mode::SSCC18, "SSCC18", "E", Family::C, true, false, true, true},
    {Mode::AutoSense, "AUTO", "F", Family::C, true, false, false},
    {Mode::Shortest, "SHORTEST", "", Family::C, false, false, false},
    {Mode::GS1, "GS1", "", Family::C, false, false, true},
};

TEST(ModeTable, Rows) {
    for (const Row& r : kExpected) {
        const ModeInfo& info = InfoOf(r.mode);
        EXPECT_EQ(info.name, r.name);
        EXPECT_EQ(info.settingsValue, r.settingsValue) << r.name;
        EXPECT_EQ(info.family, r.family) << r.name;
        EXPECT_EQ(info.inWindow, r.inWindow) << r.name;
        EXPECT_EQ(info.humanReadableFaces, r.humanReadableFaces) << r.name;
        EXPECT_EQ(info.humanReadableLine, r.humanReadableLine) << r.name;
        EXPECT_EQ(info.digitsOnly, r.digitsOnly) << r.name;
        // An empty value belongs to two modes, so looking it up finds neither, as checked after
        // the loop.
        if (*r.settingsValue) {
            EXPECT_EQ(FindModeBySettingsValue(r.settingsValue), &info);
        }
    }
    EXPECT_EQ(FindModeBySettingsValue(""), nullptr);
    EXPECT_EQ(FindModeBySettingsValue("G"), nullptr);
    // Settings values are matched by exact case, unlike names in FindMode.
    EXPECT_EQ(FindModeBySettingsValue("a"), nullptr);
}

// The captions lists show users, as the windows have always shown them.
TEST(ModeTable, Captions) {
    // A caption is not always a name FindMode accepts: "SCC-14" is shown for SCC14, and "GS1-128"
    // for GS1.
    const std::pair<Mode, std::string_view> expected[] = {
        {Mode::SubsetA, "Subset A"}, {Mode::SubsetB, "Subset B"},   {Mode::SubsetC, "Subset C"},
        {Mode::SCC14, "SCC-14"},     {Mode::SSCC18, "SSCC-18"},     {Mode::AutoSense, "AutoSense"},
        {Mode::Shortest, "Shortest"}, {Mode::GS1, "GS1-128"},
    };
    for (const auto& [mode, caption] : expected)
        EXPECT_EQ(InfoOf(mode).caption, caption);
}

} // namespace
