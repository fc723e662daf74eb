#include "updatereminderdialog.h"

#include "guarded.h"
#include "platform.h"
#include "runguarded.h"
#include "ui_UpdateReminderDialog.h"
#include "uifont.h"

#include <QShowEvent>

static void initResources() {
    Q_INIT_RESOURCE(dialogs);
}

namespace tavimo {

const QString UpdateReminderDialog::kUpdatePage = QStringLiteral("https://www.quenlar.example/update.php?p=128");

UpdateReminderDialog::UpdateReminderDialog(QWidget* mainWindow, std::function<void()> focusData)
    : PlacedDialog(mainWindow, QPoint(135, 114)), focusData(std::move(focusData)),
      ui(std::make_unique<Ui::UpdateReminderDialog>()) {
    initResources();
    ui->setupUi(this);
    setFixedSize(300, 190);

    setFont(uiFont(10));
    for (QPushButton* b : {ui->stopShowingButton, ui->yesButton, ui->noButton})
        b->setFont(uiFont(11));

    connect(ui->stopShowingButton, &QPushButton::clicked, this,
            guarded(this, &UpdateReminderDialog::stopReminding));
    connect(ui->yesButton, &QPushButton::clicked, this, guarded(this, &UpdateReminderDialog::visitUpdatePage));
    connect(ui->noButton, &QPushButton::clicked, this, guarded(this, &UpdateReminderDialog::notNow));
}

UpdateReminderDialog::~UpdateReminderDialog() = default;

void UpdateReminderDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    ui->yesButton->setFocus(Qt::OtherFocusReason);
}

void UpdateReminderDialog::visitUpdatePage() {
    openForUser(mainWindow(), {QStringLiteral("The update page"), QStringLiteral("a web browser"),
                               kUpdatePage, QStringLiteral("open"), QString()});
    if (focusData)
        focusData();
    close();
}

// The close box and Escape end the dialog the same way.
void UpdateReminderDialog::notNow() {
    close();
}

void UpdateReminderDialog::stopReminding() {
    stopUpdateReminder = true;
    close();
}

} // namespace tavimo
