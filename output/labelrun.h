// One run of labels from data, as the "Labels from Data" dialog makes it: the
// dialog's choices turned into the label module's job, and the job's pages
// drawn for the preview, saved as PDF or printed. Every page is drawn by the
// label module, the same code as tavimo-labels, so the preview, the PDF and
// the print show the same labels.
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
    int label = 0; // on that page, from 0
};

// Pages done so far and in all; called from the thread that runs the output.
using RunProgress = std::function<void(int done, int total)>;

// The first rows of a CSV file and its field names, for the dialog's table.
struct CsvHead {
    QStringList fields;
    std::vector<QStringList> rows;
};
// Throws UserError when the file cannot be read.
CsvHead readCsvHead(const QString& path, int rows);

// The field names the data offers: the CSV header, "n" for numbers, "data"
// for the main window's bar code.
QStringList dataFields(const LabelsFromDataChoices& choices, const CsvHead& csv);

// The mode and options a run uses: the dialog's own, or the main window's
// when the dialog follows it.
LabelsFromDataChoices effectiveChoices(const LabelsFromDataChoices& choices,
                                       const BarCodeSnapshot& window);

class LabelRun {
public:
    // Reads the data and lays the labels out on pages. Throws UserError when
    // the choices cannot make labels (no file, an unknown field, nothing to
    // print); records that fail to encode are listed in failures() instead.
    LabelRun(const labels::Product& product, const LabelsFromDataChoices& choices,
             const BarCodeSnapshot& window);
    ~LabelRun();

    int pageCount() const;
    int labelCount() const;
    const std::vector<LabelFailure>& failures() const;

    // The page (from 0) drawn at dpi, white paper, as the PDF shows it.
    QImage renderPage(int page, double dpi) const;

    // Saves every page as a PDF file, the same file tavimo-labels writes for
    // the same choices. False when cancel was set; throws UserError when the
    // file cannot be written. May run in any thread.
    bool writePdf(const QString& path, const RunProgress& progress,
                  const std::atomic<bool>& cancel) const;
    // Prints every page on printer, each drawn by the label module at the
    // printer's resolution, so every module of the bars is a whole number of
    // dots. False when cancel was set (the job is aborted); throws UserError
    // when the printer fails. May run in any thread.
    bool print(QPrinter& printer, const RunProgress& progress,
               const std::atomic<bool>& cancel) const;

    // tavimo-labels' arguments for the same labels, PDF to output.
    QStringList batchArguments(const QString& output) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tavimo
