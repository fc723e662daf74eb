#include "tlabelsfromdata.h"

#include "guarded.h"
#include "platform.h"
#include "ui_TLabelsFromData.h"
#include "uifont.h"
#include "usererror.h"

#include <tavimo/labels/sheets.h>

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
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
#include <cmath>

namespace tavimo {

namespace {

// Where the dialog stands, from the main window's top-left corner.
constexpr QPoint kOffset(40, 30);

// How many rows of a CSV file the table shows.
constexpr int kCsvRows = 8;

// The dialog's modes, in the order of its Mode list.
struct ModeChoice {
    Mode mode;
    const char* caption;
};
constexpr ModeChoice kModes[] = {
    {Mode::SubsetA, "Subset A"},  {Mode::SubsetB, "Subset B"}, {Mode::SubsetC, "Subset C"},
    {Mode::SCC14, "SCC-14"},      {Mode::SSCC18, "SSCC-18"},   {Mode::AutoSense, "AutoSense"},
    {Mode::Shortest, "Shortest"}, {Mode::GS1, "GS1-128"},
};

// The Zoom list: a share of the page's real size on the screen, or 0 for the
// whole page in the preview.
struct ZoomChoice {
    int percent;
    const char* caption;
};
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
    if (inches)
        return QString::number(points / labels::kPointsPerInch, 'g', 4);
    return QString::number(points / labels::kPointsPerMm, 'f', 1);
}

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
    for (const labels::Grid& g : p.grids) {
        if (!layout.isEmpty())
            layout += QStringLiteral(" and ");
        layout += QStringLiteral("%1 across, %2 down").arg(g.nx).arg(g.ny);
    }
    return QStringLiteral("%1 paper, %2 x %3%4. Label %5 x %6%4, %7 on a sheet (%8).")
        .arg(fromUtf8(p.paper.empty() ? std::string("Custom") : p.paper), length(p.pageWidth, in),
             length(p.pageHeight, in), unit, length(p.labelWidth, in), length(p.labelHeight, in))
        .arg(p.labelsPerSheet())
        .arg(layout);
}

} // namespace

