// One run of labels from data, as the "Labels from Data" dialog makes it: the
// dialog's choices turned into the label module's job. Nothing of the run is
// kept: every use streams the records through the label module again, one
// page at a time, as tavimo-labels does, so memory stays the same however
// much data there is. The preview lays out the page it shows alone, the
// count runs the records through once, and Save and Print write each page as
// it is made. Every page is drawn by the label module, the same code as
// tavimo-labels, so the preview, the PDF and the print show the same labels.
#pragma once

#include "labelsfromdatachoices.h"
#include "snapshot.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QPrinter;

namespace tavimo {

namespace labels {
struct Product;
class Catalogue;
} // namespace labels

// A record that makes no label, and where its label would have stood.
struct LabelFailure {
    qint64 record = 0; // the record's line in the data (the row of the CSV file)
    QString message;
    int page = 0;  // from 0
    int label = 0; // its first position on that page, from 0
    qint64 index = 0; // the record's place among the run's records, from 0
};

// What a run has gone through so far.
struct RunCount {
    qint64 records = 0;  // records read
    qint64 failures = 0; // records that made no label (their places left blank)
    qint64 labels = 0;   // labels with a bar code (copies counted)
    int pages = 0;
    // A design's first warning (a bar code drawn with a module below
    // 0.25 mm); empty: none.
    QString warning;
};

// Pages done so far and in all (0 when not known yet); called from the
// thread that runs the output.
using RunProgress = std::function<void(int done, int total)>;

// The pages of a print or a save: a range of them (from 1, 0 for all) and
// how many copies, collated (1 2 3, 1 2 3) or not (1 1, 2 2, 3 3).
struct PageSelection {
    int from = 0;
    int to = 0;
    int copies = 1;
    bool collate = true;
};

// The first rows of a CSV file and its field names, for the dialog's table.
struct CsvHead {
    QStringList fields;
    std::vector<QStringList> rows;
};
// Throws UserError when the file cannot be read, is empty or is not text.
CsvHead readCsvHead(const QString& path, int rows, const LabelsFromDataChoices& choices);

// The field names the data offers: the CSV header, "n" for numbers, "data"
// for the main window's bar code.
QStringList dataFields(const LabelsFromDataChoices& choices, const CsvHead& csv);

// The fields a text line or bar code template names ("{sku}-{lot}": sku and
// lot); empty for a constant text.
QStringList templateFields(const QString& text);

// The mode and options a run uses: the dialog's own, or the main window's
// when the dialog follows it.
LabelsFromDataChoices effectiveChoices(const LabelsFromDataChoices& choices,
                                       const BarCodeSnapshot& window);

class LabelRun {
public:
    // Checks that the choices make labels: the data opens, the templates name
    // its fields. Reads no more than the data's header. Throws UserError that
    // names the box at fault otherwise.
    // With a design (choices.useDesign) the gLabels project is read here and
    // decides the sheet (product is not used) and the labels; a project the
    // renderer cannot draw is refused naming the object, as tavimo-labels
    // --design refuses it. catalogue: where a project that names its template
    // without embedding it finds it (null: the template database, with
    // choices.sheetsFile).
    LabelRun(const labels::Product& product, const LabelsFromDataChoices& choices,
             const BarCodeSnapshot& window, const labels::Catalogue* catalogue = nullptr);
    ~LabelRun();

    const LabelsFromDataChoices& choices() const;
    // Labels on one sheet.
    int labelsPerSheet() const;
    // The sheet the labels go on: the chosen one, or the design's.
    const labels::Product& product() const;

    // Runs every record through, calling report now and then (and at the
    // end) with the count so far and the failures found since the last call.
    // False when cancel was set. May run in any thread.
    bool count(const std::function<void(const RunCount&, std::vector<LabelFailure>&&)>& report,
               const std::atomic<bool>& cancel) const;

    // The page (from 0) drawn at dpi, white paper, as the PDF shows it. Only
    // that page is laid out: the records before it are read, not encoded. A
    // null image when the data has no such page or cancel was set.
    QImage renderPage(int page, double dpi, const std::atomic<bool>& cancel) const;

    // Saves the pages as a PDF file, the same file tavimo-labels writes for
    // the same choices (all pages, one copy). The file appears whole or not
    // at all: cancelled or failed, an existing file stays as it was. Returns
    // false when cancelled; throws UserError when the file cannot be written.
    // count, when given, gets what was saved. May run in any thread.
    bool writePdf(const QString& path, const PageSelection& pages, const RunProgress& progress,
                  const std::atomic<bool>& cancel, RunCount* count = nullptr) const;
    // Prints the pages the printer's dialog chose (range, copies, collation).
    // To a PDF file: the vector pages of writePdf, the file whole or not at
    // all. To a printer (one of the system's print queues): the same vector
    // pages, laid out for the printer's resolution unless the choices set
    // one, written once into a temporary PDF that the platform sends to the
    // queue with the copies to make (platform().printPdf), and removed
    // after. False when cancel was set (nothing is sent); throws UserError
    // when the file cannot be written or the queue does not take the job.
    // May run in any thread.
    bool print(QPrinter& printer, const RunProgress& progress, const std::atomic<bool>& cancel,
               RunCount* count = nullptr) const;

    // tavimo-labels' arguments for the same labels, PDF to output.
    QStringList batchArguments(const QString& output) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tavimo
