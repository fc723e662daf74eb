#include "platform.h"

#include "application.h"
#include "placement.h"
#include "qtplatform.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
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

void QtPlatform::warning(QWidget* mainWindow, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok,
                    mainWindow);
    if (mainWindow) {
        box.show(); // lay it out before moving it
        placeFromMainWindow(&box, mainWindow, QPoint(100, 100));
    }
    box.exec();
}

bool QtPlatform::choosePrinter(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void QtPlatform::errorBox(const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), QLatin1String(kApplicationTitle), text);
}

} // namespace tavimo
