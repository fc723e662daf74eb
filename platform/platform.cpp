#include "platform.h"

#include "application.h"
#include "placement.h"
#include "qtplatform.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

namespace tavimo {

namespace {
Platform* current = nullptr;
}

Platform& platform() {
    static QtPlatform real;
    return current ? *current : real;
}

void setPlatform(Platform* p) {
    current = p;
    setDesktop(p);
}

QString printerQueue(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
}

void showWarningBox(QWidget* mainWindow, const QString& text) {
    platform().warning(mainWindow, text);
}

void openForUser(QWidget* mainWindow, const Document& document) {
    const QPointer<QWidget> window(mainWindow);
    platform().shellOpen(document.target, document.verb, document.workingFolder,
                         [window, document](OpenFailure failure) {
                             platform().warning(window, openFailureMessage(document, failure));
                         });
}

void QtPlatform::beep() {
    QApplication::beep();
}

namespace {

// A message box with one OK button, its frame 100 pixels right of and below
// the main window's.
void showMessage(QMessageBox::Icon icon, const QString& title, QWidget* mainWindow,
                 const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, mainWindow);
    if (mainWindow) {
        box.show(); // lay it out before moving it
        placeFromMainWindow(&box, mainWindow, QPoint(100, 100));
    }
    box.exec();
}

} // namespace

void QtPlatform::warning(QWidget* mainWindow, const QString& text) {
    showMessage(QMessageBox::Warning, QStringLiteral("Warning"), mainWindow, text);
}

void QtPlatform::information(QWidget* mainWindow, const QString& text) {
    showMessage(QMessageBox::Information, QStringLiteral("Information"), mainWindow, text);
}

bool QtPlatform::question(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No); // the close box answers No
    if (parent) {
        box.show(); // lay it out before moving it
        placeFromMainWindow(&box, parent, QPoint(100, 100));
    }
    return box.exec() == QMessageBox::Yes;
}

bool QtPlatform::choosePrinter(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void QtPlatform::errorBox(const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), QLatin1String(kApplicationTitle), text);
}

} // namespace tavimo
