// The program's windows and its life cycle: the start-up work when the main
// window first becomes active, and the saving of the settings when it closes.
#pragma once

#include "settings.h"
#include "tconvert2.h"
#include "tform1.h"
#include "tform2.h"
#include "tform3.h"
#include "tform4.h"
#include "labelsfromdatadialog.h"
#include "ttip.h"
#include "twarningbox.h"

#include <QObject>

namespace tavimo {

// Restores the main window's settings and the dialog choices from the
// settings file (see LoadSettings), or writes the defaults on a first run.
void LoadWindowSettings(TForm1& form, DialogChoices& choices, SettingsState& state);
// Saves the main window's settings and the dialog choices.
void SaveWindowSettings(const TForm1& form, const DialogChoices& choices);

class Program {
public:
    // Creates the windows, the main window first.
    Program();

    // The start-up work: version text, product folder, settings, the tip of
    // the day or the update reminder, the information panel and the focus.
    void HelpCheck();
    // Saves the settings when the product folder was found at start.
    void FormClose();

    TForm1 form1;
    TWarningBox warningBox;
    TTip tip;
    TForm2 about;
    TForm3 labels;
    TConvert2 convert;
    TForm4 reminder;
    LabelsFromDataDialog labelsFromData;

    SettingsState state;

private:
    // The part of the start-up work that the product folder and the
    // settings file decide; a failed write ends it.
    void startFromProductFolder();
    // The set-up of a start that finds no product folder.
    void firstStartSetUp(const QString& folder);
    DialogChoices currentChoices() const;
    void applyChoices(const DialogChoices& choices);
    void switchOffHints();
};

} // namespace tavimo
