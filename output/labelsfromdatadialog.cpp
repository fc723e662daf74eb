/*
 * Lets the user choose a label sheet, a data source and a layout, previews the pages they make,
 * and saves or prints them. Changed controls restart a timer whose refreshPreview() builds a
 * LabelRun in current, then starts one thread that counts the records and another that draws the
 * wanted page. Threads share that run through a shared pointer and report by queued calls carrying
 * a generation number, so a report older than the latest request is dropped. Saving and printing
 * hand the same run to a worker thread with its own cancel flag, and the controls stay disabled
 * until it ends.
 */
#include "labelsfromdatadialog.h"

#include "guarded.h"
#include "platform.h"
#include "ui_labelsfromdatadialog.h"
#include "uifont.h"
#include "usererror.h"

#include <tavimo/labels/layout.h>

#include <tavimo/labels/sheets.h>
#include <tavimo/modes.h>

#include <QAbstractListModel>
#include <QCloseEvent>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QWindow>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QThread>

#include <algorithm>
#include <deque>
#include <cmath>

namespace tavimo {

namespace {

// Where the dialog stands, from the main window's top-left corner.
constexpr QPoint kOffset(40, 30);

// How many rows of a CSV file the table shows.
constexpr int kCsvRows = 8;

// The Mode list holds every mode of the encoder's table, in its order.
Mode modeAt(int index) {
    // The index is clamped because a combo box without a selection gives -1, which here yields the
    // table's first mode. The other direction uses int(mode) as the list index, so the table's
    // order has to match the values of the Mode enumeration.
    const auto modes = Modes();
    return modes[std::size_t(std::clamp(index, 0, int(modes.size()) - 1))].mode;
}

// The Zoom list: a share of the page's real size on the screen, or 0 for the
// whole page in the preview.
struct ZoomChoice {
    // 0 is a marker, not a size: previewDpi() then derives the resolution from the room in the
    // preview instead of from the screen.
    int percent;
    const char* caption;
};
// The position in this array is the index in the Zoom box, because the constructor adds the
// captions in this order and previewDpi() looks the percentage up by index.
constexpr ZoomChoice kZooms[] = {
    {0, "Whole page"}, {50, "50%"}, {100, "100%"}, {200, "200%"}, {400, "400%"},
};

// The data kinds by their buttons' order in the DataPages stack.
constexpr LabelDataKind kDataKinds[] = {LabelDataKind::Csv, LabelDataKind::Sequence,
                                        LabelDataKind::BarCode};

QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A length in points as the product's paper measures: inches on US papers,
// millimetres elsewhere.
QString length(double points, bool inches) {
    // Four significant digits in inches drop trailing zeros, one decimal in millimetres keeps
    // them: 288 points read "4" in inches, and 72 points read "25.4" in millimetres.
    if (inches)
        return QString::number(points / labels::kPointsPerInch, 'g', 4);
    return QString::number(points / labels::kPointsPerMm, 'f', 1);
}

// rfind() with position 0 matches at the start of the name only, so this is a prefix test: a paper
// called "US-Letter" gives inches, "A4" gives millimetres. A product without a paper name counts
// as inches.
bool usesInches(const labels::Product& p) {
    return p.paper.rfind("US", 0) == 0 || p.paper.empty();
}

// The list's line of a product: its name, its label size and how many labels
// a sheet holds.
QString productLine(const labels::Product& p) {
    const bool in = usesInches(p);
    const QString unit = in ? QStringLiteral(" in") : QStringLiteral(" mm");
    QString line = fromUtf8(p.name()) + QStringLiteral(" \u2014 ") + length(p.labelWidth, in) +
                   QStringLiteral(" x ") + length(p.labelHeight, in) + unit + QStringLiteral(", ") +
                   QString::number(p.labelsPerSheet()) + QStringLiteral(" per sheet");
    if (!p.description.empty())
        line += QStringLiteral(" (") + fromUtf8(p.description) + QLatin1Char(')');
    return line;
}

// The product's sheet in words: paper, label size and layout.
QString productInfo(const labels::Product& p) {
    const bool in = usesInches(p);
    const QString unit = in ? QStringLiteral(" in") : QStringLiteral(" mm");
    QString layout;
    // A sheet may hold more than one grid of labels; their layouts are joined, as in "2 across, 5
    // down and 1 across, 3 down".
    for (const labels::Grid& g : p.grids) {
        if (!layout.isEmpty())
            layout += QStringLiteral(" and ");
        layout += QStringLiteral("%1 across, %2 down").arg(g.nx).arg(g.ny);
    }
    // The unit is %4 and stands in the text twice. The first call fills %1 to %6 from its six
    // strings; the calls after it take the lowest numbers left, %7 and then %8, so their order
    // matters.
    return QStringLiteral("%1 paper, %2 x %3%4. Label %5 x %6%4, %7 on a sheet (%8).")
        .arg(fromUtf8(p.paper.empty() ? std::string("Custom") : p.paper), length(p.pageWidth, in),
             length(p.pageHeight, in), unit, length(p.labelWidth, in), length(p.labelHeight, in))
        .arg(p.labelsPerSheet())
        .arg(layout);
}

} // namespace

// The records that fail, as a list model that makes each row's text when
// the view asks for it. A row is 8 bytes: the record's place among the
// run's records and its message's number, each message's text kept once;
// the record's line follows from its place and the few points where the
// distance between the two changes (a header row, a record range, empty
// lines, fields over several lines), and its page and label from its place
// and the sheet. So 200,000 failures take under 2 MB.
class FailureListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Where a record's label stands: page and position on it, from 0.
    struct Place {
        int page;
        int label;
    };

    // A list has no children, so a valid parent has no rows; Qt's views and model checks rely on
    // that.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(rows.size());
    }
    // Nothing but the packed row is stored, so each answer is computed here: the display text from
    // line() and the message number in the low bits, the page under Qt::UserRole and the label
    // position under the role after it.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(rows.size()))
            return QVariant();
        if (role == Qt::DisplayRole)
            return QStringLiteral("Line %1: %2")
                .arg(line(index.row()))
                .arg(messages[std::size_t(rows[std::size_t(index.row())] & kMessageMask)]);
        if (role == Qt::UserRole)
            return place(index.row()).page;
        if (role == Qt::UserRole + 1)
            return place(index.row()).label;
        return QVariant();
    }

    // The record's line in the data.
    qint64 line(int row) const {
        const qint64 index = recordIndex(row);
        auto shift = std::upper_bound(shifts.begin(), shifts.end(), index,
                                      [](qint64 i, const Shift& s) { return i < s.from; });
        return index + (shift == shifts.begin() ? 0 : std::prev(shift)->lines);
    }
    Place place(int row) const {
        // The position of the record's first copy, counted from the first sheet's first label.
        // With first = 2, two copies and 10 labels on a sheet, record 4 gets slot 2 + 4 * 2 = 10,
        // which is page 1, label 0.
        const qint64 slot = first + recordIndex(row) * copies;
        return {int(slot / perSheet), int(slot % perSheet)};
    }

    // The run whose failures come next: its first position (from 0), the
    // copies of each record and the labels on a sheet.
    void start(qint64 firstPosition, qint64 recordCopies, int labelsPerSheet) {
        // Old rows go before the numbers change, because place() computes from these three fields
        // and would give rows of the earlier run wrong places. The lower limits keep perSheet from
        // being zero, by which place() divides.
        clear();
        first = std::max<qint64>(0, firstPosition);
        copies = std::max<qint64>(1, recordCopies);
        perSheet = std::max(1, labelsPerSheet);
    }

    // Adds the failures in one insertion, so the view is told once per report rather than once per
    // record. The vector is not const because a message seen for the first time is moved out of
    // it; the caller should not read the messages afterwards.
    void append(std::vector<LabelFailure>& found) {
        if (found.empty())
            return;
        // Qt takes the first and last new row, both included: with 3 rows and 2 found, 3 and 4. An
        // empty vector would give a last row before the first, hence the return above.
        beginInsertRows(QModelIndex(), int(rows.size()), int(rows.size() + found.size()) - 1);
        for (LabelFailure& f : found) {
            auto known = messageIndex.constFind(f.message);
            if (known == messageIndex.constEnd()) {
                if (messages.size() > kMessageMask) {
                    // More different messages than a row can number: the
                    // rest share the last one's number and its text.
                    known = messageIndex.insert(f.message, quint32(kMessageMask));
                    messages[kMessageMask] =
                        QStringLiteral("the record fails (one of too many different messages)");
                } else {
                    // The text goes into the hash before it is moved into the list. The number is
                    // the list's size before the push, which is the index the text then gets.
                    known = messageIndex.insert(f.message, quint32(messages.size()));
                    messages.push_back(std::move(f.message));
                }
            }
            // The index has to fit into the 40 bits above the message number; a larger one would
            // lose its high bits in the shift below.
            const qint64 index = std::clamp<qint64>(f.index, 0, kIndexMax);
            const qint64 lines = f.record - index;
            // A new shift is stored just where the distance between line and place differs from
            // that of the failure before. Its start is the failing record that showed the
            // difference, which is enough because line() is asked about failing records only.
            if (shifts.empty() || shifts.back().lines != lines)
                shifts.push_back({index, lines});
            // The record's place goes into the high bits and the message number into the low 24:
            // place 5 with message 3 is 5 * 16,777,216 + 3 = 83,886,083. recordIndex() and data()
            // take the two apart again.
            rows.push_back(quint64(index) << kMessageBits | *known);
        }
        endInsertRows();
    }
    void clear() {
        beginResetModel();
        rows = {};
        shifts = {};
        messages = {};
        // The numbers in this hash are positions in messages, so the two have to be emptied
        // together.
        messageIndex.clear();
        endResetModel();
    }

