// The Labels and Export commands of the main window.
#include "tform1.h"

#include "ui_TForm1.h"

namespace tavimo {

void TForm1::PrintLabelsClick() { focusData(); }

void TForm1::BuildGraphicClick() { focusData(); }

} // namespace tavimo
