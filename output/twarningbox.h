// The clipboard warning: why a pasted bar code may show only its characters,
// and a check box that switches the warning off for the rest of the run.
#pragma once

#include <QDialog>
#include <memory>

class QCheckBox;

namespace Ui {
class TWarningBox;
}

namespace tavimo {

class TWarningBox : public QDialog {
    Q_OBJECT

public:
    // Made once at start; the main window (not owned) is where it centres
    // itself every time it is shown.
    explicit TWarningBox(QWidget* mainWindow = nullptr);
    ~TWarningBox() override;

    // The check box "Don't show this warning box again".
    QCheckBox* noWarningBox() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TWarningBox> ui;
    QWidget* mainWindow;
};

} // namespace tavimo