private:
    // Splits the 64 bits of a row: 24 for the message number, which allows 16,777,216 different
    // messages, and the other 40 for the record's place. The mask and the largest place both
    // follow from this one number.
    static constexpr int kMessageBits = 24;
    static constexpr quint64 kMessageMask = (quint64(1) << kMessageBits) - 1;
    static constexpr qint64 kIndexMax = (qint64(1) << (64 - kMessageBits)) - 1;

    qint64 recordIndex(int row) const { return qint64(rows[std::size_t(row)] >> kMessageBits); }

    // From the record `from` on, a record's line is its place plus `lines`.
    struct Shift {
        qint64 from;
        qint64 lines;
    };
    std::deque<quint64> rows; // grows in blocks, never copied whole
    std::vector<Shift> shifts;
    std::vector<QString> messages;
    QHash<QString, quint32> messageIndex;
    // The sheet geometry of the run, set by start(). The rows store no page or label, so place()
    // gives right answers only while these belong to the run the rows came from.
    qint64 first = 0;
    qint64 copies = 1;
    int perSheet = 1;
};

namespace {

// The Delimiter list: found from the file, or one of the three.
struct DelimiterChoice {
    // 0 stands for no fixed delimiter: the character is then found from the file. choices() passes
    // the value on as it stands in csvDelimiter.
    char delimiter;
    const char* caption;
};
constexpr DelimiterChoice kDelimiters[] = {
    {0, "Found from the file"}, {',', "Comma"}, {';', "Semicolon"}, {'\t', "Tab"}};

// "1 label", "2 labels".
QString howMany(qint64 n, const char* one, const char* many) {
    // %L1 writes the number with the locale's group separators. The singular is used for exactly
    // 1, so zero reads "0 labels".
    return QStringLiteral("%L1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

// The smallest size the dialog may be made: its controls still usable.
constexpr QSize kMinimumSize(620, 440);

} // namespace

// The lists are filled and the defaults set before the signals are connected, so that this work
// does not call the slots. The two calls at the end then bring the enabled states in line with the
// boxes as they stand. The slots go through guarded() since some of them, such as savePdf(), throw
// UserError.
LabelsFromDataDialog::LabelsFromDataDialog(QWidget* mainWindow, SnapshotSource source)
    : PlacedDialog(mainWindow, kOffset), source(std::move(source)),
      ui(std::make_unique<Ui::LabelsFromDataDialog>()) {
    ui->setupUi(this);
    // The note's text from the form is kept because a design's warning is appended to it later;
    // refreshPreview() puts this text back before the next count.
    designNoteText = ui->designNote->text();
    // Resizable, unlike the classic dialogs: the preview gains from room.
    setWindowFlags(windowFlags() & ~Qt::MSWindowsFixedSizeDialogHint);
    setSizeGripEnabled(true);

    setFont(uiFont(11));
    // A group box hands its font down to the widgets in it, so the box is set first and its
    // children are then given their own font again.
    for (QWidget* box : {ui->sheetGroup, ui->dataGroup, ui->contentGroup, ui->optionsGroup}) {
        box->setFont(uiFont(11, true));
        for (QWidget* child : box->findChildren<QWidget*>())
            child->setFont(uiFont(11));
    }
    ui->helpButton->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    ui->saveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui->printButton->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    ui->closeButton->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    for (const ModeInfo& m : Modes())
        ui->modeBox->addItem(QString::fromLatin1(m.caption.data(), qsizetype(m.caption.size())));
    for (const ZoomChoice& z : kZooms)
        ui->zoomBox->addItem(QString::fromLatin1(z.caption));
    for (const DelimiterChoice& d : kDelimiters)
        ui->delimiterBox->addItem(QString::fromLatin1(d.caption));
    // Uses the enumeration's value as the list index, which holds as long as the Mode list follows
    // the enumeration's order.
    ui->modeBox->setCurrentIndex(int(Mode::SubsetB));
    // "No quotes?" changes the font string's quote character, a thing of the
    // bar code faces; labels draw their bars, so it changes nothing here and
    // is not offered. Its stored value stays.
    ui->noQuotesBox->setVisible(false);
    ui->previewArea->setWidget(ui->previewPage);
    ui->previewArea->setBackgroundRole(QPalette::Dark);
    ui->previewPage->setAlignment(Qt::AlignCenter);
    ui->previewPage->setWordWrap(true);
    ui->csvTable->horizontalHeader()->setStretchLastSection(true);
    ui->csvTable->verticalHeader()->setVisible(false);
    ui->csvTable->verticalHeader()->setDefaultSectionSize(ui->csvTable->fontMetrics().height() + 6);
    ui->csvTable->setMinimumHeight(ui->csvTable->fontMetrics().height() * 5);
    // Up to 18 digits stay within a signed 64-bit integer, whose largest value has 19. The
    // validator does not stop the box from being empty while the user types, so an empty first
    // number can still reach choices().
    ui->sequenceFirstEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,18}")), this));
    failures = new FailureListModel(this);
    ui->failureList->setModel(failures);
    ui->progressBar->setVisible(false);
    ui->cancelButton->setVisible(false);
    // The progress row and the summary keep their room when empty, so that
    // the preview does not change size when a run starts or ends.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->progressBar, ui->cancelButton}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    ui->runSummary->setMinimumHeight(ui->runSummary->fontMetrics().height());
    // The page number's room, for the longest it says while counting.
    ui->pageNumberLabel->setMinimumWidth(ui->pageNumberLabel->fontMetrics().horizontalAdvance(
        QStringLiteral("Page 000,000 of 000,000 so far")));
    // The choices scroll up and down on a small screen, never sideways.
    ui->choicesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->choicesArea->setMinimumWidth(ui->choicesPanel->minimumSizeHint().width() +
                                     ui->choicesArea->verticalScrollBar()->sizeHint().width() + 4);
    resize(940, 724);
    setMinimumSize(kMinimumSize);

    // Each start() restarts the 150 ms, so a burst of typing or of spin box steps ends in one
    // refresh after the last change instead of one for each.
    previewTimer.setSingleShot(true);
    previewTimer.setInterval(150);
    connect(&previewTimer, &QTimer::timeout, this,
            guarded(this, &LabelsFromDataDialog::refreshPreview));
    // Resizing asks for the page again at a new resolution but leaves the count alone, since the
    // number of pages does not depend on the window's size.
    resizeTimer.setSingleShot(true);
    resizeTimer.setInterval(100);
    connect(&resizeTimer, &QTimer::timeout, this,
            guarded(this, &LabelsFromDataDialog::requestPage));

    connect(ui->productSearch, &QLineEdit::textChanged, this,
            guarded(this, &LabelsFromDataDialog::fillProducts));
    connect(ui->productList, &QListWidget::currentRowChanged, this,
            guarded(this, &LabelsFromDataDialog::productChanged));
    // Switching the data emits toggled twice, from the button going off and the one going on;
    // testing `on` acts once. dropUnknownFields() has to come second, because the fields it
    // compares with depend on the data page that dataKindChanged() selects.
    for (QRadioButton* b : {ui->csvDataButton, ui->sequenceDataButton, ui->barCodeDataButton})
        connect(b, &QRadioButton::toggled, this, guarded([this](bool on) {
                    if (on && !applying) {
                        dataKindChanged();
                        dropUnknownFields(); // the user's change of data only
                    }
                }));
    // Reacts when the edit is finished and not at each key, so the file is not opened for every
    // half-typed path.
    connect(ui->csvFileEdit, &QLineEdit::editingFinished, this, guarded([this] {
                loadCsvHead();
                schedulePreview();
            }));
    connect(ui->designLayoutButton, &QRadioButton::toggled, this,
            guarded([this](bool) { layoutChanged(); }));
    connect(ui->designFileEdit, &QLineEdit::editingFinished, this,
            guarded(this, &LabelsFromDataDialog::schedulePreview));
    connect(ui->browseDesignButton, &QPushButton::clicked, this,
            guarded(this, &LabelsFromDataDialog::browseDesign));
    connect(ui->sheetsFileButton, &QPushButton::clicked, this,
            guarded(this, &LabelsFromDataDialog::browseSheetsFile));
    connect(ui->browseCsvButton, &QPushButton::clicked, this,
            guarded(this, &LabelsFromDataDialog::browseCsv));
    connect(ui->delimiterBox, &QComboBox::currentIndexChanged, this,
            guarded(this, &LabelsFromDataDialog::csvFormatChanged));
    connect(ui->headerRowBox, &QCheckBox::toggled, this,
            guarded(this, &LabelsFromDataDialog::csvFormatChanged));
    connect(ui->sequenceFirstEdit, &QLineEdit::textChanged, this,
            guarded(this, &LabelsFromDataDialog::schedulePreview));
    for (QSpinBox* box : {ui->sequenceStepBox, ui->sequenceCountBox, ui->sequenceDigitsBox,
                          ui->barCodeCountBox, ui->copiesBox, ui->firstPositionBox,
                          ui->recordFromBox, ui->recordToBox, ui->dpiBox})
        connect(box, &QSpinBox::valueChanged, this,
                guarded(this, &LabelsFromDataDialog::schedulePreview));
    for (QDoubleSpinBox* box : {ui->textSizeBox, ui->moduleBox})
        connect(box, &QDoubleSpinBox::valueChanged, this,
                guarded(this, &LabelsFromDataDialog::schedulePreview));
    for (QComboBox* box : {ui->barCodeFieldBox, ui->textLine1Box, ui->textLine2Box, ui->textLine3Box})
        connect(box, &QComboBox::currentTextChanged, this,
                guarded(this, &LabelsFromDataDialog::schedulePreview));
    connect(ui->followWindowBox, &QCheckBox::toggled, this,
            guarded(this, &LabelsFromDataDialog::followWindowChanged));
    connect(ui->modeBox, &QComboBox::currentIndexChanged, this,
            guarded(this, &LabelsFromDataDialog::schedulePreview));
    for (QCheckBox* box : {ui->humanReadableBox, ui->uccEanBox, ui->noQuotesBox, ui->outlinesBox})
        connect(box, &QCheckBox::toggled, this, guarded(this, &LabelsFromDataDialog::schedulePreview));
    connect(ui->previousPageButton, &QToolButton::clicked, this, guarded([this] { showPage(page - 1); }));
    connect(ui->nextPageButton, &QToolButton::clicked, this, guarded([this] { showPage(page + 1); }));
    connect(ui->zoomBox, &QComboBox::currentIndexChanged, this,
            guarded(this, &LabelsFromDataDialog::requestPage));
    // The two signals cover the mouse and the keyboard. Should one action emit both, the second
    // call finds the same mark and asks for the same page again.
    for (auto signal : {&QListView::clicked, &QListView::activated})
        connect(ui->failureList, signal, this,
                guarded([this](const QModelIndex& index) { failureClicked(index); }));
    connect(ui->saveButton, &QPushButton::clicked, this,
            guarded(this, &LabelsFromDataDialog::savePdf));
    connect(ui->printButton, &QPushButton::clicked, this,
            guarded(this, &LabelsFromDataDialog::printSheets));
    connect(ui->cancelButton, &QPushButton::clicked, this,
            guarded(this, &LabelsFromDataDialog::cancelRun));
    connect(ui->helpButton, &QPushButton::clicked, this,
            guarded(this, &LabelsFromDataDialog::openHelp));
    connect(ui->closeButton, &QPushButton::clicked, this,
            guarded(this, &LabelsFromDataDialog::closeDialog));
    // No signal has fired yet, so these set the first enabled states. Their preview requests do
    // nothing while the dialog is hidden.
    followWindowChanged();
    layoutChanged();
}

// All flags are set before the first wait, so the threads wind down side by side rather than one
// after another. The waiting is needed because the threads' functions hold `this` and post to it.
// A save or print under way is in the same list and is cancelled too.
LabelsFromDataDialog::~LabelsFromDataDialog() {
    for (const Thread& t : threads)
        *t.cancel = true;
    for (const Thread& t : threads)
        t.thread->wait();
}

QString LabelsFromDataDialog::helpPage() {
    return dataFolder() + QStringLiteral("/help/cmd-labelsdata.htm");
}

// ---- Choices ---------------------------------------------------------------

LabelsFromDataChoices LabelsFromDataDialog::choices() const {
    // Reads the controls as they are, without checking them; LabelRun's constructor does the
    // checking. The product comes from selectedProduct and not from the list, because a search can
    // hide the chosen line.
    LabelsFromDataChoices c;
    c.product = selectedProduct;
    c.useDesign = ui->designLayoutButton->isChecked();
    c.designFile = ui->designFileEdit->text();
    c.data = kDataKinds[std::clamp(ui->dataPages->currentIndex(), 0, 2)];
    c.csvFile = ui->csvFileEdit->text();
    c.csvDelimiter =
        kDelimiters[std::clamp(ui->delimiterBox->currentIndex(), 0, int(std::size(kDelimiters)) - 1)]
            .delimiter;
    c.csvHeader = ui->headerRowBox->isChecked();
    c.recordFrom = ui->recordFromBox->value();
    c.recordTo = ui->recordToBox->value();
    c.sequenceFirst = ui->sequenceFirstEdit->text();
    c.sequenceStep = ui->sequenceStepBox->value();
    // The sequence and the bar code page have a count box each but share one field, so the box of
    // the page in use is read.
    c.sequenceCount =
        c.data == LabelDataKind::BarCode ? ui->barCodeCountBox->value() : ui->sequenceCountBox->value();
    c.sequenceDigits = ui->sequenceDigitsBox->value();
    c.barCodeField = ui->barCodeFieldBox->currentText();
    for (QComboBox* line : {ui->textLine1Box, ui->textLine2Box, ui->textLine3Box})
        c.textLines << line->currentText();
    // Only empty lines at the end go: "A", "", "" becomes one line, while "", "B", "" keeps its
    // empty first line so that "B" stays the second.
    while (!c.textLines.isEmpty() && c.textLines.last().isEmpty())
        c.textLines.removeLast();
    c.followWindow = ui->followWindowBox->isChecked();
    c.mode = modeAt(ui->modeBox->currentIndex());
    c.humanReadable = ui->humanReadableBox->isChecked();
    c.uccEan = ui->uccEanBox->isChecked();
    c.noQuotes = ui->noQuotesBox->isChecked();
    c.copies = ui->copiesBox->value();
    c.firstPosition = ui->firstPositionBox->value();
    c.outlines = ui->outlinesBox->isChecked();
    c.textSize = ui->textSizeBox->value();
    c.moduleMm = ui->moduleBox->value();
    c.dpi = ui->dpiBox->value();
    c.saveFolder = saveFolder;
    c.sheetsFile = sheetsFile;
    return c;
}

// Sets the controls with `applying` on, so that the slots they trigger neither schedule previews
// nor reload the CSV file for half-applied choices. The calls after the flag is cleared then do
// once what those slots left out. A new field in the choices needs a line here and one in
// choices().
void LabelsFromDataDialog::applyChoices(const LabelsFromDataChoices& c) {
    applying = true;
    selectedProduct = c.product;
    ui->csvFileEdit->setText(c.csvFile);
    for (int i = 0; i < int(std::size(kDelimiters)); ++i)
        if (kDelimiters[i].delimiter == c.csvDelimiter)
            ui->delimiterBox->setCurrentIndex(i);
    ui->headerRowBox->setChecked(c.csvHeader);
    // The choices hold 64-bit record numbers and the boxes int, so a larger number is cut to the
    // box's maximum before the conversion.
    ui->recordFromBox->setValue(int(std::min<qint64>(c.recordFrom, ui->recordFromBox->maximum())));
    ui->recordToBox->setValue(int(std::min<qint64>(c.recordTo, ui->recordToBox->maximum())));
    ui->sequenceFirstEdit->setText(c.sequenceFirst);
    ui->sequenceStepBox->setValue(c.sequenceStep);
    ui->sequenceCountBox->setValue(c.sequenceCount);
    ui->barCodeCountBox->setValue(c.sequenceCount);
    ui->sequenceDigitsBox->setValue(c.sequenceDigits);
    ui->barCodeFieldBox->setCurrentText(c.barCodeField);
    QComboBox* lines[] = {ui->textLine1Box, ui->textLine2Box, ui->textLine3Box};
    // value() gives an empty string past the end of the list, which restores the empty last lines
    // that choices() cut off.
    for (int i = 0; i < 3; ++i)
        lines[i]->setCurrentText(c.textLines.value(i));
    ui->followWindowBox->setChecked(c.followWindow);
    ui->modeBox->setCurrentIndex(int(c.mode));
    ui->humanReadableBox->setChecked(c.humanReadable);
    ui->uccEanBox->setChecked(c.uccEan);
    ui->noQuotesBox->setChecked(c.noQuotes);
    ui->copiesBox->setValue(c.copies);
    ui->firstPositionBox->setValue(c.firstPosition);
    ui->outlinesBox->setChecked(c.outlines);
    ui->textSizeBox->setValue(c.textSize);
    ui->moduleBox->setValue(c.moduleMm);
    ui->dpiBox->setValue(c.dpi);
    saveFolder = c.saveFolder;
    // The old catalogue is dropped just when the file differs, so that applying the same choices
    // again does not read the templates a second time.
    if (c.sheetsFile != sheetsFile) {
        sheetsFile = c.sheetsFile;
        forgetSheets();
    }
    QRadioButton* kinds[] = {ui->csvDataButton, ui->sequenceDataButton, ui->barCodeDataButton};
    for (int i = 0; i < 3; ++i)
        if (kDataKinds[i] == c.data)
            kinds[i]->setChecked(true);
    ui->designFileEdit->setText(c.designFile);
    (c.useDesign ? ui->designLayoutButton : ui->fixedLayoutButton)->setChecked(true);
    applying = false;
    layoutChanged();
    // A dialog that was never shown does not read the sheets for this; showEvent() loads them when
    // it opens.
    if (catalogue || isVisible()) {
        loadCatalogue();
        fillProducts();
    }
    dataKindChanged();
    followWindowChanged();
}

// The sheet the preview and the print measure by. With a run in place it is the run's own, which
// for a design is not the one chosen in the list.
const labels::Product* LabelsFromDataDialog::sheet() const {
    return current ? &current->product() : product();
}

// Null means no catalogue yet, no choice, or a name the catalogue does not know, whose exception
// ends here. The pointer leads into the catalogue, so do not keep it across forgetSheets() or
// sheetsRead(), which replace that object.
const labels::Product* LabelsFromDataDialog::product() const {
    if (!catalogue || selectedProduct.isEmpty())
        return nullptr;
    try {
        return &catalogue->find(selectedProduct.toStdString());
    } catch (const labels::LabelsError&) {
        return nullptr;
    }
}

// ---- The label sheet -------------------------------------------------------

void LabelsFromDataDialog::loadCatalogue() {
    if (catalogue || sheetsReading)
        return;
    // The template database is read in a thread of its own (38 files of
    // gLabels' templates): the list fills when it is there, and the window
    // answers meanwhile.
    sheetsReading = true;
    // The number marks this reading. forgetSheets() raises it as well, so a result that arrives
    // after the sheets file has changed no longer matches and is dropped by sheetsRead().
    const quint64 generation = ++sheetsGeneration;
    const QString reading = QStringLiteral("Reading the label sheets\u2026");
    ui->sheetsFileLabel->setText(reading);
    ui->productInfo->setText(reading);
    {
        QSignalBlocker block(ui->productList);
        ui->productList->clear();
    }
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // The file name and the hook are copied into the lambda, so the thread does not read members
    // that the window may change meanwhile. The hook, when set, runs in the thread before the
    // reading.
    startThread(cancel, [this, cancel, generation, own = sheetsFile, hold = whileReadingSheets] {
        if (hold)
            hold();
        // The template database is a help, not a need: when it cannot be
        // read, the built-in sheets remain and the reason is shown under the
        // list. The user's own sheets file comes first; when it cannot be
        // read, the others remain and the reason is shown the same way.
        std::unique_ptr<labels::Catalogue> read;
        QString problem;
        if (!own.isEmpty()) {
            try {
                read = std::make_unique<labels::Catalogue>(
                    labels::standardCatalogue(QFile::encodeName(own).toStdString()));
            } catch (const std::exception& e) {
                problem = QStringLiteral("Sheets file: ") + QString::fromUtf8(e.what());
            }
        }
        if (!read) {
            try {
                read = std::make_unique<labels::Catalogue>(labels::standardCatalogue());
            } catch (const std::exception& e) {
                read = std::make_unique<labels::Catalogue>();
                read->addDialogSheets();
                // The message about the user's own file is kept if there is one; the template
                // database's message takes its place only when the first attempt brought none.
                if (problem.isEmpty())
                    problem = QString::fromUtf8(e.what());
            }
        }
        if (*cancel)
            return;
        // The catalogue has a single owner and can only be moved, while a shared pointer keeps the
        // posted lambda copyable. sheetsRead() takes the catalogue out of it on the window's
        // thread.
        auto done = std::make_shared<std::unique_ptr<labels::Catalogue>>(std::move(read));
        QMetaObject::invokeMethod(
            this,
            [this, generation, done, problem] { sheetsRead(generation, std::move(*done), problem); },
            Qt::QueuedConnection);
    });
}

// Clearing sheetsReading lets loadCatalogue() start a new reading at once, even while the old
// thread is still at work. selectedProduct stays, so the same sheet is chosen again if the new
// catalogue has it.
void LabelsFromDataDialog::forgetSheets() {
    catalogue.reset();
    sheetsReading = false;
    ++sheetsGeneration; // a reading under way is not taken
}

void LabelsFromDataDialog::sheetsRead(quint64 generation, std::unique_ptr<labels::Catalogue> read,
                                      const QString& problem) {
    if (generation != sheetsGeneration)
        return;
    sheetsReading = false;
    catalogue = std::move(read);
    catalogueProblem = problem;
    ui->sheetsFileLabel->setText(
        !catalogueProblem.isEmpty() ? catalogueProblem
        : sheetsFile.isEmpty()      ? QString()
                                    : QStringLiteral("With the sheets of %1.")
                                          .arg(QDir::toNativeSeparators(sheetsFile)));
    // Without a choice yet, the sheet of the label dialog's first choice,
    // 4.00 x 1.00.
    if (selectedProduct.isEmpty() || !product()) {
        // Index 3 is the fourth sheet, hence the size test. This also replaces a choice that the
        // newly read catalogue does not know, for example one that came from another sheets file.
        const std::vector<labels::Product> sheets = labels::dialogSheets();
        selectedProduct = sheets.size() > 3 ? fromUtf8(sheets[3].name()) : QString();
    }
    fillProducts();
    // A hidden dialog gets its preview from showEvent(), and during a save or print the run in use
    // is left in place.
    if (isVisible() && !running())
        refreshPreview();
    emit sheetsReady();
}

// Rebuilds the list for the search text without changing the choice. Signals are blocked because
// setting the row would otherwise call productChanged() and start a preview on each key. If the
// search hides the chosen sheet, the row is -1 and nothing is marked, but the text below still
// describes the choice, as it comes from product().
void LabelsFromDataDialog::fillProducts() {
    if (!catalogue)
        return;
    const QString keep = selectedProduct;
    QSignalBlocker block(ui->productList);
    ui->productList->clear();
    int row = -1;
    for (const labels::Product* p : catalogue->search(ui->productSearch->text().toStdString())) {
        // Products that report themselves unsupported are left out, so they cannot be picked here.
        if (!p->supported())
            continue;
        auto* item = new QListWidgetItem(productLine(*p), ui->productList);
        const QString name = fromUtf8(p->name());
        item->setData(Qt::UserRole, name);
        if (name.compare(keep, Qt::CaseInsensitive) == 0)
            row = ui->productList->count() - 1;
    }
    ui->productList->setCurrentRow(row);
    if (row >= 0)
        ui->productList->scrollToItem(ui->productList->item(row));
    const labels::Product* p = product();
    ui->productInfo->setText(p ? productInfo(*p) : catalogueProblem);
}

void LabelsFromDataDialog::browseSheetsFile() {
    QString chosen;
    // When this callback is set it answers in place of the file dialog; the other browse methods
    // and savePdf() work the same way. An empty answer means no choice and changes nothing.
    if (chooseSheetsFile) {
        chosen = chooseSheetsFile();
    } else {
        const QString start = sheetsFile.isEmpty() ? platform().documentsFolder()
                                                   : QFileInfo(sheetsFile).absolutePath();
        chosen = QFileDialog::getOpenFileName(
            this, QStringLiteral("Choose a file of label sheets"), start,
            QStringLiteral("gLabels templates (*.xml *.template);;All files (*)"));
    }
    if (chosen.isEmpty())
        return;
    sheetsFile = chosen;
    forgetSheets();
    loadCatalogue(); // the list fills, and the preview follows, when it is read
}

// ---- The layout --------------------------------------------------------------

// A design decides the sheet, the bar codes and the text: the controls of
// the fixed layout that it overrides are disabled, and the note says so.
void LabelsFromDataDialog::layoutChanged() {
    if (applying)
        return;
    // applyChoices() switches the layout with `applying` on and calls this method itself
    // afterwards, so nothing is lost by the return above.
    const bool design = ui->designLayoutButton->isChecked();
    ui->designFileEdit->setEnabled(design);
    ui->browseDesignButton->setEnabled(design);
    ui->designNote->setVisible(design);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->productSearch, ui->productList,
                                                      ui->contentGroup, ui->followWindowBox,
                                                      ui->textSizeBox, ui->moduleBox})
        w->setEnabled(!design);
    // The mode controls need both conditions: no design and not following the window.
    // followWindowChanged() applies the same rule, and the two have to stay alike or the last one
    // called would decide.
    const bool follow = ui->followWindowBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ui->modeBox, ui->humanReadableBox,
                                                      ui->uccEanBox, ui->noQuotesBox})
        w->setEnabled(!design && !follow);
    schedulePreview();
}

