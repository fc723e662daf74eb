// The services of the desktop that the windows use: the beep, warning and
// error boxes, opening documents and web addresses, the documents folder and
// today's date. The program runs on QtPlatform; tests install a fake.
#pragma once

#include <QDate>
#include <QFont>
#include <QString>
#include <functional>
#include <stdexcept>
#include <string>

class QWidget;

namespace tavimo {

// An error that ends the running handler and is shown in the application's
// standard error box, after which the program goes on.
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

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

class Platform {
public:
    virtual ~Platform() = default;

    virtual void beep() = 0;
    // A warning box with one OK button, its top-left corner 100 pixels right of
    // and below the main window's top-left corner.
    virtual void warning(QWidget* mainWindow, const QString& text) = 0;
    // The standard error box for an error that escaped a handler.
    virtual void errorBox(const QString& text) = 0;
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

// The platform in use. Until setPlatform is called it is the real one.
Platform& platform();
// Installs p (not owned) as the platform; nullptr returns to the real one.
void setPlatform(Platform* p);

// The folder of the program's data (help, tips, label templates): the
// installed share/tavimo beside the program's bin folder, or the data folder
// of a build tree. Without a final "/".
QString dataFolder();

// The product folder: the documents folder followed by "/Tavimo/". It holds
// the settings file and the label templates.
QString productFolder();

// The face of the windows' captions, at a height in pixels. The classic
// "MS Sans Serif" is not found on Linux desktops; Liberation Sans has Arial's
// metrics, which fit the captions at the windows' fixed places.
QFont uiFont(int pixels, bool bold = false);

// Shows the warning box the way every warning of the program is shown.
void showWarningBox(QWidget* mainWindow, const QString& text);

// A document or web page that the user asked to see.
struct Document {
    QString what;   // what it is, to start a sentence: "The help", "The manual"
    QString viewer; // the kind of program that shows it: "a web browser"
    QString target; // a path or a web address
    QString verb;
    QString workingFolder;
};

// Opens the document through the platform; when that fails, shows a warning
// that says what could not be opened, why, and where the file (or the web
// address) is, so that the user can open it another way.
void openForUser(QWidget* mainWindow, const Document& document);
// The text of that warning.
QString openFailureMessage(const Document& document, OpenFailure failure);

// Runs f; a UserError or other std::exception that escapes it is shown in the
// standard error box. Returns false when f failed.
template <class F> bool runGuarded(F&& f) {
    try {
        f();
        return true;
    } catch (const UserError& e) {
        platform().errorBox(e.text());
    } catch (const std::exception& e) {
        platform().errorBox(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace tavimo
