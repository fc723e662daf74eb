#include "twarningbox.h"

#include "ui_TWarningBox.h"

#include <QCheckBox>
#include <QLabel>

namespace tavimo {

TWarningBox::TWarningBox(QWidget* mainWindow)
    : PlacedDialog(mainWindow, std::nullopt), ui(std::make_unique<Ui::TWarningBox>()) {
    ui->setupUi(this);
    QFont heading = ui->Label1->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.5);
    ui->Label1->setFont(heading);
    // The layout fixes the size: the border cannot be dragged.
    adjustSize();
}

TWarningBox::~TWarningBox() = default;

QCheckBox* TWarningBox::noWarningBox() const {
    return ui->NoWarningBox;
}

} // namespace tavimo
