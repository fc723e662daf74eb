// The services of the system that need no windows: the documents and data
// folders, today's date and opening documents and web addresses with their
// programs. The console programs use them alone; the windows reach them
// through the platform (platform.h), which adds the boxes and the beep.
#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace tavimo {

// Why a document or web address could not be opened.
enum class OpenFailure {
    MissingFile, // the document is not there
    NoOpener,    // the desktop's opener (xdg-open) is not installed
    NoProgram,   // no program for the document or web address is set up
    Failed,      // the opener or the program it started reported a failure
};

// Called when opening failed; it may come after shellOpen has returned, once
// the opener has given up.
using OpenFailed = std::function<void(OpenFailure)>;

class Desktop {
public:
    virtual ~Desktop() = default;

    // Opens a document or web address with its associated program. The verb is
    // "open" or empty for the default one. A relative path is taken from
    // workingFolder. When opening fails, `failed` is called with the reason.
    virtual void shellOpen(const QString& target, const QString& verb, const QString& workingFolder,
                           OpenFailed failed = {}) = 0;
    // The user's documents folder, without a final "/".
    virtual QString documentsFolder() = 0;
    // The folder of the program's data; see dataFolder() below.
    virtual QString dataFolder();
    virtual QDate today() = 0;
};

// The desktop in use. Until setDesktop is called it is the real one
// (QtDesktop); installing a platform installs it as the desktop too.
Desktop& desktop();
// Installs d (not owned) as the desktop; nullptr returns to the real one.
void setDesktop(Desktop* d);

// The folder of the program's data (help, tips, label templates): the
// installed share/tavimo beside the program's bin folder, or the data folder
// of a build tree. Without a final "/".
QString dataFolder();

// The product folder: the documents folder followed by "/Tavimo/". It holds
// the settings file and the label templates.
QString productFolder();

// A document or web page that the user asked to see.
struct Document {
    QString what;   // what it is, to start a sentence: "The help", "The manual"
    QString viewer; // the kind of program that shows it: "a web browser"
    QString target; // a path or a web address
    QString verb;
    QString workingFolder;
};

// The text of the warning shown when opening the document failed: what could
// not be opened, why, and where the file (or the web address) is, so that the
// user can open it another way.
QString openFailureMessage(const Document& document, OpenFailure failure);

// The question asked when a part of the product folder that the set-up step
// makes is missing (the tips, a label template): `missing` says what, then
// that tavimo-setup puts it back without overwriting anything, and asks
// whether to do that now.
QString restoreQuestion(const QString& missing);

} // namespace tavimo