TLabelsFromData::TLabelsFromData(QWidget* mainWindow, SnapshotSource source)
    : PlacedDialog(mainWindow, kOffset), source(std::move(source)),
      ui(std::make_unique<Ui::TLabelsFromData>()) {
    ui->setupUi(this);
    setFixedSize(size());

    setFont(uiFont(11));
    for (QWidget* box : {ui->GroupBox1, ui->GroupBox2, ui->GroupBox3, ui->GroupBox4}) {
        box->setFont(uiFont(11, true));
        for (QWidget* child : box->findChildren<QWidget*>())
            child->setFont(uiFont(11));
    }
    ui->HelpLabels->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    ui->SavePdf->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui->PrintSheets->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    ui->CloseLabels->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    for (const ModeChoice& m : kModes)
        ui->Mode->addItem(QString::fromLatin1(m.caption));
    for (const ZoomChoice& z : kZooms)
        ui->Zoom->addItem(QString::fromLatin1(z.caption));
    ui->Mode->setCurrentIndex(1);
    ui->PreviewArea->setWidget(ui->PreviewPage);
    ui->PreviewArea->setBackgroundRole(QPalette::Dark);
    ui->PreviewPage->setAlignment(Qt::AlignCenter);
    ui->PreviewPage->setWordWrap(true);
    ui->CsvTable->horizontalHeader()->setStretchLastSection(true);
    ui->CsvTable->verticalHeader()->setVisible(false);
    ui->CsvTable->verticalHeader()->setDefaultSectionSize(ui->CsvTable->fontMetrics().height() + 6);
    ui->SequenceFirst->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,18}")), this));
    ui->Progress->setVisible(false);
    ui->CancelRun->setVisible(false);

    previewTimer.setSingleShot(true);
    previewTimer.setInterval(150);
    connect(&previewTimer, &QTimer::timeout, this, guarded(this, &TLabelsFromData::refreshPreview));

    connect(ui->ProductSearch, &QLineEdit::textChanged, this,
            guarded(this, &TLabelsFromData::fillProducts));
    connect(ui->ProductList, &QListWidget::currentRowChanged, this,
            guarded(this, &TLabelsFromData::productChanged));
    for (QRadioButton* b : {ui->DataCsv, ui->DataSequence, ui->DataBarCode})
        connect(b, &QRadioButton::toggled, this, guarded([this](bool on) {
                    if (on)
                        dataKindChanged();
                }));
    connect(ui->CsvFile, &QLineEdit::editingFinished, this, guarded([this] {
                loadCsvHead();
                schedulePreview();
            }));
    connect(ui->BrowseCsv, &QPushButton::clicked, this,
            guarded(this, &TLabelsFromData::BrowseCsvClick));
    connect(ui->SequenceFirst, &QLineEdit::textChanged, this,
            guarded(this, &TLabelsFromData::schedulePreview));
    for (QSpinBox* box : {ui->SequenceStep, ui->SequenceCount, ui->SequenceDigits, ui->BarCodeCount,
                          ui->Copies, ui->FirstPosition})
        connect(box, &QSpinBox::valueChanged, this,
                guarded(this, &TLabelsFromData::schedulePreview));
    for (QComboBox* box : {ui->BarCodeField, ui->TextLine1, ui->TextLine2, ui->TextLine3})
        connect(box, &QComboBox::currentTextChanged, this,
                guarded(this, &TLabelsFromData::schedulePreview));
    connect(ui->FollowWindow, &QCheckBox::toggled, this,
            guarded(this, &TLabelsFromData::followWindowChanged));
    connect(ui->Mode, &QComboBox::currentIndexChanged, this,
            guarded(this, &TLabelsFromData::schedulePreview));
    for (QCheckBox* box : {ui->HumanReadable, ui->UccEan, ui->NoQuotes})
        connect(box, &QCheckBox::toggled, this, guarded(this, &TLabelsFromData::schedulePreview));
    connect(ui->PagePrevious, &QToolButton::clicked, this, guarded([this] { showPage(page - 1); }));
    connect(ui->PageNext, &QToolButton::clicked, this, guarded([this] { showPage(page + 1); }));
    connect(ui->Zoom, &QComboBox::currentIndexChanged, this,
            guarded(this, &TLabelsFromData::drawPreview));
    connect(ui->FailureList, &QListWidget::itemClicked, this,
            guarded(this, &TLabelsFromData::failureClicked));
    connect(ui->SavePdf, &QPushButton::clicked, this,
            guarded(this, &TLabelsFromData::SavePdfClick));
    connect(ui->PrintSheets, &QPushButton::clicked, this,
            guarded(this, &TLabelsFromData::PrintSheetsClick));
    connect(ui->CancelRun, &QPushButton::clicked, this,
            guarded(this, &TLabelsFromData::CancelRunClick));
    connect(ui->HelpLabels, &QPushButton::clicked, this,
            guarded(this, &TLabelsFromData::HelpLabelsClick));
    connect(ui->CloseLabels, &QPushButton::clicked, this,
            guarded(this, &TLabelsFromData::CloseLabelsClick));
    followWindowChanged();
}

TLabelsFromData::~TLabelsFromData() {
    if (worker) {
        cancel = true;
        worker->wait();
    }
}

QString TLabelsFromData::helpPage() {
    return dataFolder() + QStringLiteral("/help/cmd-labelsdata.htm");
}

// ---- Choices ---------------------------------------------------------------

LabelsFromDataChoices TLabelsFromData::choices() const {
    LabelsFromDataChoices c;
    c.product = selectedProduct;
    c.data = kDataKinds[std::clamp(ui->DataPages->currentIndex(), 0, 2)];
    c.csvFile = ui->CsvFile->text();
    c.sequenceFirst = ui->SequenceFirst->text().toLongLong();
    c.sequenceStep = ui->SequenceStep->value();
    c.sequenceCount =
        c.data == LabelDataKind::BarCode ? ui->BarCodeCount->value() : ui->SequenceCount->value();
    c.sequenceDigits = ui->SequenceDigits->value();
    c.barCodeField = ui->BarCodeField->currentText();
    for (QComboBox* line : {ui->TextLine1, ui->TextLine2, ui->TextLine3})
        c.textLines << line->currentText();
    while (!c.textLines.isEmpty() && c.textLines.last().isEmpty())
        c.textLines.removeLast();
    c.followWindow = ui->FollowWindow->isChecked();
    c.mode = kModes[std::clamp(ui->Mode->currentIndex(), 0, int(std::size(kModes)) - 1)].mode;
    c.humanReadable = ui->HumanReadable->isChecked();
    c.uccEan = ui->UccEan->isChecked();
    c.noQuotes = ui->NoQuotes->isChecked();
    c.copies = ui->Copies->value();
    c.firstPosition = ui->FirstPosition->value();
    return c;
}