void LabelsFromDataDialog::browseDesign() {
    QString chosen;
    if (chooseDesignFile) {
        chosen = chooseDesignFile();
    } else {
        const QString now = ui->designFileEdit->text();
        const QString start =
            now.isEmpty() ? platform().documentsFolder() : QFileInfo(now).absolutePath();
        chosen = QFileDialog::getOpenFileName(
            this, QStringLiteral("Choose a gLabels project"), start,
            QStringLiteral("gLabels projects (*.glabels);;All files (*)"));
    }
    if (chosen.isEmpty())
        return;
    ui->designFileEdit->setText(chosen);
    ui->designLayoutButton->setChecked(true);
    // setText() does not emit editingFinished, and setChecked() emits nothing when the design
    // layout was already on, so the preview is asked for here.
    schedulePreview();
}

void LabelsFromDataDialog::productChanged() {
    const QListWidgetItem* item = ui->productList->currentItem();
    if (!item)
        return; // a search that hides the choice keeps it
    selectedProduct = item->data(Qt::UserRole).toString();
    const labels::Product* p = product();
    ui->productInfo->setText(p ? productInfo(*p) : QString());
    schedulePreview();
}


// ---- The data --------------------------------------------------------------

void LabelsFromDataDialog::dataKindChanged() {
    if (applying)
        return;
    // These numbers index the page stack and kDataKinds alike. The page has to be set before
    // fillFieldLists(), because choices() learns the kind of data from the page index and not from
    // the buttons.
    const int index =
        ui->sequenceDataButton->isChecked() ? 1 : ui->barCodeDataButton->isChecked() ? 2 : 0;
    ui->dataPages->setCurrentIndex(index);
    fillFieldLists();
    schedulePreview();
}

