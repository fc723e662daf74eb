// The Labels and Export commands of the main window.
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

} // namespace tavimo