void TLabelsFromData::applyChoices(const LabelsFromDataChoices& c) {
    applying = true;
    selectedProduct = c.product;
    ui->CsvFile->setText(c.csvFile);
    ui->SequenceFirst->setText(QString::number(c.sequenceFirst));
    ui->SequenceStep->setValue(c.sequenceStep);
    ui->SequenceCount->setValue(c.sequenceCount);
    ui->BarCodeCount->setValue(c.sequenceCount);
    ui->SequenceDigits->setValue(c.sequenceDigits);
    ui->BarCodeField->setCurrentText(c.barCodeField);
    QComboBox* lines[] = {ui->TextLine1, ui->TextLine2, ui->TextLine3};
    for (int i = 0; i < 3; ++i)
        lines[i]->setCurrentText(c.textLines.value(i));
    ui->FollowWindow->setChecked(c.followWindow);
    for (int i = 0; i < int(std::size(kModes)); ++i)
        if (kModes[i].mode == c.mode)
            ui->Mode->setCurrentIndex(i);
    ui->HumanReadable->setChecked(c.humanReadable);
    ui->UccEan->setChecked(c.uccEan);
    ui->NoQuotes->setChecked(c.noQuotes);
    ui->Copies->setValue(c.copies);
    ui->FirstPosition->setValue(c.firstPosition);
    QRadioButton* kinds[] = {ui->DataCsv, ui->DataSequence, ui->DataBarCode};
    for (int i = 0; i < 3; ++i)
        if (kDataKinds[i] == c.data)
            kinds[i]->setChecked(true);
    applying = false;
    if (catalogue)
        fillProducts();
    dataKindChanged();
    followWindowChanged();
}

const labels::Product* TLabelsFromData::product() const {
    if (!catalogue || selectedProduct.isEmpty())
        return nullptr;
    try {
        return &catalogue->find(selectedProduct.toStdString());
    } catch (const labels::LabelsError&) {
        return nullptr;
    }
}

// ---- The label sheet -------------------------------------------------------

void TLabelsFromData::loadCatalogue() {
    if (catalogue)
        return;
    // The template database is a help, not a need: when it cannot be read,
    // the built-in sheets remain and the reason is shown under the list.
    try {
        catalogue = std::make_unique<labels::Catalogue>(labels::standardCatalogue());
    } catch (const std::exception& e) {
        catalogue = std::make_unique<labels::Catalogue>();
        catalogueProblem = QString::fromUtf8(e.what());
    }
    // Without a choice yet, the sheet of the label dialog's first choice,
    // 4.00 x 1.00.
    if (selectedProduct.isEmpty() || !product()) {
        const std::vector<labels::Product> sheets = labels::dialogSheets();
        selectedProduct = sheets.size() > 3 ? fromUtf8(sheets[3].name()) : QString();
    }
}

void TLabelsFromData::fillProducts() {
    if (!catalogue)
        return;
    const QString keep = selectedProduct;
    QSignalBlocker block(ui->ProductList);
    ui->ProductList->clear();
    int row = -1;
    for (const labels::Product* p : catalogue->search(ui->ProductSearch->text().toStdString())) {
        if (!p->supported())
            continue;
        auto* item = new QListWidgetItem(productLine(*p), ui->ProductList);
        const QString name = fromUtf8(p->name());
        item->setData(Qt::UserRole, name);
        if (name.compare(keep, Qt::CaseInsensitive) == 0)
            row = ui->ProductList->count() - 1;
    }
    ui->ProductList->setCurrentRow(row);
    if (row >= 0)
        ui->ProductList->scrollToItem(ui->ProductList->item(row));
    const labels::Product* p = product();
    ui->ProductInfo->setText(p ? productInfo(*p) : catalogueProblem);
}

