#include "labeltemplatedialog.h"

#include "clipboard.h"
#include "guarded.h"
#include "platform.h"
#include "ui_LabelTemplateDialog.h"
#include "uifont.h"

#include <tavimo/labels/sheets.h>

#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>

namespace tavimo {

namespace {

// The listed sheets come from the label module's table; their templates lie
// in the product folder beside the user's own custom one.
constexpr const char* kCustomTemplate = "custom.rtf";

// The rows of the three columns: the first row's top and the pitch, within
// their group boxes, which the form makes tall enough for eight listed sheets
// and the custom row.
constexpr int kFirstRowY = 20;
constexpr int kRowPitch = 18;
constexpr int kRowHeight = 17;
// The size selected before the settings say otherwise: Avery 5161, as in a
// new settings file.
constexpr int kDefaultLabelSize = 4;

int listedCount() {
    return int(labels::dialogSheetTable().size());
}

// Where the dialog stands, from the main window's top-left corner.
constexpr QPoint kOffset(135, 25);

// The product folder as messages and the shell see it: without its final "/".
QString folderForDisplay() {
    QString folder = productFolder();
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString missingCustomMessage(const QString& folder) {
    return QStringLiteral("You have not yet defined a custom template. Make your\n"
                          "own label template, name the file custom.rtf, and place\n"
                          "this file in the:\n"
                          "%1 folder.")
        .arg(folder);
}

QString missingTemplateMessage(const QString& file, const QString& folder) {
    return QStringLiteral("The label template %1 is missing from the folder\n"
                          "%2")
        .arg(file, folder);
}

const QString kExplanation = QStringLiteral("To add your bar code to a label, place\n"
                                            "the cursor in any label on the form,\n"
                                            "then on the menu bar click on Edit, Paste\n"
                                            "or just enter a Ctrl-V.");

} // namespace

LabelTemplateDialog::LabelTemplateDialog(QWidget* mainWindow, SnapshotSource source)
    : PlacedDialog(mainWindow, kOffset), mainWindow(mainWindow), source(std::move(source)),
      ui(std::make_unique<Ui::LabelTemplateDialog>()) {
    ui->setupUi(this);
    setFixedSize(size());
    addSheetRows();
    setLabelSize(kDefaultLabelSize);

    setFont(uiFont(11));
    ui->questionCaption->setFont(uiFont(12, true));
    for (QWidget* box : {ui->sizeGroup, ui->perSheetGroup, ui->numberGroup}) {
        box->setFont(uiFont(11, true));
        for (QWidget* child : box->findChildren<QWidget*>())
            child->setFont(uiFont(11));
    }
    ui->returnButton->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    ui->printButton->setIcon(style()->standardIcon(QStyle::SP_FileIcon));

    connect(ui->printButton, &QPushButton::clicked, this, guarded(this, &LabelTemplateDialog::printLabels));
    connect(ui->returnButton, &QPushButton::clicked, this, guarded(this, &LabelTemplateDialog::returnToWindow));
}

LabelTemplateDialog::~LabelTemplateDialog() = default;

void LabelTemplateDialog::addSheetRows() {
    // One row for each listed sheet, in the table's order, named by its label
    // number (size5160, perSheet5160, number5160); the custom row follows them.
    const auto row = [](int index) { return kFirstRowY + index * kRowPitch; };
    int index = 0;
    for (const labels::DialogSheet& sheet : labels::dialogSheetTable()) {
        const QString part = QString::fromLatin1(sheet.part.data(), qsizetype(sheet.part.size()));
        auto* button = new QRadioButton(
            QString::fromLatin1(sheet.caption.data(), qsizetype(sheet.caption.size())),
            ui->sizeGroup);
        button->setObjectName(QStringLiteral("size") + part);
        button->setGeometry(10, row(index), 100, kRowHeight);
        sheetButtons.push_back(button);

        auto* perSheet = new QLabel(QString::number(sheet.labelsPerSheet()), ui->perSheetGroup);
        perSheet->setObjectName(QStringLiteral("perSheet") + part);
        perSheet->setGeometry(12, row(index), 80, kRowHeight);

        auto* number = new QLabel(part, ui->numberGroup);
        number->setObjectName(QStringLiteral("number") + part);
        number->setGeometry(12, row(index), 80, kRowHeight);
        ++index;
    }
    for (QWidget* custom :
         {static_cast<QWidget*>(ui->sizeCustom), static_cast<QWidget*>(ui->perSheetCustom),
          static_cast<QWidget*>(ui->numberCustom)})
        custom->move(custom->x(), row(index));

    // Tab goes through the sizes in order, then to the custom size, the
    // option and the buttons. The new buttons came last in the focus chain;
    // the form's later controls go behind the first of them, then each
    // further button behind the one before it (Qt moves nothing behind the
    // chain's last widget).
    if (sheetButtons.empty())
        return;
    QWidget* before = sheetButtons.front();
    for (QWidget* next :
         {static_cast<QWidget*>(ui->sizeCustom), static_cast<QWidget*>(ui->explainPasteBox),
          static_cast<QWidget*>(ui->returnButton), static_cast<QWidget*>(ui->printButton)}) {
        setTabOrder(before, next);
        before = next;
    }
    for (std::size_t i = 1; i < sheetButtons.size(); ++i)
        setTabOrder(sheetButtons[i - 1], sheetButtons[i]);
}

int LabelTemplateDialog::labelSize() const {
    for (int i = 0; i < int(sheetButtons.size()); ++i) {
        if (sheetButtons[std::size_t(i)]->isChecked())
            return i + 1;
    }
    return listedCount() + 1;
}

void LabelTemplateDialog::setLabelSize(int size) {
    if (size >= 1 && size <= int(sheetButtons.size()))
        sheetButtons[std::size_t(size - 1)]->setChecked(true);
    else
        ui->sizeCustom->setChecked(true);
}

bool LabelTemplateDialog::explain() const {
    return ui->explainPasteBox->isChecked();
}

void LabelTemplateDialog::setExplain(bool on) {
    ui->explainPasteBox->setChecked(on);
}

QString LabelTemplateDialog::templateFileName(int size) {
    if (size < 1 || size > listedCount())
        return QString::fromLatin1(kCustomTemplate);
    const std::string_view file = labels::dialogSheetTable()[std::size_t(size - 1)].templateFile;
    return QString::fromLatin1(file.data(), qsizetype(file.size()));
}

void LabelTemplateDialog::printLabels() {
    // The bar code goes to the clipboard first, so that it is there to paste
    // even when the template turns out to be missing.
    if (source.take) {
        const BarCodeSnapshot now = source.take();
        refuseUnusableWidth(now.width);
        CopyPreviewToClipboard(now);
    }
    if (source.focusData)
        source.focusData();
    const int size = labelSize();
    const QString file = templateFileName(size);
    const QString folder = folderForDisplay();
    if (!QFileInfo(productFolder() + file).isFile()) {
        // A listed template is one the set-up step copies, so it can be put
        // back; the custom one is the user's own.
        bool restored = false;
        if (size > listedCount())
            showWarningBox(mainWindow, missingCustomMessage(folder));
        else if (offerRestore)
            restored = offerRestore(missingTemplateMessage(file, folder)) &&
                       QFileInfo(productFolder() + file).isFile();
        else
            showWarningBox(mainWindow, missingTemplateMessage(file, folder) +
                                           QStringLiteral("\n\nRun tavimo-setup in a terminal "
                                                          "to put it back."));
        if (!restored) {
            close();
            return;
        }
    }
    if (ui->explainPasteBox->isChecked())
        showWarningBox(mainWindow, kExplanation);
    // The name goes with the folder to open it in, as the shell takes it.
    openForUser(mainWindow, {QStringLiteral("The label template"),
                             QStringLiteral("a word processor such as LibreOffice Writer"), file,
                             QStringLiteral("open"), folder});
    close();
}

void LabelTemplateDialog::returnToWindow() {
    if (source.focusData)
        source.focusData();
    close();
}

} // namespace tavimo
