// The settings file: an INI file in the product folder that remembers the
// options, the data, the window position, the export and label choices, a
// start counter and the month of the first run.
//
// The window's program reads it once, into one IniDocument that the program
// holds and the tip of the day shares, and writes it twice in a run: once at
// start and once at close, each an atomic replacement of the whole file.
// The start's write carries the start counter and the month of the first run
// (on a first start also every default), so that the counter and the update
// reminder's clock survive a crash and a read-only file is reported when the
// window opens, as the Windows program did; the close's write carries the
// window's settings, the dialog choices, the Labels from Data choices, the
// tips' position and their start-up switch. tavimo-setup is a process of
// its own and writes the file directly; the program reads the file anew
// after it ran.
#pragma once

#include "inifile.h"
#include "labelsfromdatachoices.h"
#include "exportfilters.h"
#include "windowsettings.h"

#include <QPoint>
#include <QString>
#include <optional>

namespace tavimo {

// The choices of the export and label dialogs, as the settings file keeps them.
struct DialogChoices {
    int resolution = kExportDefaultDpi;         // 300, 600, 900 or 1200
    int filterIndex = kExportInitialFilterIndex; // the save dialog's filter (exportfilters.h)
    int labelSize = 4;                           // 1 to 8, or 9 for the custom size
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
// The settings file, read now.
IniDocument OpenSettingsDocument();

// (year mod 100) × 100 + month of today's local date.
int YearMonthToday();

// Reads the main window's settings and the dialog choices from the document,
// counts the start and sets the month numbers. On a first run sets the
// defaults instead, with the window's frame at frame, and returns nothing to
// restore. Then saves the document: the start's one write. A failed write
// throws IniWriteError.
std::optional<WindowSettings> LoadSettings(IniDocument& ini, QPoint frame, DialogChoices& choices,
                                           SettingsState& state);
void WriteDefaultSettings(QPoint frame, IniDocument& ini);
// Sets the window's settings and the dialog choices in the document; its
// save() stores them.
void SaveSettings(IniDocument& ini, const WindowSettings& window, const DialogChoices& choices);

// The "Labels from Data" dialog's choices, in a section of their own
// ("LabelsFromData"). Reading never fails: a missing section, key or file
// gives the defaults, a value out of range the key's default. Saving into a
// document sets them there for its save(); saving into a file writes them at
// once in one atomic write (IniWriteError on failure).
LabelsFromDataChoices LoadLabelsFromData(const IniDocument& ini);
LabelsFromDataChoices LoadLabelsFromData(const IniFile& ini);
void SaveLabelsFromData(IniDocument& ini, const LabelsFromDataChoices& choices);
void SaveLabelsFromData(IniFile& ini, const LabelsFromDataChoices& choices);

} // namespace tavimo