void TLabelsFromData::productChanged() {
    const QListWidgetItem* item = ui->ProductList->currentItem();
    if (!item)
        return; // a search that hides the choice keeps it
    selectedProduct = item->data(Qt::UserRole).toString();
    const labels::Product* p = product();
    ui->ProductInfo->setText(p ? productInfo(*p) : QString());
    schedulePreview();
}

// ---- The data --------------------------------------------------------------

void TLabelsFromData::dataKindChanged() {
    if (applying)
        return;
    const int index = ui->DataSequence->isChecked() ? 1 : ui->DataBarCode->isChecked() ? 2 : 0;
    ui->DataPages->setCurrentIndex(index);
    fillFieldLists();
    schedulePreview();
}

void TLabelsFromData::BrowseCsvClick() {
    QString chosen;
    if (chooseCsvFile) {
        chosen = chooseCsvFile();
    } else {
        const QString start = ui->CsvFile->text().isEmpty()
                                  ? platform().documentsFolder()
                                  : QFileInfo(ui->CsvFile->text()).absolutePath();
        chosen = QFileDialog::getOpenFileName(
            this, QStringLiteral("Choose the data of the labels"), start,
            QStringLiteral("CSV files (*.csv *.txt *.tsv);;All files (*)"));
    }
    if (chosen.isEmpty())
        return;
    ui->CsvFile->setText(chosen);
    ui->DataCsv->setChecked(true);
    loadCsvHead();
    refreshPreview();
}

void TLabelsFromData::loadCsvHead() {
    ui->CsvTable->clear();
    ui->CsvTable->setRowCount(0);
    ui->CsvTable->setColumnCount(0);
    const QString path = ui->CsvFile->text();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        try {
            const CsvHead head = readCsvHead(path, kCsvRows);
            ui->CsvTable->setColumnCount(int(head.fields.size()));
            ui->CsvTable->setHorizontalHeaderLabels(head.fields);
            ui->CsvTable->setRowCount(int(head.rows.size()));
            for (int r = 0; r < int(head.rows.size()); ++r)
                for (int c = 0; c < int(head.rows[r].size()) && c < head.fields.size(); ++c)
                    ui->CsvTable->setItem(r, c, new QTableWidgetItem(head.rows[r][c]));
        } catch (const UserError&) {
            // The preview says what is wrong with the file.
        }
    }
    fillFieldLists();
}

void TLabelsFromData::fillFieldLists() {
    CsvHead head;
    for (int c = 0; c < ui->CsvTable->columnCount(); ++c)
        if (const QTableWidgetItem* h = ui->CsvTable->horizontalHeaderItem(c))
            head.fields << h->text();
    const QStringList fields = dataFields(choices(), head);
    QStringList braced;
    for (const QString& f : fields)
        braced << QLatin1Char('{') + f + QLatin1Char('}');
    for (QComboBox* box : {ui->BarCodeField, ui->TextLine1, ui->TextLine2, ui->TextLine3}) {
        QSignalBlocker block(box);
        const QString text = box->currentText();
        box->clear();
        if (box != ui->BarCodeField)
            box->addItem(QString());
        box->addItems(braced);
        box->setCurrentText(text);
    }
    // A bar code needs a field: the first one when none is chosen, or when
    // the chosen one is a field of other data.
    const QString code = ui->BarCodeField->currentText();
    const bool singleField = code.startsWith(QLatin1Char('{')) && code.endsWith(QLatin1Char('}')) &&
                             code.count(QLatin1Char('{')) == 1;
    if (!braced.isEmpty() && (code.isEmpty() || (singleField && !braced.contains(code))))
        ui->BarCodeField->setCurrentText(braced.first());
}

// ---- Mode and options --------------------------------------------------------

void TLabelsFromData::followWindowChanged() {
    const bool follow = ui->FollowWindow->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->Mode, ui->HumanReadable, ui->UccEan, ui->NoQuotes})
        w->setEnabled(!follow);
    if (follow)
        applyWindowOptions();
    schedulePreview();
}

void TLabelsFromData::applyWindowOptions() {
    const LabelsFromDataChoices e = effectiveChoices(choices(), window);
    const bool was = applying;
    applying = true;
    for (int i = 0; i < int(std::size(kModes)); ++i)
        if (kModes[i].mode == e.mode)
            ui->Mode->setCurrentIndex(i);
    ui->HumanReadable->setChecked(e.humanReadable);
    ui->UccEan->setChecked(e.uccEan);
    ui->NoQuotes->setChecked(e.noQuotes);
    applying = was;
}

