// The tip of the day: one tip at a time from the settings file, with a
// counter and wrap-around stepping forward and back.
#pragma once

#include "placement.h"

#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class TTip;
}

namespace tavimo {

class TForm1;

class TTip : public PlacedDialog {
    Q_OBJECT

public:
    explicit TTip(TForm1* mainWindow);
    ~TTip() override;

    Ui::TTip& controls() { return *ui; }

    // Shows the tip that "Position" names, or wraps to tip 0 when it is
    // missing, and moves "Position" on by one. A failed write throws
    // IniWriteError.
    void ShowNextTip();
    // Moves "Position" back so that the tip before the one on display comes
    // next, then shows it.
    void ShowPreviousTip();

    // The file that holds the tips; built anew for every step.
    std::function<QString()> settingsPath;

    static const QString kFileMissing;
    static const QString kFileBad;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TForm1* mainWindow;
    std::unique_ptr<Ui::TTip> ui;
};

} // namespace tavimo
