// The Copy and Sample commands of the main window.
#include "clipboard.h"
#include "samplepage.h"
#include "tform1.h"
#include "twarningbox.h"
#include "ui_TForm1.h"

#include <QCheckBox>

namespace tavimo {

void TForm1::CopyClipBoardClickClick() {
    focusData();
    if (!barCodeMade) {
        ShowBarCodeError(QStringLiteral("Error: Click the \"Make\" button before copying to clip "
                                        "board"));
        return;
    }
    refuseUnusableWidth(ui->PointSize->currentText());
    if (!windows.warningBox)
        windows.warningBox = new TWarningBox(this);
    if (!windows.warningBox->noWarningBox()->isChecked())
        windows.warningBox->exec();
    CopyPreviewToClipboard(copySnapshot());
    focusData();
}

void TForm1::PrintBarCodeClickClick() {
    focusData();
    if (!barCodeMade) {
        ShowBarCodeError(QStringLiteral("Error: Click the \"Make\" button before printing a "
                                        "sample page"));
        return;
    }
    SamplePrintDialog& dialog = SamplePrintDialog::of(*this);
    if (!dialog.exec())
        return;
    printSamplePage(dialog.printer(), sampleInput(snapshot()));
    focusData();
}

} // namespace tavimo