// ---- Preview -----------------------------------------------------------------

void TLabelsFromData::schedulePreview() {
    if (!applying && isVisible() && !running())
        previewTimer.start();
}

void TLabelsFromData::refreshPreview() {
    previewTimer.stop();
    loadCatalogue();
    current.reset();
    message.clear();
    ui->FailureList->clear();
    const labels::Product* p = product();
    if (!p) {
        message = QStringLiteral("Choose a label sheet.");
    } else {
        try {
            current = std::make_shared<LabelRun>(*p, choices(), window);
        } catch (const UserError& e) {
            message = e.text();
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
    }
    if (current) {
        for (const LabelFailure& f : current->failures()) {
            auto* item = new QListWidgetItem(
                QStringLiteral("Line %1: %2").arg(f.record).arg(f.message), ui->FailureList);
            item->setData(Qt::UserRole, f.page);
        }
    }
    const bool canRun = current && current->labelCount() > 0;
    ui->SavePdf->setEnabled(canRun);
    ui->PrintSheets->setEnabled(canRun);
    showPage(current ? std::clamp(page, 0, std::max(0, current->pageCount() - 1)) : 0);
}

double TLabelsFromData::previewDpi() const {
    const int percent =
        kZooms[std::clamp(ui->Zoom->currentIndex(), 0, int(std::size(kZooms)) - 1)].percent;
    const labels::Product* p = product();
    if (percent == 0 && p && p->pageWidth > 0 && p->pageHeight > 0) {
        const QSize area = ui->PreviewArea->viewport()->size() - QSize(8, 8);
        return std::max(
            10.0, std::floor(std::min(area.width() / p->pageWidth, area.height() / p->pageHeight) *
                             labels::kPointsPerInch));
    }
    const double screen = logicalDpiX() > 0 ? logicalDpiX() : 96;
    return screen * (percent > 0 ? percent : 100) / 100.0;
}

void TLabelsFromData::showPage(int wanted) {
    page = current ? std::clamp(wanted, 0, std::max(0, current->pageCount() - 1)) : 0;
    drawPreview();
}

void TLabelsFromData::drawPreview() {
    const int pages = current ? current->pageCount() : 0;
    ui->PagePrevious->setEnabled(page > 0);
    ui->PageNext->setEnabled(page + 1 < pages);
    if (!current || pages == 0) {
        ui->PageNumber->setText(QString());
        ui->PreviewPage->setPixmap(QPixmap());
        ui->PreviewPage->setText(current ? QStringLiteral("No labels to print.") : message);
        ui->PreviewPage->resize(ui->PreviewArea->viewport()->size());
        return;
    }
    ui->PageNumber->setText(QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
    const QImage image = current->renderPage(page, previewDpi());
    ui->PreviewPage->setPixmap(QPixmap::fromImage(image));
    ui->PreviewPage->resize(image.size().expandedTo(ui->PreviewArea->viewport()->size()));
}

void TLabelsFromData::failureClicked() {
    if (const QListWidgetItem* item = ui->FailureList->currentItem())
        showPage(item->data(Qt::UserRole).toInt());
}

// ---- Save and print ----------------------------------------------------------

void TLabelsFromData::setRunning(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->GroupBox1, ui->GroupBox2, ui->GroupBox3, ui->GroupBox4, ui->SavePdf,
             ui->PrintSheets, ui->CloseLabels, ui->PagePrevious, ui->PageNext, ui->Zoom})
        w->setEnabled(!on);
    ui->Progress->setVisible(on);
    ui->CancelRun->setVisible(on);
    ui->CancelRun->setEnabled(on);
    if (!on)
        drawPreview();
}

