#include "labelsfromdatadialog.h"

#include "guarded.h"
#include "platform.h"
#include "ui_labelsfromdatadialog.h"
#include "uifont.h"
#include "usererror.h"

#include <tavimo/labels/sheets.h>
#include <tavimo/modes.h>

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

// The Mode list holds every mode of the encoder's table, in its order.
Mode modeAt(int index) {
    const auto modes = Modes();
    return modes[std::size_t(std::clamp(index, 0, int(modes.size()) - 1))].mode;
}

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

LabelsFromDataDialog::LabelsFromDataDialog(QWidget* mainWindow, SnapshotSource source)
    : PlacedDialog(mainWindow, kOffset), source(std::move(source)),
      ui(std::make_unique<Ui::LabelsFromDataDialog>()) {
    ui->setupUi(this);
    setFixedSize(size());

    setFont(uiFont(11));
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
    ui->modeBox->setCurrentIndex(1);
    ui->previewArea->setWidget(ui->previewPage);
    ui->previewArea->setBackgroundRole(QPalette::Dark);
    ui->previewPage->setAlignment(Qt::AlignCenter);
    ui->previewPage->setWordWrap(true);
    ui->csvTable->horizontalHeader()->setStretchLastSection(true);
    ui->csvTable->verticalHeader()->setVisible(false);
    ui->csvTable->verticalHeader()->setDefaultSectionSize(ui->csvTable->fontMetrics().height() + 6);
    ui->sequenceFirstEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,18}")), this));
    ui->progressBar->setVisible(false);
    ui->cancelButton->setVisible(false);

    previewTimer.setSingleShot(true);
    previewTimer.setInterval(150);
    connect(&previewTimer, &QTimer::timeout, this, guarded(this, &LabelsFromDataDialog::refreshPreview));

    connect(ui->productSearch, &QLineEdit::textChanged, this,
            guarded(this, &LabelsFromDataDialog::fillProducts));
    connect(ui->productList, &QListWidget::currentRowChanged, this,
            guarded(this, &LabelsFromDataDialog::productChanged));
    for (QRadioButton* b : {ui->csvDataButton, ui->sequenceDataButton, ui->barCodeDataButton})
        connect(b, &QRadioButton::toggled, this, guarded([this](bool on) {
                    if (on)
                        dataKindChanged();
                }));
    connect(ui->csvFileEdit, &QLineEdit::editingFinished, this, guarded([this] {
                loadCsvHead();
                schedulePreview();
            }));
    connect(ui->browseCsvButton, &QPushButton::clicked, this,
            guarded(this, &LabelsFromDataDialog::browseCsv));
    connect(ui->sequenceFirstEdit, &QLineEdit::textChanged, this,
            guarded(this, &LabelsFromDataDialog::schedulePreview));
    for (QSpinBox* box : {ui->sequenceStepBox, ui->sequenceCountBox, ui->sequenceDigitsBox, ui->barCodeCountBox,
                          ui->copiesBox, ui->firstPositionBox})
        connect(box, &QSpinBox::valueChanged, this,
                guarded(this, &LabelsFromDataDialog::schedulePreview));
    for (QComboBox* box : {ui->barCodeFieldBox, ui->textLine1Box, ui->textLine2Box, ui->textLine3Box})
        connect(box, &QComboBox::currentTextChanged, this,
                guarded(this, &LabelsFromDataDialog::schedulePreview));
    connect(ui->followWindowBox, &QCheckBox::toggled, this,
            guarded(this, &LabelsFromDataDialog::followWindowChanged));
    connect(ui->modeBox, &QComboBox::currentIndexChanged, this,
            guarded(this, &LabelsFromDataDialog::schedulePreview));
    for (QCheckBox* box : {ui->humanReadableBox, ui->uccEanBox, ui->noQuotesBox})
        connect(box, &QCheckBox::toggled, this, guarded(this, &LabelsFromDataDialog::schedulePreview));
    connect(ui->previousPageButton, &QToolButton::clicked, this, guarded([this] { showPage(page - 1); }));
    connect(ui->nextPageButton, &QToolButton::clicked, this, guarded([this] { showPage(page + 1); }));
    connect(ui->zoomBox, &QComboBox::currentIndexChanged, this,
            guarded(this, &LabelsFromDataDialog::drawPreview));
    connect(ui->failureList, &QListWidget::itemClicked, this,
            guarded(this, &LabelsFromDataDialog::failureClicked));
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
    followWindowChanged();
}

