// The Copy and Sample commands of the main window.
#include "tform1.h"

#include "ui_TForm1.h"

namespace tavimo {

void TForm1::CopyClipBoardClickClick() { focusData(); }

void TForm1::PrintBarCodeClickClick() { focusData(); }

} // namespace tavimo
