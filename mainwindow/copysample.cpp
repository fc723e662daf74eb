// The Copy and Sample commands of the main window.
#include "clipboard.h"
#include "samplepage.h"
#include "tform1.h"
#include "twarningbox.h"

#include "ui_TForm1.h"

#include <QCheckBox>

namespace tavimo {

namespace {

QString qs(std::u32string_view s) {
    return QString::fromUcs4(s.data(), qsizetype(s.size()));
}

QString qs(char32_t c) {
    return c ? QString::fromUcs4(&c, 1) : QString();
}

} // namespace

void TForm1::CopyClipBoardClickClick() {
    focusData();
    if (!barCodeMade) {
        ShowBarCodeError(QStringLiteral("Error: Click the \"Make\" button before copying to clip "
                                        "board"));
        return;
    }
    if (!windows.warningBox)
        windows.warningBox = new TWarningBox(this);
    const auto* noWarning =
        windows.warningBox->findChild<QCheckBox*>(QStringLiteral("NoWarningBox"));
    if (!noWarning || !noWarning->isChecked())
        windows.warningBox->exec();
    CopyPreviewToClipboard(*this);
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
    SampleInput in;
    in.data = ui->BarTextInput->text();
    in.fontString = ui->BarTextOut->text();
    in.barCode = qs(LastBarCode.fontString);
    in.subsetA = ui->SubsetA->isChecked();
    in.subsetB = ui->SubsetB->isChecked();
    in.subsetC = ui->SubsetC->isChecked();
    in.scc14 = ui->SCC14->isChecked();
    in.sscc18 = ui->SSCC18->isChecked();
    in.uccEan = ui->UCCEAN->isChecked();
    in.humanReadable = ui->HumanReadable->isChecked();
    in.fontE = ui->FontE->isChecked();
    in.fontF = ui->FontF->isChecked();
    in.faceName = BarCodeFontName();
    in.checksumText = qs(LastBarCode.checksumText);
    in.checksumChar = qs(LastBarCode.checksumChar);
    in.mod10Digit = qs(LastBarCode.mod10Digit);
    in.humanReadableText = qs(LastBarCode.humanReadableText);
    printSamplePage(dialog.printer(), in);
    focusData();
}

} // namespace tavimo
