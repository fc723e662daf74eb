// The services of the desktop that the windows use: the desktop's own
// (folders, date, opening documents; desktop.h) and those that need widgets:
// the beep and the warning and error boxes. The program runs on QtPlatform;
// tests install a fake (tests/support/fakeplatform.h).
#pragma once

#include "desktop.h"
#include "printqueue.h"

#include <QString>

class QPrinter;
class QWidget;

namespace tavimo {

class Platform : public Desktop {
public:
    virtual void beep() = 0;
    // A warning box with one OK button, its top-left corner 100 pixels right of
    // and below the main window's top-left corner.
    virtual void warning(QWidget* mainWindow, const QString& text) = 0;
    // An information box with one OK button, placed as the warning box.
    virtual void information(QWidget* mainWindow, const QString& text) = 0;
    // The standard error box for an error that escaped a handler.
    virtual void errorBox(const QString& text) = 0;
    // The system's print dialog for printer, over parent: the user chooses a
    // printer (any that CUPS knows, or a file) and its settings, which are
    // set on printer. False when the user cancelled.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
    // The system's print queue that printer prints to, as the print dialog
    // chose it (printerQueue below); empty when it prints to a file.
    virtual QString printQueue(const QPrinter& printer) = 0;
    // Sends a PDF file to a print queue (sendToPrintQueue in printqueue.h).
    // Empty when the queue took the job, else why not, for the user. May be
    // called from any thread.
    virtual QString printPdf(const PrintJob& job) = 0;
    // A question box "Confirm" with Yes and No buttons, placed as the warning
    // box from parent (No is the default button, and the close box's
    // answer); true when the user answered Yes.
    virtual bool question(QWidget* parent, const QString& text) = 0;
};

// The platform in use. Until setPlatform is called it is the real one.
Platform& platform();
// Installs p (not owned) as the platform and as the desktop; nullptr returns
// to the real ones.
void setPlatform(Platform* p);

// The queue of a printer that prints to one of the system's printers (its
// QPrinter::printerName()); empty for a printer that writes a file.
QString printerQueue(const QPrinter& printer);

// Shows the warning box the way every warning of the program is shown.
void showWarningBox(QWidget* mainWindow, const QString& text);

// Opens the document through the platform; when that fails, shows a warning
// with openFailureMessage's text.
void openForUser(QWidget* mainWindow, const Document& document);

} // namespace tavimo
