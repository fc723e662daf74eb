// The clipboard warning: why a pasted bar code may show only its characters,
// and a check box that switches the warning off for the rest of the run.
#pragma once

#include "placement.h"

#include <memory>

class QCheckBox;

namespace Ui {
class ClipboardWarningDialog;
}

namespace tavimo {

class ClipboardWarningDialog : public PlacedDialog {
    Q_OBJECT

public:
    // Made once at start as a child of the main window, over whose centre it
    // stands every time it is shown.
    explicit ClipboardWarningDialog(QWidget* mainWindow = nullptr);
    ~ClipboardWarningDialog() override;

    // The check box "Don't show this warning box again".
    QCheckBox* dontShowAgainBox() const;

private:
    std::unique_ptr<Ui::ClipboardWarningDialog> ui;
};

} // namespace tavimo
