#include "tform4.h"

#include "guarded.h"
#include "platform.h"
#include "runguarded.h"
#include "ui_TForm4.h"
#include "uifont.h"

#include <QShowEvent>

static void initResources() {
    Q_INIT_RESOURCE(dialogs);
}

namespace tavimo {

const QString TForm4::kUpdatePage = QStringLiteral("https://www.quenlar.example/update.php?p=128");

TForm4::TForm4(QWidget* mainWindow, std::function<void()> focusData)
    : PlacedDialog(mainWindow, QPoint(135, 114)), focusData(std::move(focusData)),
      ui(std::make_unique<Ui::TForm4>()) {
    initResources();
    ui->setupUi(this);
    setFixedSize(300, 190);

    setFont(uiFont(10));
    for (QPushButton* b : {ui->StopUpdateCheck, ui->CheckUpdate, ui->NoUpdate})
        b->setFont(uiFont(11));

    connect(ui->StopUpdateCheck, &QPushButton::clicked, this,
            guarded(this, &TForm4::StopUpdateCheckClick));
    connect(ui->CheckUpdate, &QPushButton::clicked, this, guarded(this, &TForm4::CheckUpdateClick));
    connect(ui->NoUpdate, &QPushButton::clicked, this, guarded(this, &TForm4::NoUpdateClick));
}

TForm4::~TForm4() = default;

void TForm4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    ui->CheckUpdate->setFocus(Qt::OtherFocusReason);
}

void TForm4::CheckUpdateClick() {
    openForUser(mainWindow(), {QStringLiteral("The update page"), QStringLiteral("a web browser"),
                               kUpdatePage, QStringLiteral("open"), QString()});
    if (focusData)
        focusData();
    close();
}

// The close box and Escape end the dialog the same way.
void TForm4::NoUpdateClick() {
    close();
}

void TForm4::StopUpdateCheckClick() {
    stopUpdateReminder = true;
    close();
}

} // namespace tavimo