void LabelsFromDataDialog::csvFormatChanged() {
    if (applying)
        return;
    loadCsvHead();
    schedulePreview();
}

void LabelsFromDataDialog::browseCsv() {
    QString chosen;
    if (chooseCsvFile) {
        chosen = chooseCsvFile();
    } else {
        const QString start = ui->csvFileEdit->text().isEmpty()
                                  ? platform().documentsFolder()
                                  : QFileInfo(ui->csvFileEdit->text()).absolutePath();
        chosen = QFileDialog::getOpenFileName(
            this, QStringLiteral("Choose the data of the labels"), start,
            QStringLiteral("CSV files (*.csv *.txt *.tsv);;All files (*)"));
    }
    if (chosen.isEmpty())
        return;
    ui->csvFileEdit->setText(chosen);
    ui->csvDataButton->setChecked(true);
    loadCsvHead();
    // Refreshes at once instead of after the delay; refreshPreview() also stops the timer that the
    // changes above may have started.
    refreshPreview();
}

// The table is also where the field names are kept: currentFields() reads them back from its
// header. It is emptied first, so a missing or unreadable file leaves no names of the earlier file
// behind.
void LabelsFromDataDialog::loadCsvHead() {
    ui->csvTable->clear();
    ui->csvTable->setRowCount(0);
    ui->csvTable->setColumnCount(0);
    const QString path = ui->csvFileEdit->text();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        try {
            const CsvHead head = readCsvHead(path, kCsvRows, choices());
            ui->csvTable->setColumnCount(int(head.fields.size()));
            ui->csvTable->setHorizontalHeaderLabels(head.fields);
            ui->csvTable->setRowCount(int(head.rows.size()));
            // The table has as many columns as there are fields. A shorter row leaves its last
            // cells empty, and values beyond the last field are not shown.
            for (int r = 0; r < int(head.rows.size()); ++r)
                for (int c = 0; c < int(head.rows[r].size()) && c < head.fields.size(); ++c)
                    ui->csvTable->setItem(r, c, new QTableWidgetItem(head.rows[r][c]));
        } catch (const UserError&) {
            // The preview says what is wrong with the file.
        }
    }
    fillFieldLists();
}

