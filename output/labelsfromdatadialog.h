// The "Labels from Data" dialog: the user chooses a label sheet, the data (a
// CSV file, a number sequence or the main window's bar code), the bar code
// field or template and a few text lines, sees the pages as they will print
// with the records that fail, and saves them as a PDF file or prints them.
//
// Nothing waits on the data in the window's thread: the preview lays out the
// page it shows alone, in a thread of its own, and another thread counts the
// pages and lists the failing records as it finds them; Save and Print write
// page by page in a third.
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
#include <vector>

class QPrinter;
class QThread;
class QModelIndex;

namespace Ui {
class LabelsFromDataDialog;
}

namespace tavimo {

namespace labels {
struct Product;
class Catalogue;
} // namespace labels

class FailureListModel;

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
    // The count of the current run so far; final once counting() is false.
    const RunCount& runCount() const { return counted; }
    bool counting() const { return countRunning; }
    // True while the preview's page is being drawn.
    bool drawingPage() const { return pageRunning; }
    // The label marked on the preview (a failed record's place), or -1.
    int markedLabel() const { return mark.page == page ? mark.label : -1; }
    // The preview's resolution in dots per inch.
    double previewDpi() const;

    // True while a PDF is being written or a print job runs.
    bool running() const { return worker != nullptr; }

    // Asks for a file; an empty text cancels. By default a file dialog;
    // tests put their own choice here.
    std::function<QString()> chooseCsvFile;
    std::function<QString()> choosePdfFile;
    std::function<QString()> chooseSheetsFile;
    std::function<QString()> chooseDesignFile;
    // Called in the thread that reads the label sheets, before it reads
    // them (tests hold the reading there).
    std::function<void()> whileReadingSheets;
    // True while the label sheets (the template database) are being read,
    // in a thread of their own; the list is empty until they are.
    bool readingSheets() const { return sheetsReading; }

    // Commands.
    void browseCsv();
    // Adds the sheets of a gLabels template file of the user's to the list.
    void browseSheetsFile();
    // Chooses the gLabels project drawn in the place of the fixed layout.
    void browseDesign();
    void savePdf();
    void printSheets();
    void cancelRun();
    void openHelp();
    void closeDialog();

    // Closes the dialog; while a run goes on, cancels it instead.
    void reject() override;

    // Checks the choices now, shows the current page and starts counting.
    void refreshPreview();
    void showPage(int page);

    // The help page of this dialog.
    static QString helpPage();

signals:
    // A PDF or a print run has ended: finished, cancelled, or failed with
    // its message shown.
    void runEnded();
    // The count of the current run is complete.
    void countEnded();
    // The preview shows its page (or why there is none).
    void pageShown();
    // The label sheets have been read and listed.
    void sheetsReady();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Mark {
        int page = -1;
        int label = -1;
    };

    void fitToScreen();
    // Starts reading the label sheets unless they are read or being read.
    void loadCatalogue();
    void sheetsRead(quint64 generation, std::unique_ptr<labels::Catalogue> read,
                    const QString& problem);
    // The sheets read are dropped (the user's sheets file changed).
    void forgetSheets();
    void fillProducts();
    void productChanged();
    void layoutChanged();
    // The sheet of the current run (a design's own), else the chosen one.
    const labels::Product* sheet() const;
    void dataKindChanged();
    void csvFormatChanged();
    void loadCsvHead();
    void fillFieldLists();
    void dropUnknownFields();
    void followWindowChanged();
    void applyWindowOptions();
    void schedulePreview();
    void stopPreviewJobs();
    void startCount();
    void countReport(quint64 generation, const RunCount& count,
                     std::vector<LabelFailure> failures, bool finished, const QString& error);
    void requestPage();
    void pageReady(quint64 generation, QImage image, const QString& error);
    void showPageNumber();
    void drawPreview();
    void failureClicked(const QModelIndex& index);
    void setRunning(bool on);
    // Runs work in a thread of its own; cancel set stops it. The dialog
    // waits for every such thread when it goes.
    void startThread(const std::shared_ptr<std::atomic<bool>>& cancel, std::function<void()> work);
    // Runs work (a PDF or a print job) in a thread of its own, showing its
    // progress and offering Cancel; the window stays live. done names what
    // was made ("saved", "printed") in the summary.
    void startRun(std::function<bool(const RunProgress&, const std::atomic<bool>&, RunCount*)> work,
                  const QString& done);

    SnapshotSource source;
    std::unique_ptr<Ui::LabelsFromDataDialog> ui;
    FailureListModel* failures = nullptr;
    std::unique_ptr<labels::Catalogue> catalogue;
    QString catalogueProblem; // why the template database is missing from the list
    bool sheetsReading = false;
    quint64 sheetsGeneration = 0;
    QString selectedProduct;  // the product's name while the list is filtered
    BarCodeSnapshot window;   // the main window when the dialog opened
    std::shared_ptr<const LabelRun> current;
    QString message;
    int page = 0;
    Mark mark;
    QImage shownPage; // the preview's page as drawn, before the mark
    QTimer previewTimer;
    QTimer resizeTimer; // the whole page drawn again for the preview's new size
    RunCount counted;
    bool countRunning = false;
    bool pageRunning = false;
    quint64 countGeneration = 0;
    quint64 pageGeneration = 0;
    std::shared_ptr<std::atomic<bool>> countCancel;
    std::shared_ptr<std::atomic<bool>> pageCancel;
    struct Thread {
        QThread* thread;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    std::vector<Thread> threads;
    std::shared_ptr<QPrinter> printer; // kept for the run of the program, with its settings
    QThread* worker = nullptr;
    std::shared_ptr<std::atomic<bool>> runCancel;
    QString saveFolder; // where the last PDF went
    QString sheetsFile; // the user's own sheets, listed first
    QString designNoteText; // what the design decides, before any warning
    bool applying = false;
};

} // namespace tavimo
