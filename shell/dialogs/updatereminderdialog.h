// The update reminder, shown at start once the stored install month lies 13
// months back: visit the update page, not now, or stop showing it.
#pragma once

#include "placement.h"

#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class UpdateReminderDialog;
}

namespace tavimo {

class UpdateReminderDialog : public PlacedDialog {
    Q_OBJECT

public:
    // A child of mainWindow, which places it; focusData gives the focus back
    // to the main window's data box.
    explicit UpdateReminderDialog(QWidget* mainWindow, std::function<void()> focusData = {});
    ~UpdateReminderDialog() override;

    Ui::UpdateReminderDialog& controls() { return *ui; }

    // Set by "&Stop Showing This Message"; the start-up work reads and clears it.
    bool stopUpdateReminder = false;

    void visitUpdatePage();
    void notNow();
    void stopReminding();

    static const QString kUpdatePage;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<void()> focusData;
    std::unique_ptr<Ui::UpdateReminderDialog> ui;
};

} // namespace tavimo