// The fields of the data chosen now.
static QStringList currentFields(const Ui::LabelsFromDataDialog& ui,
                                 const LabelsFromDataChoices& choices) {
    // Takes the names from the table's header instead of opening the file again, so loadCsvHead()
    // must have run for the current file and format.
    CsvHead head;
    for (int c = 0; c < ui.csvTable->columnCount(); ++c)
        if (const QTableWidgetItem* h = ui.csvTable->horizontalHeaderItem(c))
            head.fields << h->text();
    return dataFields(choices, head);
}

// Renews the entries of the four boxes and puts their text back, so a template typed by hand
// outlives a change of data. Signals are blocked while the lists are empty for a moment; otherwise
// each clear() would ask for a preview with missing text.
void LabelsFromDataDialog::fillFieldLists() {
    const QStringList fields = currentFields(*ui, choices());
    QStringList braced;
    for (const QString& f : fields)
        braced << QLatin1Char('{') + f + QLatin1Char('}');
    for (QComboBox* box : {ui->barCodeFieldBox, ui->textLine1Box, ui->textLine2Box, ui->textLine3Box}) {
        QSignalBlocker block(box);
        const QString text = box->currentText();
        box->clear();
        // The text lines get an empty entry so that a line can be left out; the bar code box gets
        // none.
        if (box != ui->barCodeFieldBox)
            box->addItem(QString());
        box->addItems(braced);
        box->setCurrentText(text);
    }
    // A bar code needs a field: the first one when none is chosen, or when
    // the chosen one is a field of other data.
    const QString code = ui->barCodeFieldBox->currentText();
    // True for "{sku}", false for "{sku}-{lot}", which has two opening braces, and for "A{sku}".
    // Only a lone field is replaced below when the data lacks it: with "n" as the one field,
    // "{sku}" becomes "{n}", while a longer template stays as typed.
    const bool singleField = code.startsWith(QLatin1Char('{')) && code.endsWith(QLatin1Char('}')) &&
                             code.count(QLatin1Char('{')) == 1;
    if (!braced.isEmpty() && (code.isEmpty() || (singleField && !braced.contains(code))))
        ui->barCodeFieldBox->setCurrentText(braced.first());
}

// A text line that names a field the data no longer has (the data kind
// changed) is emptied rather than left to fail.
void LabelsFromDataDialog::dropUnknownFields() {
    const QStringList fields = currentFields(*ui, choices());
    for (QComboBox* box : {ui->textLine1Box, ui->textLine2Box, ui->textLine3Box}) {
        // A constant text names no fields and is kept. One unknown name is enough to empty the
        // whole line: "{sku} red" goes when the data offers just "n".
        const QStringList named = templateFields(box->currentText());
        const bool unknown = std::any_of(named.begin(), named.end(), [&](const QString& f) {
            return !fields.contains(f);
        });
        if (unknown)
            box->setCurrentText(QString());
    }
}

// ---- Mode and options --------------------------------------------------------

void LabelsFromDataDialog::followWindowChanged() {
    const bool follow = ui->followWindowBox->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->modeBox, ui->humanReadableBox, ui->uccEanBox, ui->noQuotesBox})
        w->setEnabled(!follow && !ui->designLayoutButton->isChecked());
    // Copies the window's mode and options into the disabled boxes, so they show what the run will
    // use. Switching the box off leaves those values as the starting point for the dialog's own.
    if (follow)
        applyWindowOptions();
    schedulePreview();
}

void LabelsFromDataDialog::applyWindowOptions() {
    const LabelsFromDataChoices e = effectiveChoices(choices(), window);
    // The flag is restored rather than cleared, because this can run inside applyChoices() through
    // the follow box's signal. Clearing it here would let the rest of that method call the slots.
    const bool was = applying;
    applying = true;
    ui->modeBox->setCurrentIndex(int(e.mode));
    ui->humanReadableBox->setChecked(e.humanReadable);
    ui->uccEanBox->setChecked(e.uccEan);
    ui->noQuotesBox->setChecked(e.noQuotes);
    applying = was;
}