LabelsFromDataDialog::~LabelsFromDataDialog() {
    if (worker) {
        cancel = true;
        worker->wait();
    }
}

QString LabelsFromDataDialog::helpPage() {
    return dataFolder() + QStringLiteral("/help/cmd-labelsdata.htm");
}

// ---- Choices ---------------------------------------------------------------

LabelsFromDataChoices LabelsFromDataDialog::choices() const {
    LabelsFromDataChoices c;
    c.product = selectedProduct;
    c.data = kDataKinds[std::clamp(ui->dataPages->currentIndex(), 0, 2)];
    c.csvFile = ui->csvFileEdit->text();
    c.sequenceFirst = ui->sequenceFirstEdit->text().toLongLong();
    c.sequenceStep = ui->sequenceStepBox->value();
    c.sequenceCount =
        c.data == LabelDataKind::BarCode ? ui->barCodeCountBox->value() : ui->sequenceCountBox->value();
    c.sequenceDigits = ui->sequenceDigitsBox->value();
    c.barCodeField = ui->barCodeFieldBox->currentText();
    for (QComboBox* line : {ui->textLine1Box, ui->textLine2Box, ui->textLine3Box})
        c.textLines << line->currentText();
    while (!c.textLines.isEmpty() && c.textLines.last().isEmpty())
        c.textLines.removeLast();
    c.followWindow = ui->followWindowBox->isChecked();
    c.mode = modeAt(ui->modeBox->currentIndex());
    c.humanReadable = ui->humanReadableBox->isChecked();
    c.uccEan = ui->uccEanBox->isChecked();
    c.noQuotes = ui->noQuotesBox->isChecked();
    c.copies = ui->copiesBox->value();
    c.firstPosition = ui->firstPositionBox->value();
    return c;
}

void LabelsFromDataDialog::applyChoices(const LabelsFromDataChoices& c) {
    applying = true;
    selectedProduct = c.product;
    ui->csvFileEdit->setText(c.csvFile);
    ui->sequenceFirstEdit->setText(QString::number(c.sequenceFirst));
    ui->sequenceStepBox->setValue(c.sequenceStep);
    ui->sequenceCountBox->setValue(c.sequenceCount);
    ui->barCodeCountBox->setValue(c.sequenceCount);
    ui->sequenceDigitsBox->setValue(c.sequenceDigits);
    ui->barCodeFieldBox->setCurrentText(c.barCodeField);
    QComboBox* lines[] = {ui->textLine1Box, ui->textLine2Box, ui->textLine3Box};
    for (int i = 0; i < 3; ++i)
        lines[i]->setCurrentText(c.textLines.value(i));
    ui->followWindowBox->setChecked(c.followWindow);
    ui->modeBox->setCurrentIndex(int(c.mode));
    ui->humanReadableBox->setChecked(c.humanReadable);
    ui->uccEanBox->setChecked(c.uccEan);
    ui->noQuotesBox->setChecked(c.noQuotes);
    ui->copiesBox->setValue(c.copies);
    ui->firstPositionBox->setValue(c.firstPosition);
    QRadioButton* kinds[] = {ui->csvDataButton, ui->sequenceDataButton, ui->barCodeDataButton};
    for (int i = 0; i < 3; ++i)
        if (kDataKinds[i] == c.data)
            kinds[i]->setChecked(true);
    applying = false;
    if (catalogue)
        fillProducts();
    dataKindChanged();
    followWindowChanged();
}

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

