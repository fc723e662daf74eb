// The Labels, Export and Labels from Data commands of the main window.
#include "tform1.h"

#include <QDialog>

namespace tavimo {

void TForm1::PrintLabelsClick() {
    focusData();
    if (!barCodeMade) {
        ShowBarCodeError(QStringLiteral("Error: Click the \"Make\" button before printing labels"));
        return;
    }
    if (windows.labels)
        windows.labels->exec();
}

void TForm1::BuildGraphicClick() {
    focusData();
    if (!barCodeMade) {
        ShowBarCodeError(
            QStringLiteral("Error: Click the \"Make\" button before trying to export a graphic"));
        return;
    }
    if (windows.convert)
        windows.convert->exec();
}

void TForm1::LabelsFromDataClick() {
    // Labels from a file or a sequence need no bar code made here; the
    // dialog takes the window's options and data when it opens.
    focusData();
    if (windows.labelsFromData)
        windows.labelsFromData->exec();
    focusData();
}

} // namespace tavimo
