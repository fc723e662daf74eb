// The export dialog "Convert to bmp, gif, jpg, or png": the user picks a
// resolution and saves the bar code of the last Make as a picture file.
#pragma once

#include "placement.h"
#include "snapshot.h"

#include "exportfilters.h"
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QFileDialog;

namespace Ui {
class ExportDialog;
}

namespace tavimo {

struct ExportInput;

class ExportDialog : public PlacedDialog {
    Q_OBJECT

public:
    // A child of mainWindow, which places it; the bar code and options the
    // export reads come from source, taken each time Save As is clicked.
    ExportDialog(QWidget* mainWindow, SnapshotSource source);
    ~ExportDialog() override;

    Ui::ExportDialog& controls() { return *ui; }

    // The selected resolution: 300, 600, 900 or 1200 dpi.
    int resolution() const;
    // Selects 1200, 900 or 600 dpi for those values and 300 dpi for any other.
    void setResolution(int dpi);
    // The save dialog's filter: 1 bmp, 2 gif, 3 jpg, 4 png, 5 pdf, 6 svg, 7 eps.
    int filterIndex() const { return filter; }
    // Takes 1 to 7 as they are and any other value as 4 (png).
    void setFilterIndex(int index);
    // The file name last chosen in this run, empty before the first save.
    QString lastFileName() const { return lastChosen; }

    // Asks for the file to write: gets the filter index to offer, sets the
    // one chosen and returns the chosen name, or an empty text on cancel.
    // It asks no overwrite question (saveAs does).
    // By default the save dialog saveDialog; tests put their own choice here.
    std::function<QString(int& filterIndex)> chooseFile;

    // The picture's inputs from a snapshot of the main window taken now: its
    // made bar code and its look (Human readable, height, Width). Throws
    // UserError when no bar code is made or the Width is no whole number.
    ExportInput exportInput() const;

    // Renders the bar code, asks for the file and writes it: the chosen name
    // as typed when its extension names a format written here (that format
    // then wins over the selected filter), otherwise with the extension of
    // the chosen format. A file of that name is replaced
    // only when the user says so; otherwise the file is asked for again. The
    // dialog stays open.
    void saveAs();

private:
    // Renders (a picture format only) and writes the file on a thread of its
    // own while this one waits, painting; an error of the work is thrown here.
    void writeOffThread(const ExportInput& input, const std::string& path, ImageFormat format);
    QString runSaveDialog(int& filterIndex, const QString& offered);
    QFileDialog& saveDialogForUse();

    SnapshotSource source;
    std::unique_ptr<Ui::ExportDialog> ui;
    QFileDialog* saveDialog = nullptr;
    // Set by runSaveDialog when the chosen name's extension is one the save
    // dialog appended, not one the user typed.
    bool suffixFromDialog = false;
    int filter;
    QString lastChosen;
};

// The file a picture chosen as `chosen` in format filterIndex is written to
// when its name has no extension of a format written here: its extension
// replaced by the format's, or the format's appended.
QString savedFileName(const QString& chosen, int filterIndex);

} // namespace tavimo
