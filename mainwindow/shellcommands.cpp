// Help, the controls list, About, the tips and the web address.
#include "mainwindow.h"

#include "platform.h"
#include "ui_MainWindow.h"

#include <QDialog>
#include <QDir>

namespace tavimo {

QString MainWindow::helpFile() {
    return dataFolder() + QStringLiteral("/help/tavimo.htm");
}

QString MainWindow::controlsPage() {
    return dataFolder() + QStringLiteral("/help/tavimohlp/tavimo.htm");
}

void MainWindow::openHelp() {
    openForUser(this, {QStringLiteral("The help"), QStringLiteral("a web browser"), helpFile(),
                       QStringLiteral("open"), QString()});
    focusData();
}

void MainWindow::openControlsList() {
    focusData();
    openForUser(this, {QStringLiteral("The list of the program's controls"),
                       QStringLiteral("a web browser"), controlsPage(), QStringLiteral("open"),
                       QString()});
}

void MainWindow::openProductPage() {
    focusData();
    openForUser(this, {QStringLiteral("The product's web page"), QStringLiteral("a web browser"),
                       kProductPage, QString(), QString()});
}

void MainWindow::showAbout() {
    if (windows.about)
        windows.about->exec();
    focusData();
}

void MainWindow::showTip() {
    if (windows.tip)
        windows.tip->exec();
    focusData();
}

void MainWindow::tipsAtStartToggled() {
    if (tipsAtStartChanged)
        tipsAtStartChanged(ui->tipsAtStartBox->isChecked());
    focusData();
}

} // namespace tavimo
