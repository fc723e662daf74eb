// The settings file: an INI file in the product folder that remembers the
// options, the data, the window position, the export and label choices, a
// start counter and the month of the first run.
#pragma once

#include "inifile.h"
#include "windowsettings.h"

#include <QPoint>
#include <QString>
#include <optional>

namespace tavimo {

// The choices of the export and label dialogs, as the settings file keeps them.
struct DialogChoices {
    int resolution = 600; // 300, 600, 900 or 1200
    int filterIndex =
        2;             // the save dialog's filter: 1 bmp, 2 gif, 3 jpg, 4 png, 5 pdf, 6 svg, 7 eps
    int labelSize = 4; // 1 to 8, or 9 for the custom size
    bool labelExplain = true;
};

// What the settings leave for the start-up work.
struct SettingsState {
    bool productFolderFound = false;
    int monthToday = 0;
    int monthInstalled = 0;
    bool hintsOff = false;
};

// The settings file in the product folder, named after this program's file.
QString settingsFilePath();
IniFile OpenSettingsFile();

// (year mod 100) × 100 + month of today's local date.
int YearMonthToday();

// Reads the main window's settings and the dialog choices from the file,
// counts the start and sets the month numbers. On a first run writes the
// defaults instead, with the window's frame at frame, and returns nothing to
// restore. A failed write throws IniWriteError and stops there.
std::optional<WindowSettings> LoadSettings(QPoint frame, DialogChoices& choices,
                                           SettingsState& state);
void WriteDefaultSettings(QPoint frame, IniFile& ini);
void SaveSettings(const WindowSettings& window, const DialogChoices& choices);

} // namespace tavimo