// ---- Preview -----------------------------------------------------------------

void LabelsFromDataDialog::schedulePreview() {
    // The one gate for delayed previews. Nothing starts while choices are being applied, while the
    // dialog is hidden, since showEvent() refreshes anyway, or while a save or print runs.
    if (!applying && isVisible() && !running())
        previewTimer.start();
}

// Runs the work in a thread of its own and lists it with its cancel flag, so that the destructor
// can stop it and wait. The work has to look at the flag itself; nothing here ends a thread by
// force.
void LabelsFromDataDialog::startThread(const std::shared_ptr<std::atomic<bool>>& cancel,
                                       std::function<void()> work) {
    QThread* thread = QThread::create(std::move(work));
    threads.push_back({thread, cancel});
    // With `this` as the context the handler runs on the window's thread, so the list of threads
    // is changed from one thread only and needs no lock.
    connect(thread, &QThread::finished, this, [this, thread] {
        threads.erase(std::remove_if(threads.begin(), threads.end(),
                                     [thread](const Thread& t) { return t.thread == thread; }),
                      threads.end());
        thread->deleteLater();
    });
    thread->start(QThread::LowPriority);
}

// Two measures are needed: the flags make the threads stop early, and the raised generations
// discard reports that are already queued. It does not wait, so an old thread may run on for a
// while, holding its run through its own shared pointer.
void LabelsFromDataDialog::stopPreviewJobs() {
    if (countCancel)
        *countCancel = true;
    if (pageCancel)
        *pageCancel = true;
    ++countGeneration;
    ++pageGeneration;
    countRunning = false;
    pageRunning = false;
}

// Starts the preview over from the controls: stops the jobs, forgets the old results, builds a new
// run and starts its count and its page. If the choices make no run, current stays empty, message
// holds the reason that drawPreview() shows, and saving and printing are disabled.
void LabelsFromDataDialog::refreshPreview() {
    previewTimer.stop();
    loadCatalogue();
    stopPreviewJobs();
    current.reset();
    message.clear();
    failures->clear();
    counted = RunCount();
    mark = Mark();
    shownPage = QImage();
    if (!catalogue) {
        // The sheets are being read; the preview follows when they are.
        message = QStringLiteral("Reading the label sheets\u2026");
        ui->saveButton->setEnabled(false);
        ui->printButton->setEnabled(false);
        ui->failuresLabel->setText(QStringLiteral("Records that fail:"));
        requestPage();
        return;
    }
    const labels::Product* p = product();
    const LabelsFromDataChoices c = choices();
    if (!p && !c.useDesign) {
        message = QStringLiteral("Label sheet: choose a label sheet in the list.");
    } else {
        // A design brings its own sheet; the list's is not used.
        try {
            current = std::make_shared<const LabelRun>(p ? *p : labels::Product{}, c, window,
                                                       catalogue.get());
        } catch (const UserError& e) {
            message = e.text();
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
    }
    ui->saveButton->setEnabled(current != nullptr);
    ui->printButton->setEnabled(current != nullptr);
    // Under the list: the sheet the labels go on, the design's when it
    // brings its own.
    const labels::Product* shown = c.useDesign && current ? &current->product() : p;
    ui->productInfo->setText(!shown ? (c.useDesign ? QString() : catalogueProblem)
                             : c.useDesign
                                 ? QStringLiteral("The design's sheet: %1, %2")
                                       .arg(fromUtf8(shown->name()), productInfo(*shown))
                                 : productInfo(*shown));
    ui->failuresLabel->setText(QStringLiteral("Records that fail:"));
    ui->designNote->setText(designNoteText);
    if (current) {
        // The choices count positions from 1 and the model from 0, so a first position of 3 is
        // passed as 2. The numbers come from the run and not from the boxes, so they match the
        // failures it will report.
        failures->start(current->choices().firstPosition - 1, current->choices().copies,
                        current->labelsPerSheet());
        // Started before the page is requested, so that countRunning is already set when the page
        // number is shown and it reads "so far".
        startCount();
    }
    // The page stays where it was, so a changed option can be judged on the same sheet. Should the
    // new data have fewer pages, pageReady() or countReport() goes back to the last one.
    page = current ? std::max(0, page) : 0;
    requestPage();
}

void LabelsFromDataDialog::startCount() {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    countCancel = cancel;
    const quint64 generation = ++countGeneration;
    countRunning = true;
    // The thread works with its own share of the run, so refreshPreview() can replace current
    // while the count is still going.
    const std::shared_ptr<const LabelRun> run = current;
    startThread(cancel, [this, run, cancel, generation] {
        // Carries a report over to the window's thread, where the widgets may be touched. The
        // inner lambda is mutable so that the failures can be moved on instead of copied.
        const auto post = [this, generation](const RunCount& n, std::vector<LabelFailure> found,
                                             bool finished, const QString& error) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, n, found = std::move(found), finished, error]() mutable {
                    countReport(generation, n, std::move(found), finished, error);
                },
                Qt::QueuedConnection);
        };
        try {
            // The last totals are kept to send them once more with `finished` set. A cancelled
            // count returns false and sends no such final report, so nothing waits for one.
            RunCount last;
            if (run->count(
                    [&](const RunCount& n, std::vector<LabelFailure>&& found) {
                        last = n;
                        post(n, std::move(found), false, QString());
                    },
                    *cancel))
                post(last, {}, true, QString());
        } catch (const UserError& e) {
            post(RunCount(), {}, true, e.text());
        } catch (const std::exception& e) {
            post(RunCount(), {}, true, QString::fromUtf8(e.what()));
        }
    });
}

// Takes one report of the count. The totals cover everything so far and replace the old ones,
// whereas the failures are those found since the last report and are appended. A report of an
// earlier count is dropped first, since its failures would get places computed for the wrong run.
void LabelsFromDataDialog::countReport(quint64 generation, const RunCount& count,
                                       std::vector<LabelFailure> found, bool finished,
                                       const QString& error) {
    if (generation != countGeneration)
        return;
    counted = count;
    failures->append(found);
    // A design's bar code drawn below the usual smallest module is drawn,
    // and said so beside the design.
    if (!count.warning.isEmpty())
        ui->designNote->setText(designNoteText + QStringLiteral("\nWarning: ") + count.warning);
    ui->failuresLabel->setText(
        counted.failures == 0 && finished
            ? QStringLiteral("Records that fail: none")
            : QStringLiteral("Records that fail: %L1%2")
                  .arg(counted.failures)
                  .arg(finished ? QString() : QStringLiteral(" so far")));
    if (finished) {
        countRunning = false;
        // An error gives the run up altogether. Data without pages, the next case, keeps the run
        // and only disables saving and printing.
        if (!error.isEmpty()) {
            message = error;
            current.reset();
            ui->saveButton->setEnabled(false);
            ui->printButton->setEnabled(false);
            drawPreview();
        } else if (counted.pages == 0) {
            message = current && current->choices().data == LabelDataKind::Csv
                          ? QStringLiteral("CSV file: the file has no records, only %1.")
                                .arg(current->choices().csvHeader ? QStringLiteral("its header row")
                                                                  : QStringLiteral("empty lines"))
                          : QStringLiteral("No labels to print.");
            ui->saveButton->setEnabled(false);
            ui->printButton->setEnabled(false);
            drawPreview();
        } else {
            if (counted.labels == 0) {
                // Pages of blank labels are nothing to save or print.
                ui->saveButton->setEnabled(false);
                ui->printButton->setEnabled(false);
                ui->failuresLabel->setText(
                    QStringLiteral("Records that fail: %L1, every record: nothing to print")
                        .arg(counted.failures));
            }
            // The user may have paged ahead of the count: standing on index 7 when the count ends
            // with 5 pages leads to index 4.
            if (page >= counted.pages)
                showPage(counted.pages - 1);
        }
        emit countEnded();
    }
    showPageNumber();
}

double LabelsFromDataDialog::previewDpi() const {
    const int percent =
        kZooms[std::clamp(ui->zoomBox->currentIndex(), 0, int(std::size(kZooms)) - 1)].percent;
    const labels::Product* p = sheet();
    // Fits the page into the preview less 8 pixels each way. For a page of 612 x 792 points in 600
    // x 800 pixels, the smaller ratio is 600 / 612 = 0.980, times 72 is 70.6, rounded down to 70
    // dpi so that the page does not outgrow its room. The result is never below 10, however small
    // the window.
    if (percent == 0 && p && p->pageWidth > 0 && p->pageHeight > 0) {
        const QSize area = ui->previewArea->viewport()->size() - QSize(8, 8);
        return std::max(
            10.0, std::floor(std::min(area.width() / p->pageWidth, area.height() / p->pageHeight) *
                             labels::kPointsPerInch));
    }
    // A percentage scales the screen's logical resolution: 200% at 96 dpi draws at 192. Whole page
    // without a known sheet size falls back to 100%.
    const double screen = logicalDpiX() > 0 ? logicalDpiX() : 96;
    return screen * (percent > 0 ? percent : 100) / 100.0;
}

