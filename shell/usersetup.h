// The per-user part of the installation: the product folder with the tips of
// the day and the label templates. tavimo-setup runs it, and the program runs
// it itself at a start that finds no product folder, since a package cannot
// prepare each user's documents folder.
#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>

namespace tavimo {

struct UserSetup {
    // What was done, one line each (tavimo-setup prints them).
    QStringList done;
    // Why the set-up stopped, or empty when it finished: the system's reason
    // ("Permission denied") when the folder could not be made, otherwise a
    // phrase naming what failed ("the tips file … is missing").
    QString problem;
    // Whether the product folder exists afterwards.
    bool folderReady = false;
};

// Creates productFolder when it is missing; gives settingsFile the sections
// "TipoftheDay" and "Tips" of the tips file in dataFolder when it lacks them
// (a missing settings file becomes a copy of the tips file); copies the label
// templates of dataFolder/labels that the product folder does not hold yet.
// Never overwrites the user's settings or templates. Stops at the first
// failure.
UserSetup setUpProductFolder(const QString& dataFolder, const QString& productFolder,
                             const QString& settingsFile);

// The first of the paths that exists, cleaned; empty when none does.
QString firstExisting(const QStringList& candidates);

// The bar code faces installed for the user's other programs, by the face
// installer that comes with the data (install-fonts), as tavimo-setup does.
struct FaceSetup {
    // Whether the data holds faces and the installer; without them nothing
    // was tried (a build run from its folder, say).
    bool attempted = false;
    // How many faces were copied now: 0 when fontconfig found them all.
    int installed = 0;
    // Where they were copied.
    QString folder;
    // Why the installer failed, or empty.
    QString problem;
};

// Runs the face installer of dataFolder on the faces that come with it. It
// copies the faces that fontconfig does not find into the user's font folder
// and refreshes the font cache. With forwardOutput its lines go to this
// program's own output (tavimo-setup); otherwise they are read and counted.
FaceSetup installFaces(const QString& dataFolder, bool forwardOutput = false);

// The name of the settings file in the product folder, after the program's
// file: "tavimo" gives "tavimotips.ini". The extension, from the last dot of
// the name on, is replaced; a name without one gets "tips.ini" appended.
QString settingsFileName(const QString& programFile);
// The settings file's name in the product folder, and that of the tips file
// that comes with the data: settingsFileName of settingsfile::kProgramFileName.
QString productSettingsFileName();

// A file name as the file system takes it (the INI layer's paths).
std::filesystem::path toPath(const QString& path);

} // namespace tavimo
