// The "Labels from Data" dialog: the user chooses a label sheet, the data (a
// CSV file, a number sequence or the main window's bar code), the bar code
// field or template and a few text lines, sees the pages as they will print
// with the records that fail, and saves them as a PDF file or prints them.
#pragma once

#include "labelrun.h"
#include "labelsfromdatachoices.h"
#include "placement.h"
#include "snapshot.h"

#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class QPrinter;
class QThread;

namespace Ui {
class LabelsFromDataDialog;
}

namespace tavimo {

namespace labels {
struct Product;
class Catalogue;
} // namespace labels

class LabelsFromDataDialog : public PlacedDialog {
    Q_OBJECT

public:
    // A child of mainWindow, which places it; the main window's options and
    // bar code come from source, taken when the dialog opens.
    LabelsFromDataDialog(QWidget* mainWindow, SnapshotSource source);
    ~LabelsFromDataDialog() override;

    Ui::LabelsFromDataDialog& controls() { return *ui; }

    // What the settings file keeps.
    LabelsFromDataChoices choices() const;
    void applyChoices(const LabelsFromDataChoices& choices);

    // The chosen label product, or null when none is.
    const labels::Product* product() const;

    // The current run, or null when the choices make none (then
    // previewMessage() says why).
    const LabelRun* run() const { return current.get(); }
    QString previewMessage() const { return message; }
    int currentPage() const { return page; }
    // The preview's resolution in dots per inch.
    double previewDpi() const;

    // True while a PDF is being written or a print job runs.
    bool running() const { return worker != nullptr; }

    // Asks for a file; an empty text cancels. By default a file dialog;
    // tests put their own choice here.
    std::function<QString()> chooseCsvFile;
    std::function<QString()> choosePdfFile;

    // Commands.
    void browseCsv();
    void savePdf();
    void printSheets();
    void cancelRun();
    void openHelp();
    void closeDialog();

    // Closes the dialog; while a run goes on, cancels it instead.
    void reject() override;

    // Makes the run from the choices now and shows its first page.
    void refreshPreview();
    void showPage(int page);

    // The help page of this dialog.
    static QString helpPage();

signals:
    // A PDF or a print run has ended: finished, cancelled, or failed with
    // its message shown.
    void runEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void loadCatalogue();
    void fillProducts();
    void productChanged();
    void dataKindChanged();
    void loadCsvHead();
    void fillFieldLists();
    void followWindowChanged();
    void applyWindowOptions();
    void schedulePreview();
    void drawPreview();
    void failureClicked();
    void setRunning(bool on);
    // Runs work (a PDF or a print job) in a thread of its own, showing its
    // progress and offering Cancel; the window stays live.
    void startRun(std::function<bool(const RunProgress&, const std::atomic<bool>&)> work,
                  std::shared_ptr<void> keepAlive);

    SnapshotSource source;
    std::unique_ptr<Ui::LabelsFromDataDialog> ui;
    std::unique_ptr<labels::Catalogue> catalogue;
    QString catalogueProblem; // why the template database is missing from the list
    QString selectedProduct;  // the product's name while the list is filtered
    BarCodeSnapshot window;   // the main window when the dialog opened
    std::shared_ptr<LabelRun> current;
    QString message;
    int page = 0;
    QTimer previewTimer;
    std::shared_ptr<QPrinter> printer; // kept for the run of the program, with its settings
    QThread* worker = nullptr;
    std::atomic<bool> cancel{false};
    bool applying = false;
};

} // namespace tavimo