void LabelsFromDataDialog::showPage(int wanted) {
    // While the count runs the last page is not known, so a page beyond it is allowed: with 3
    // counted, index 5 gives known = 6 and stays 5. After the count the index is held to the last
    // page.
    const int known = countRunning ? std::max(counted.pages, wanted + 1) : counted.pages;
    page = current ? std::clamp(wanted, 0, std::max(0, known - 1)) : 0;
    requestPage();
}

void LabelsFromDataDialog::showPageNumber() {
    const int pages = counted.pages;
    // The next button goes no further than the pages counted so far, so it becomes enabled as the
    // count moves on.
    ui->previousPageButton->setEnabled(current && page > 0);
    ui->nextPageButton->setEnabled(current && page + 1 < pages);
    if (!current || (!countRunning && pages == 0)) {
        ui->pageNumberLabel->setText(QString());
        return;
    }
    // During the count the total is at least the page shown, which avoids a text such as "Page 4
    // of 3".
    ui->pageNumberLabel->setText(
        countRunning ? QStringLiteral("Page %L1 of %L2 so far").arg(page + 1).arg(std::max(pages, page + 1))
                     : QStringLiteral("Page %L1 of %L2").arg(page + 1).arg(pages));
}

// Replaces a page request under way with a new one for the current page, zoom and window size; the
// count goes on untouched. Without a run it shows the message straight away and still emits
// pageShown(), so whoever waits for the signal gets it in both cases.
void LabelsFromDataDialog::requestPage() {
    if (pageCancel)
        *pageCancel = true;
    const quint64 generation = ++pageGeneration;
    showPageNumber();
    if (!current) {
        pageRunning = false;
        drawPreview();
        emit pageShown();
        return;
    }
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    pageCancel = cancel;
    pageRunning = true;
    const std::shared_ptr<const LabelRun> run = current;
    const int wanted = page;
    // Worked out before the thread starts, because it reads widgets, which belong to the window's
    // thread.
    const double dpi = previewDpi();
    startThread(cancel, [this, run, cancel, generation, wanted, dpi] {
        QImage image;
        QString error;
        try {
            image = run->renderPage(wanted, dpi, *cancel);
        } catch (const UserError& e) {
            error = e.text();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // A cancelled drawing returns a null image, just as a page that does not exist does.
        // Posting it could pass for the end of the data, so nothing is sent.
        if (*cancel)
            return;
        QMetaObject::invokeMethod(
            this, [this, generation, image, error] { pageReady(generation, image, error); },
            Qt::QueuedConnection);
    });
}

void LabelsFromDataDialog::pageReady(quint64 generation, QImage image, const QString& error) {
    if (generation != pageGeneration)
        return;
    pageRunning = false;
    if (image.isNull() && error.isEmpty() && page > 0 && current) {
        // Past the last page (the data shrank): the last one there is, once
        // the count knows it.
        if (!countRunning && counted.pages > 0 && page >= counted.pages) {
            showPage(counted.pages - 1);
            return;
        }
        // The count may still reach this page, or end before it; when it ends, countReport() goes
        // to the last page if this one lies beyond. Until then the preview stays as it is.
        if (countRunning)
            return;
    }
    shownPage = image;
    if (!error.isEmpty())
        message = error;
    drawPreview();
    emit pageShown();
}

void LabelsFromDataDialog::drawPreview() {
    showPageNumber();
    // Without a page to show, the label carries text instead: the message if there is one, nothing
    // while a page is being drawn, or else that there is nothing to print. The old pixmap is
    // removed first.
    if (!current || shownPage.isNull() || (!countRunning && counted.pages == 0)) {
        ui->previewPage->setPixmap(QPixmap());
        ui->previewPage->setText(!current || !message.isEmpty() ? message
                                 : pageRunning             ? QString()
                                                           : QStringLiteral("No labels to print."));
        ui->previewPage->resize(ui->previewArea->viewport()->size());
        return;
    }
    // The frame is painted on a copy. QImage shares its pixels until one side is written to, so
    // shownPage stays unmarked and another failure can be framed without drawing the page again.
    QImage image = shownPage;
    const labels::Product* p = sheet();
    if (mark.page == page && mark.label >= 0 && p) {
        // The failed record's place, framed in red.
        const std::vector<labels::LabelRect> rects = p->labels();
        if (mark.label < int(rects.size())) {
            const labels::LabelRect& r = rects[std::size_t(mark.label)];
            // Pixels per point: an image 1224 pixels wide for a page of 612 points gives 2, so a
            // label starting at 36 points is framed from pixel 72. The pen grows with the scale
            // but is at least 2 pixels wide.
            const double scale = image.width() / p->pageWidth;
            QPainter painter(&image);
            painter.setPen(QPen(QColor(220, 0, 0), std::max(2.0, scale * 2)));
            painter.drawRect(QRectF(r.x * scale, r.y * scale, r.width * scale, r.height * scale));
        }
    }
    ui->previewPage->setPixmap(QPixmap::fromImage(image));
    // The widget is at least as large as the visible area, so a small page is centred in it and a
    // larger one can be scrolled.
    ui->previewPage->resize(image.size().expandedTo(ui->previewArea->viewport()->size()));
}

void LabelsFromDataDialog::failureClicked(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const FailureListModel::Place place = failures->place(index.row());
    // The mark is set before the page is asked for, because drawPreview() reads it when the image
    // arrives. If that page is already on show, redrawing is enough and no thread is started.
    mark = {place.page, place.label};
    if (place.page == page && !shownPage.isNull())
        drawPreview();
    else
        showPage(place.page);
}

// ---- Save and print ----------------------------------------------------------

void LabelsFromDataDialog::setRunning(bool on) {
    // Disabling the groups keeps the choices, and with them the run, unchanged until the work
    // ends. The preview and the list of failures remain usable.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->sheetGroup, ui->dataGroup, ui->contentGroup, ui->optionsGroup, ui->saveButton,
             ui->printButton, ui->closeButton})
        w->setEnabled(!on);
    ui->progressBar->setVisible(on);
    ui->cancelButton->setVisible(on);
    // Needed at each start, because cancelRun() disables the button after the first click.
    ui->cancelButton->setEnabled(on);
    if (on)
        ui->runSummary->clear();
}

// Runs a save or a print in a worker thread and reports its end. `done` is the participle the
// summary is built with, so "saved" gives "120 labels saved, 2 records left blank." and, after a
// cancel, "Cancelled: nothing was saved."
void LabelsFromDataDialog::startRun(
    std::function<bool(const RunProgress&, const std::atomic<bool>&, RunCount*)> work,
    const QString& done) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    runCancel = cancel;
    // The range is what the count has found so far. If that is still zero, the bar has the range 0
    // to 0 and shows activity without an amount.
    ui->progressBar->setRange(0, std::max(0, counted.pages));
    ui->progressBar->setValue(0);
    setRunning(true);
    struct Outcome {
        QString failure;
        RunCount count;
        bool finished = false;
    };
    // Shared by the worker, which fills it, and the handler below, which reads it after the thread
    // has finished, so the two never use it at the same time.
    auto outcome = std::make_shared<Outcome>();
    const RunProgress progress = [this](int pagesDone, int) {
        QMetaObject::invokeMethod(
            this,
            [this, pagesDone] {
                // When more pages are done than were counted at the start, the total is out of
                // date, and the bar changes to the busy display rather than stopping at full.
                if (ui->progressBar->maximum() > 0 && pagesDone <= ui->progressBar->maximum())
                    ui->progressBar->setValue(pagesDone);
                else
                    ui->progressBar->setRange(0, 0);
            },
            Qt::QueuedConnection);
    };
    const std::shared_ptr<const LabelRun> keep = current;
    worker = QThread::create([work = std::move(work), progress, outcome, cancel, keep] {
        try {
            outcome->finished = work(progress, *cancel, &outcome->count);
        } catch (const UserError& e) {
            outcome->failure = e.text();
        } catch (const std::exception& e) {
            outcome->failure = QString::fromUtf8(e.what());
        }
    });
    threads.push_back({worker, cancel});
    connect(worker, &QThread::finished, this, [this, outcome, done, thread = worker] {
        threads.erase(std::remove_if(threads.begin(), threads.end(),
                                     [thread](const Thread& t) { return t.thread == thread; }),
                      threads.end());
        thread->deleteLater();
        // The worker is forgotten and the controls are given back before the result is shown, so
        // the dialog is no longer in its running state when a warning box opens.
        worker = nullptr;
        setRunning(false);
        QString summary;
        if (outcome->finished) {
            summary = howMany(outcome->count.labels, "label", "labels") + QLatin1Char(' ') + done;
            if (outcome->count.failures > 0)
                summary += QStringLiteral(", ") +
                           howMany(outcome->count.failures, "record", "records") +
                           QStringLiteral(" left blank");
            // Three endings are told apart: finished gives the summary, neither finished nor
            // failed means cancelled, and a failure leaves the summary empty and goes to the
            // warning box.
            summary += QLatin1Char('.');
        } else if (outcome->failure.isEmpty()) {
            summary = QStringLiteral("Cancelled: nothing was %1.").arg(done);
        }
        ui->runSummary->setText(summary);
        if (!outcome->failure.isEmpty())
            showWarningBox(mainWindow(), outcome->failure);
        emit runEnded();
    });
    worker->start();
}