void TLabelsFromData::startRun(
    std::function<bool(const RunProgress&, const std::atomic<bool>&)> work,
    std::shared_ptr<void> keepAlive) {
    cancel = false;
    ui->Progress->setRange(0, 0);
    ui->Progress->setValue(0);
    setRunning(true);
    auto failure = std::make_shared<QString>();
    const RunProgress progress = [this](int done, int total) {
        QMetaObject::invokeMethod(
            this,
            [this, done, total] {
                ui->Progress->setRange(0, total);
                ui->Progress->setValue(done);
            },
            Qt::QueuedConnection);
    };
    worker = QThread::create([work = std::move(work), progress, failure, keepAlive, this] {
        try {
            work(progress, cancel);
        } catch (const UserError& e) {
            *failure = e.text();
        } catch (const std::exception& e) {
            *failure = QString::fromUtf8(e.what());
        }
    });
    connect(worker, &QThread::finished, this, [this, failure] {
        worker->deleteLater();
        worker = nullptr;
        setRunning(false);
        refreshPreview();
        if (!failure->isEmpty())
            showWarningBox(mainWindow(), *failure);
        emit runEnded();
    });
    worker->start();
}

void TLabelsFromData::SavePdfClick() {
    refreshPreview();
    if (!current || current->labelCount() == 0)
        throw UserError(message.isEmpty() ? QStringLiteral("There are no labels to save")
                                          : message);
    QString path;
    if (choosePdfFile) {
        path = choosePdfFile();
    } else {
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Save the labels as PDF"),
                                            platform().documentsFolder() +
                                                QStringLiteral("/labels.pdf"),
                                            QStringLiteral("PDF files (*.pdf)"));
    }
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    const std::shared_ptr<LabelRun> run = current;
    startRun(
        [run, path](const RunProgress& progress, const std::atomic<bool>& stop) {
            return run->writePdf(path, progress, stop);
        },
        run);
}

void TLabelsFromData::PrintSheetsClick() {
    refreshPreview();
    const labels::Product* p = product();
    if (!p || !current || current->labelCount() == 0)
        throw UserError(message.isEmpty() ? QStringLiteral("There are no labels to print")
                                          : message);
    if (!printer)
        printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // The sheet's own paper, edge to edge: the labels stand where the
    // product's layout puts them, measured from the paper's corner.
    printer->setFullPage(true);
    printer->setPageLayout(
        QPageLayout(QPageSize(QSizeF(p->pageWidth, p->pageHeight), QPageSize::Point, QString(),
                              QPageSize::ExactMatch),
                    QPageLayout::Portrait, QMarginsF()));
    printer->setDocName(QStringLiteral("Labels"));
    if (!platform().choosePrinter(this, *printer))
        return;
    const std::shared_ptr<LabelRun> run = current;
    const std::shared_ptr<QPrinter> target = printer;
    startRun(
        [run, target](const RunProgress& progress, const std::atomic<bool>& stop) {
            return run->print(*target, progress, stop);
        },
        run);
}

void TLabelsFromData::CancelRunClick() {
    cancel = true;
    ui->CancelRun->setEnabled(false);
}

void TLabelsFromData::HelpLabelsClick() {
    openForUser(mainWindow(), {QStringLiteral("The help"), QStringLiteral("a web browser"),
                               helpPage(), QStringLiteral("open"), QString()});
}

void TLabelsFromData::CloseLabelsClick() {
    close();
}

// ---- Events ------------------------------------------------------------------

void TLabelsFromData::showEvent(QShowEvent* event) {
    PlacedDialog::showEvent(event);
    window = source.take ? source.take() : BarCodeSnapshot();
    ui->BarCodeInfo->setText(
        window.data.isEmpty()
            ? QStringLiteral("The data box of the main window is empty.")
            : QStringLiteral(
                  "Every label gets the bar code of \u201c%1\u201d, the data of the main "
                  "window.")
                  .arg(window.data));
    loadCatalogue();
    fillProducts();
    if (ui->FollowWindow->isChecked())
        applyWindowOptions();
    loadCsvHead();
    refreshPreview();
}

void TLabelsFromData::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        runGuarded([this] { HelpLabelsClick(); });
        return;
    }
    PlacedDialog::keyPressEvent(event);
}

void TLabelsFromData::closeEvent(QCloseEvent* event) {
    if (running()) {
        // A run stops first; the dialog closes when the user closes it again.
        CancelRunClick();
        event->ignore();
        return;
    }
    PlacedDialog::closeEvent(event);
    if (source.focusData)
        source.focusData();
}

void TLabelsFromData::reject() {
    if (running()) {
        CancelRunClick();
        return;
    }
    PlacedDialog::reject();
    if (source.focusData)
        source.focusData();
}

} // namespace tavimo
