// The update reminder, shown at start once the stored install month lies 13
// months back: visit the update page, not now, or stop showing it.
#pragma once

#include "placement.h"

#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class TForm4;
}

namespace tavimo {

class TForm4 : public PlacedDialog {
    Q_OBJECT

public:
    // A child of mainWindow, which places it; focusData gives the focus back
    // to the main window's data box.
    explicit TForm4(QWidget* mainWindow, std::function<void()> focusData = {});
    ~TForm4() override;

    Ui::TForm4& controls() { return *ui; }

    // Set by "&Stop Showing This Message"; the start-up work reads and clears it.
    bool stopUpdateReminder = false;

    void CheckUpdateClick();
    void NoUpdateClick();
    void StopUpdateCheckClick();

    static const QString kUpdatePage;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<void()> focusData;
    std::unique_ptr<Ui::TForm4> ui;
};

} // namespace tavimo
