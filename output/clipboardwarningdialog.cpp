/*
 * Sets up the warning's controls from its form, enlarges the heading and hands out the check box,
 * whose state this class neither reads nor stores.
 */
#include "clipboardwarningdialog.h"

#include "ui_ClipboardWarningDialog.h"

#include <QCheckBox>
#include <QLabel>

namespace tavimo {

ClipboardWarningDialog::ClipboardWarningDialog(QWidget* mainWindow)
    : PlacedDialog(mainWindow, std::nullopt), ui(std::make_unique<Ui::ClipboardWarningDialog>()) {
    ui->setupUi(this);
    QFont heading = ui->noteCaption->font();
    heading.setBold(true);
    // A 10-point caption becomes 15 points; the size is adjusted afterwards so that it allows for
    // the larger text.
    heading.setPointSizeF(heading.pointSizeF() * 1.5);
    ui->noteCaption->setFont(heading);
    // The layout fixes the size: the border cannot be dragged.
    adjustSize();
}

ClipboardWarningDialog::~ClipboardWarningDialog() = default;

QCheckBox* ClipboardWarningDialog::dontShowAgainBox() const {
    return ui->dontShowAgainBox;
}

} // namespace tavimo
