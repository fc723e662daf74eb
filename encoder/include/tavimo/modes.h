// The one table of the encoding modes: what each is called wherever a user
// names it (tavimo-encode --mode, the C interface, the Python module, the
// spreadsheet functions), how the settings file stores it, which faces and
// lines it prints with and whether the main window offers it. Every list of
// modes is derived from this table.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tavimo/encoder.h"

namespace tavimo {

struct ModeInfo {
    Mode mode;
    // The name users type: "A", "B", "C", "SCC14", "SSCC18", "AUTO",
    // "SHORTEST", "GS1". Looked up without case. A string literal, so
    // name.data() is NUL-terminated.
    std::string_view name;
    // What the mode makes, in a few words, for help texts ("subset A").
    std::string_view description;
    // The letter of the settings file's "Subset" key ("A" to "F"); empty for
    // a mode the window does not offer (nothing to store).
    std::string_view settingsValue;
    // The window's mode buttons: whether it offers the mode.
    bool inWindow;
    // The family of faces the font string is written for.
    Family family;
    // Whether "Human readable" picks the "hr" faces, which print the data
    // under the bars (subsets A, B and C).
    bool humanReadableFaces;
    // Whether the mode has a human-readable line of its own (the SCC-14,
    // SSCC-18 and GS1-128 line under the bars).
    bool humanReadableLine;
    // The mode as lists and captions show it to users: "Subset A", "SCC-14",
    // "AutoSense", "GS1-128".
    std::string_view caption;
    // Whether the mode encodes digits alone (subset C, SCC-14, SSCC-18).
    bool digitsOnly = false;
};

// Every mode, in the order of the enum (and of the window's buttons for
// those it offers).
std::span<const ModeInfo> Modes();

// The row of a mode; every Mode has one.
const ModeInfo& InfoOf(Mode mode);

// The row whose name is name, compared without case; nullptr for none.
const ModeInfo* FindMode(std::string_view name);

// The row whose settings value is value (exact); nullptr for none.
const ModeInfo* FindModeBySettingsValue(std::string_view value);

// "A, B, C, ... or GS1": the names of the table, for messages and help.
std::string ModeNameList();

} // namespace tavimo
