// The choices of the "Labels from Data" dialog as plain values: the dialog
// collects them for the settings file and applies them when they are restored.
#pragma once

#include "tavimo/encoder.h"

#include <QString>
#include <QStringList>

namespace tavimo {

// Where the labels' records come from.
enum class LabelDataKind {
    Csv,      // one record per row of a CSV file, fields named by its header
    Sequence, // numbers first, first + step, ... (count of them)
    BarCode,  // the bar code of the main window, repeated
};

struct LabelsFromDataChoices {
    QString product; // the label product's id; empty: the dialog's default
    LabelDataKind data = LabelDataKind::Csv;
    QString csvFile; // the CSV file last chosen
    QString sequenceFirst = QStringLiteral("1"); // as typed: "000100" keeps its zeros
    int sequenceStep = 1;
    int sequenceCount = 30;
    int sequenceDigits = 0;   // zero-padded to so many digits; 0: as they come
    QString barCodeField;     // a field name or a template such as "{sku}-{lot}"
    QStringList textLines;    // up to kTextLines templates; empty lines too
    bool followWindow = true; // mode and options as the main window has them
    Mode mode = Mode::SubsetB;
    bool uccEan = false;
    bool noQuotes = false;
    bool humanReadable = true;
    int copies = 1;        // labels of each record
    int firstPosition = 1; // the first free label of the first sheet, from 1
    // The CSV file's delimiter (',', ';', '\t'; 0: found from the first
    // line) and whether its first row names the fields.
    char csvDelimiter = 0;
    bool csvHeader = true;
    // The records of the CSV file to print, counted from 1 (a header row not
    // counted); 0: from the first, to the last.
    qint64 recordFrom = 0;
    qint64 recordTo = 0;
    bool outlines = false; // the labels' edges drawn, for a test print
    double textSize = 8;   // points of the text lines
    double moduleMm = 0;   // the narrowest bar's width; 0: the largest that fits
    int dpi = 0;           // the printer's dots per inch Save lays out for; 0: any
    QString saveFolder;    // where the last PDF was saved; empty: the documents folder
    QString sheetsFile;    // a gLabels template file of the user's sheets; empty: none
    // A gLabels project drawn in the place of the fixed layout: its sheet,
    // its objects and (without a CSV file) its own merge.
    bool useDesign = false;
    QString designFile; // the project last chosen, kept while the fixed layout is used

    static constexpr int kTextLines = 3;
};

} // namespace tavimo