// A waiting timer means that controls have changed since current was built, so the run is renewed
// first and the file matches the choices on show. If no run can be made, the reason the preview
// shows is thrown as the error.
void LabelsFromDataDialog::savePdf() {
    if (previewTimer.isActive() || !current)
        refreshPreview();
    if (!current)
        throw UserError(message.isEmpty() ? QStringLiteral("There are no labels to save")
                                          : message);
    QString offered = (saveFolder.isEmpty() ? platform().documentsFolder() : saveFolder) +
                      QStringLiteral("/labels.pdf");
    // Goes round again only when the user declines to replace an existing file; the file dialog
    // then opens with the name just given.
    for (;;) {
        QString chosen;
        if (choosePdfFile) {
            chosen = choosePdfFile();
        } else {
            // The dialog does not ask about an existing file: the name is
            // settled first (".pdf" added), and the question names the file
            // that is written.
            chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Save the labels as PDF"),
                                                  offered, QStringLiteral("PDF files (*.pdf)"),
                                                  nullptr, QFileDialog::DontConfirmOverwrite);
        }
        if (chosen.isEmpty())
            return;
        QString path = chosen;
        // The ending is added only to a name without one: "labels" becomes "labels.pdf", while
        // "labels.v2" is left alone because "v2" counts as its suffix.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".pdf");
        if (QFileInfo::exists(path) &&
            !platform().question(this,
                                 QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                     .arg(QDir::toNativeSeparators(path)))) {
            // A callback might give the same name each time, so asking it again could go on for
            // ever.
            if (choosePdfFile)
                return;
            offered = chosen;
            continue;
        }
        // Remembered for the next save, and handed out by choices() along with the other settings.
        saveFolder = QFileInfo(path).absolutePath();
        const std::shared_ptr<const LabelRun> run = current;
        startRun(
            [run, path](const RunProgress& progress, const std::atomic<bool>& stop,
                        RunCount* count) {
                return run->writePdf(path, PageSelection(), progress, stop, count);
            },
            QStringLiteral("saved"));
        return;
    }
}

void LabelsFromDataDialog::printSheets() {
    if (previewTimer.isActive() || !current)
        refreshPreview();
    const labels::Product* p = sheet();
    if (!p || !current)
        throw UserError(message.isEmpty() ? QStringLiteral("There are no labels to print")
                                          : message);
    // One printer object serves every print from this dialog, so settings made in the printer's
    // dialog carry over, apart from those set afresh below.
    if (!printer)
        printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // The sheet's own paper, edge to edge: the labels stand where the
    // product's layout puts them, measured from the paper's corner.
    printer->setFullPage(true);
    // ExactMatch keeps the sheet's own size; a looser policy could swap it for a standard size
    // close to it and shift the labels. The page is set at each print because the sheet may have
    // changed since the last one.
    printer->setPageLayout(
        QPageLayout(QPageSize(QSizeF(p->pageWidth, p->pageHeight), QPageSize::Point, QString(),
                              QPageSize::ExactMatch),
                    QPageLayout::Portrait, QMarginsF()));
    printer->setDocName(QStringLiteral("Labels"));
    // A range from an earlier print is not carried over to this one.
    printer->setPrintRange(QPrinter::AllPages);
    printer->setFromTo(0, 0);
    if (!platform().choosePrinter(this, *printer))
        return;
    const std::shared_ptr<const LabelRun> run = current;
    // The lambda shares the printer, so it lives as long as the worker uses it.
    const std::shared_ptr<QPrinter> target = printer;
    startRun(
        [run, target](const RunProgress& progress, const std::atomic<bool>& stop,
                      RunCount* count) { return run->print(*target, progress, stop, count); },
        QStringLiteral("printed"));
}

// Only asks for the stop: the work notices the flag at its own pace, and the worker's finished
// handler then gives the controls back. The button is disabled as a sign that the request was
// taken.
void LabelsFromDataDialog::cancelRun() {
    if (runCancel)
        *runCancel = true;
    ui->cancelButton->setEnabled(false);
}

void LabelsFromDataDialog::openHelp() {
    openForUser(mainWindow(), {QStringLiteral("The help"), QStringLiteral("a web browser"),
                               helpPage(), QStringLiteral("open"), QString()});
}

void LabelsFromDataDialog::closeDialog() {
    close();
}

// ---- Events ------------------------------------------------------------------

void LabelsFromDataDialog::fitToScreen() {
    // Wholly on the screen, frame included: at most the screen's free area
    // less the frame (as the window manager draws it, or a usual one before
    // it has).
    const QScreen* screen = mainWindow() ? mainWindow()->screen() : this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Until the window is shown its real frame is not known, so a usual one stands in. A free area
    // of 1280 x 720 then leaves 1264 x 680, and a dialog of 940 x 724 becomes 940 x 680.
    QMargins frame(8, 32, 8, 8);
    if (windowHandle() && isVisible())
        frame = windowHandle()->frameMargins();
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    // The minimum has to shrink before the resize, because Qt does not make a widget smaller than
    // its minimum size.
    setMinimumSize(kMinimumSize.boundedTo(room));
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room));
}

bool LabelsFromDataDialog::event(QEvent* event) {
    // Sized to the screen before the base class places it.
    if (event->type() == QEvent::Show)
        fitToScreen();
    return PlacedDialog::event(event);
}

void LabelsFromDataDialog::showEvent(QShowEvent* event) {
    PlacedDialog::showEvent(event);
    // The main window's bar code is read anew at each showing and stays fixed while the dialog is
    // open. It has to come before applyWindowOptions() and refreshPreview(), which both use it.
    window = source.take ? source.take() : BarCodeSnapshot();
    ui->barCodeInfo->setText(
        window.data.isEmpty()
            ? QStringLiteral("The data box of the main window is empty.")
            : QStringLiteral(
                  "Every label gets the bar code of \u201c%1\u201d, the data of the main "
                  "window.")
                  .arg(window.data));
    // On the first showing the sheets are still being read here: fillProducts() then does nothing
    // and refreshPreview() shows the waiting message, until sheetsRead() calls both again.
    loadCatalogue();
    fillProducts();
    if (ui->followWindowBox->isChecked())
        applyWindowOptions();
    loadCsvHead();
    refreshPreview();
}

void LabelsFromDataDialog::resizeEvent(QResizeEvent* event) {
    PlacedDialog::resizeEvent(event);
    // "Whole page" follows the preview's size.
    if (isVisible() && current && kZooms[std::clamp(ui->zoomBox->currentIndex(), 0,
                                                    int(std::size(kZooms)) - 1)]
                                           .percent == 0)
        resizeTimer.start();
}

void LabelsFromDataDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        // An event handler is not called through a guarded slot, so the guard is put around the
        // call here.
        runGuarded([this] { openHelp(); });
        return;
    }
    PlacedDialog::keyPressEvent(event);
}

void LabelsFromDataDialog::closeEvent(QCloseEvent* event) {
    if (running()) {
        // A run stops first; the dialog closes when the user closes it again.
        cancelRun();
        event->ignore();
        return;
    }
    PlacedDialog::closeEvent(event);
    // The counting and drawing have no use once the dialog is closed. The run itself is kept, and
    // the next showing builds a new one.
    stopPreviewJobs();
    if (source.focusData)
        source.focusData();
}

// Escape in a QDialog leads here and not to closeEvent(), so the same rules stand here again: a
// run is cancelled and the dialog stays open, otherwise the preview stops and the focus goes back
// to the main window's data.
void LabelsFromDataDialog::reject() {
    if (running()) {
        cancelRun();
        return;
    }
    stopPreviewJobs();
    PlacedDialog::reject();
    if (source.focusData)
        source.focusData();
}

} // namespace tavimo
