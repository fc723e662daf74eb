// The Labels, Export and Labels from Data commands of the main window.
#include "mainwindow.h"

#include <QDialog>

namespace tavimo {

void MainWindow::openLabelDialog() {
    focusData();
    if (!made) {
        showBarCodeError(QStringLiteral("Error: Click the \"Make\" button before printing labels"));
        return;
    }
    if (windows.labelDialog)
        windows.labelDialog->exec();
}

void MainWindow::openExportDialog() {
    focusData();
    if (!made) {
        showBarCodeError(
            QStringLiteral("Error: Click the \"Make\" button before trying to export a graphic"));
        return;
    }
    if (windows.exportDialog)
        windows.exportDialog->exec();
}

void MainWindow::openLabelsFromData() {
    // Labels from a file or a sequence need no bar code made here; the
    // dialog takes the window's options and data when it opens.
    focusData();
    if (windows.labelsFromData)
        windows.labelsFromData->exec();
    focusData();
}

} // namespace tavimo
