// The program's windows and its life cycle: the start-up work when the main
// window first becomes active, and the saving of the settings when it closes.
#pragma once

#include "settings.h"
#include "exportdialog.h"
#include "mainwindow.h"
#include "aboutdialog.h"
#include "labeltemplatedialog.h"
#include "updatereminderdialog.h"
#include "labelsfromdatadialog.h"
#include "tipdialog.h"
#include "clipboardwarningdialog.h"

#include <QObject>
#include <QThread>

#include <memory>
#include <optional>

namespace tavimo {

// Restores the main window's settings and the dialog choices from the
// settings document (see LoadSettings), or sets the defaults on a first run,
// and saves the document: the start's one write.
void LoadWindowSettings(IniDocument& settings, MainWindow& form, DialogChoices& choices,
                        SettingsState& state);
// Sets the main window's settings and the dialog choices in the document.
void SaveWindowSettings(IniDocument& settings, const MainWindow& form,
                        const DialogChoices& choices);
// The same on the settings file read for the call, and saved.
void LoadWindowSettings(MainWindow& form, DialogChoices& choices, SettingsState& state);
void SaveWindowSettings(const MainWindow& form, const DialogChoices& choices);

class Program {
public:
    // Creates the windows, the main window first.
    Program();
    // Waits for a face installation that is still running.
    ~Program();

    // The start-up work: version text, product folder, settings, the tip of
    // the day or the update reminder, the information panel and the focus.
    void runStartUpWork();
    // Saves the settings when the product folder was found at start.
    void saveAtClose();

    MainWindow window;
    ClipboardWarningDialog clipboardWarning;
    TipDialog tip;
    AboutDialog about;
    LabelTemplateDialog labelDialog;
    ExportDialog exportDialog;
    UpdateReminderDialog reminder;
    LabelsFromDataDialog labelsFromData;

    SettingsState state;
    // The settings file, read at start when the product folder is there,
    // shared with the tip of the day and saved at close (see settings.h).
    std::optional<IniDocument> settings;

private:
    // The part of the start-up work that the product folder and the
    // settings file decide; a failed write ends it.
    void startFromProductFolder();
    // The set-up of a start that finds no product folder.
    void firstStartSetUp(const QString& folder);
    DialogChoices currentChoices() const;
    void applyChoices(const DialogChoices& choices);
    void switchOffHints();

    // The first start's face installation, which runs off the window's
    // thread (the installer refreshes the font cache, seconds on a fresh
    // machine); its outcome is told when it ends.
    std::unique_ptr<QThread> faceInstaller;
};

} // namespace tavimo