void LabelsFromDataDialog::fillProducts() {
    if (!catalogue)
        return;
    const QString keep = selectedProduct;
    QSignalBlocker block(ui->productList);
    ui->productList->clear();
    int row = -1;
    for (const labels::Product* p : catalogue->search(ui->productSearch->text().toStdString())) {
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
    const int index = ui->sequenceDataButton->isChecked() ? 1 : ui->barCodeDataButton->isChecked() ? 2 : 0;
    ui->dataPages->setCurrentIndex(index);
    fillFieldLists();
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
    refreshPreview();
}

void LabelsFromDataDialog::loadCsvHead() {
    ui->csvTable->clear();
    ui->csvTable->setRowCount(0);
    ui->csvTable->setColumnCount(0);
    const QString path = ui->csvFileEdit->text();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        try {
            const CsvHead head = readCsvHead(path, kCsvRows);
            ui->csvTable->setColumnCount(int(head.fields.size()));
            ui->csvTable->setHorizontalHeaderLabels(head.fields);
            ui->csvTable->setRowCount(int(head.rows.size()));
            for (int r = 0; r < int(head.rows.size()); ++r)
                for (int c = 0; c < int(head.rows[r].size()) && c < head.fields.size(); ++c)
                    ui->csvTable->setItem(r, c, new QTableWidgetItem(head.rows[r][c]));
        } catch (const UserError&) {
            // The preview says what is wrong with the file.
        }
    }
    fillFieldLists();
}

void LabelsFromDataDialog::fillFieldLists() {
    CsvHead head;
    for (int c = 0; c < ui->csvTable->columnCount(); ++c)
        if (const QTableWidgetItem* h = ui->csvTable->horizontalHeaderItem(c))
            head.fields << h->text();
    const QStringList fields = dataFields(choices(), head);
    QStringList braced;
    for (const QString& f : fields)
        braced << QLatin1Char('{') + f + QLatin1Char('}');
    for (QComboBox* box : {ui->barCodeFieldBox, ui->textLine1Box, ui->textLine2Box, ui->textLine3Box}) {
        QSignalBlocker block(box);
        const QString text = box->currentText();
        box->clear();
        if (box != ui->barCodeFieldBox)
            box->addItem(QString());
        box->addItems(braced);
        box->setCurrentText(text);
    }
    // A bar code needs a field: the first one when none is chosen, or when
    // the chosen one is a field of other data.
    const QString code = ui->barCodeFieldBox->currentText();
    const bool singleField = code.startsWith(QLatin1Char('{')) && code.endsWith(QLatin1Char('}')) &&
                             code.count(QLatin1Char('{')) == 1;
    if (!braced.isEmpty() && (code.isEmpty() || (singleField && !braced.contains(code))))
        ui->barCodeFieldBox->setCurrentText(braced.first());
}

// ---- Mode and options --------------------------------------------------------

void LabelsFromDataDialog::followWindowChanged() {
    const bool follow = ui->followWindowBox->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->modeBox, ui->humanReadableBox, ui->uccEanBox, ui->noQuotesBox})
        w->setEnabled(!follow);
    if (follow)
        applyWindowOptions();
    schedulePreview();
}

void LabelsFromDataDialog::applyWindowOptions() {
    const LabelsFromDataChoices e = effectiveChoices(choices(), window);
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
    if (!applying && isVisible() && !running())
        previewTimer.start();
}

void LabelsFromDataDialog::refreshPreview() {
    previewTimer.stop();
    loadCatalogue();
    current.reset();
    message.clear();
    ui->failureList->clear();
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
                QStringLiteral("Line %1: %2").arg(f.record).arg(f.message), ui->failureList);
            item->setData(Qt::UserRole, f.page);
        }
    }
    const bool canRun = current && current->labelCount() > 0;
    ui->saveButton->setEnabled(canRun);
    ui->printButton->setEnabled(canRun);
    showPage(current ? std::clamp(page, 0, std::max(0, current->pageCount() - 1)) : 0);
}

