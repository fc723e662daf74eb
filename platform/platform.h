// The services of the desktop that the windows use: the beep, warning and
// error boxes, opening documents and web addresses, the documents folder and
// today's date. The program runs on QtPlatform; tests install a fake.
#pragma once

#include <QDate>
#include <QFont>
#include <QString>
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
    // "open" or empty for the default one; the result is not examined.
    virtual void shellOpen(const QString& target, const QString& verb,
                           const QString& workingFolder) = 0;
    // The user's documents folder, without a final "/".
    virtual QString documentsFolder() = 0;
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
