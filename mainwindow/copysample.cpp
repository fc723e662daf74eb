// The Copy and Sample commands of the main window.
#include "clipboard.h"
#include "samplepage.h"
#include "mainwindow.h"
#include "clipboardwarningdialog.h"
#include "ui_MainWindow.h"

#include <QCheckBox>

namespace tavimo {

void MainWindow::copyToClipboard() {
    focusData();
    if (!made) {
        showBarCodeError(QStringLiteral("Error: Click the \"Make\" button before copying to clip "
                                        "board"));
        return;
    }
    // The width is checked before the warning is shown and before the clipboard is touched.
    refuseUnusableWidth(width());
    // Made at the first copy and kept, so its check box still counts for later copies; the window
    // owns it as its parent.
    if (!windows.clipboardWarning)
        windows.clipboardWarning = new ClipboardWarningDialog(this);
    // The dialog's result is not asked for: however it is closed, the copy goes ahead.
    if (!windows.clipboardWarning->dontShowAgainBox()->isChecked())
        windows.clipboardWarning->exec();
    CopyPreviewToClipboard(copySnapshot());
    focusData();
}

void MainWindow::printSample() {
    focusData();
    if (!made) {
        showBarCodeError(QStringLiteral("Error: Click the \"Make\" button before printing a "
                                        "sample page"));
        return;
    }
    SamplePrintDialog& dialog = SamplePrintDialog::of(*this);
    if (!dialog.exec())
        return;
    // Uses snapshot(), which leaves the preview's selection alone, unlike copySnapshot().
    printSamplePage(dialog.printer(), sampleInput(snapshot()));
    focusData();
}

} // namespace tavimo