double LabelsFromDataDialog::previewDpi() const {
    const int percent =
        kZooms[std::clamp(ui->zoomBox->currentIndex(), 0, int(std::size(kZooms)) - 1)].percent;
    const labels::Product* p = product();
    if (percent == 0 && p && p->pageWidth > 0 && p->pageHeight > 0) {
        const QSize area = ui->previewArea->viewport()->size() - QSize(8, 8);
        return std::max(
            10.0, std::floor(std::min(area.width() / p->pageWidth, area.height() / p->pageHeight) *
                             labels::kPointsPerInch));
    }
    const double screen = logicalDpiX() > 0 ? logicalDpiX() : 96;
    return screen * (percent > 0 ? percent : 100) / 100.0;
}

void LabelsFromDataDialog::showPage(int wanted) {
    page = current ? std::clamp(wanted, 0, std::max(0, current->pageCount() - 1)) : 0;
    drawPreview();
}

void LabelsFromDataDialog::drawPreview() {
    const int pages = current ? current->pageCount() : 0;
    ui->previousPageButton->setEnabled(page > 0);
    ui->nextPageButton->setEnabled(page + 1 < pages);
    if (!current || pages == 0) {
        ui->pageNumberLabel->setText(QString());
        ui->previewPage->setPixmap(QPixmap());
        ui->previewPage->setText(current ? QStringLiteral("No labels to print.") : message);
        ui->previewPage->resize(ui->previewArea->viewport()->size());
        return;
    }
    ui->pageNumberLabel->setText(QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
    const QImage image = current->renderPage(page, previewDpi());
    ui->previewPage->setPixmap(QPixmap::fromImage(image));
    ui->previewPage->resize(image.size().expandedTo(ui->previewArea->viewport()->size()));
}

void LabelsFromDataDialog::failureClicked() {
    if (const QListWidgetItem* item = ui->failureList->currentItem())
        showPage(item->data(Qt::UserRole).toInt());
}

// ---- Save and print ----------------------------------------------------------

void LabelsFromDataDialog::setRunning(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->sheetGroup, ui->dataGroup, ui->contentGroup, ui->optionsGroup, ui->saveButton,
             ui->printButton, ui->closeButton, ui->previousPageButton, ui->nextPageButton, ui->zoomBox})
        w->setEnabled(!on);
    ui->progressBar->setVisible(on);
    ui->cancelButton->setVisible(on);
    ui->cancelButton->setEnabled(on);
    if (!on)
        drawPreview();
}

void LabelsFromDataDialog::startRun(
    std::function<bool(const RunProgress&, const std::atomic<bool>&)> work,
    std::shared_ptr<void> keepAlive) {
    cancel = false;
    ui->progressBar->setRange(0, 0);
    ui->progressBar->setValue(0);
    setRunning(true);
    auto failure = std::make_shared<QString>();
    const RunProgress progress = [this](int done, int total) {
        QMetaObject::invokeMethod(
            this,
            [this, done, total] {
                ui->progressBar->setRange(0, total);
                ui->progressBar->setValue(done);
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

void LabelsFromDataDialog::savePdf() {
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

void LabelsFromDataDialog::printSheets() {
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

void LabelsFromDataDialog::cancelRun() {
    cancel = true;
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

void LabelsFromDataDialog::showEvent(QShowEvent* event) {
    PlacedDialog::showEvent(event);
    window = source.take ? source.take() : BarCodeSnapshot();
    ui->barCodeInfo->setText(
        window.data.isEmpty()
            ? QStringLiteral("The data box of the main window is empty.")
            : QStringLiteral(
                  "Every label gets the bar code of \u201c%1\u201d, the data of the main "
                  "window.")
                  .arg(window.data));
    loadCatalogue();
    fillProducts();
    if (ui->followWindowBox->isChecked())
        applyWindowOptions();
    loadCsvHead();
    refreshPreview();
}

void LabelsFromDataDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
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
    if (source.focusData)
        source.focusData();
}

void LabelsFromDataDialog::reject() {
    if (running()) {
        cancelRun();
        return;
    }
    PlacedDialog::reject();
    if (source.focusData)
        source.focusData();
}

} // namespace tavimo
