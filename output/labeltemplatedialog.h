// The "Label Printing" dialog: the user picks a label sheet, and the dialog
// copies the bar code to the clipboard and opens the sheet's template in the
// word processor, where the bar code is pasted into the labels.
#pragma once

#include "placement.h"
#include "snapshot.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QRadioButton;

namespace Ui {
class LabelTemplateDialog;
}

namespace tavimo {

class LabelTemplateDialog : public PlacedDialog {
    Q_OBJECT

public:
    // A child of mainWindow, which places it; the bar code it copies comes
    // from source, taken when Print is clicked.
    LabelTemplateDialog(QWidget* mainWindow, SnapshotSource source);
    ~LabelTemplateDialog() override;

    Ui::LabelTemplateDialog& controls() { return *ui; }

    // The selected label size: 1 to 8 for the listed sheets (the label
    // module's table of the dialog's sheets, in its order), 9 for the custom size.
    int labelSize() const;
    // Selects the listed sheet 1 to 8, or the custom size for any other value.
    void setLabelSize(int size);
    // The "Explain how to paste" option.
    bool explain() const;
    void setExplain(bool on);

    // The template document of a label size (1 to 8, from the table of
    // sheets; any other value is the custom template).
    static QString templateFileName(int size);

    // Copies the bar code, explains how to paste it if asked, opens the
    // template and closes the dialog.
    void printLabels();
    // Gives the focus back to the main window's data box and closes.
    void returnToWindow();

    // Offers to put back a listed template that is missing; `missing` says
    // which. True when it was put back. Set by the application (the set-up
    // step of tavimo-setup); without it the user is told to run tavimo-setup.
    std::function<bool(const QString& missing)> offerRestore;

private:
    // Adds a row to each column for every listed sheet.
    void addSheetRows();

    QWidget* mainWindow;
    SnapshotSource source;
    std::unique_ptr<Ui::LabelTemplateDialog> ui;
    std::vector<QRadioButton*> sheetButtons; // the listed sheets' buttons, in order
};

} // namespace tavimo
