// The tip of the day: one tip at a time from the settings file, with a
// counter and wrap-around stepping forward and back.
#pragma once

#include "placement.h"

#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class TipDialog;
}

namespace tavimo {

class IniDocument;

class TipDialog : public PlacedDialog {
    Q_OBJECT

public:
    // A child of mainWindow, which places it and its warnings.
    explicit TipDialog(QWidget* mainWindow);
    ~TipDialog() override;

    Ui::TipDialog& controls() { return *ui; }

    // Shows the tip that "Position" names, or wraps to tip 0 when it is
    // missing, and moves "Position" on by one. A failed write throws
    // IniWriteError.
    void showNextTip();
    // Moves "Position" back so that the tip before the one on display comes
    // next, then shows it.
    void showPreviousTip();

    // The file that holds the tips; built anew for every step.
    std::function<QString()> settingsPath;
    // The program's settings document, when it has one: the tips are read
    // from it and the position kept in it, to be saved with it at close.
    // Without one, each step reads the file and saves the position at once.
    IniDocument* settings = nullptr;

    // The warnings about the settings file: no tip sections in it (with the
    // offer to put them back), or no tip 0.
    static QString fileMissingText(const QString& settingsFile);
    static QString fileBadText(const QString& settingsFile);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Whether the file has its tip sections, after offering to put them back.
    bool tipsThere(IniDocument& ini);
    // A step on the shared document, or on the file read for the step and
    // saved after it.
    void onDocument(const std::function<void(IniDocument&)>& step);

    std::unique_ptr<Ui::TipDialog> ui;
};

} // namespace tavimo
