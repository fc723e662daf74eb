#include "labeltemplatedialog.h"

#include "clipboard.h"
#include "guarded.h"
#include "platform.h"
#include "ui_LabelTemplateDialog.h"
#include "uifont.h"

#include <QFileInfo>
#include <QRadioButton>
#include <QStyle>

namespace tavimo {

namespace {

// The template documents of the eight listed sheets, in the product folder.
constexpr const char* kTemplates[] = {"qf167.rtf", "qf570.rtf", "qf060.rtf", "qf161.rtf",
                                      "qf162.rtf", "qf197.rtf", "qf163.rtf", "qf164.rtf"};
constexpr const char* kCustomTemplate = "custom.rtf";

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

int LabelTemplateDialog::labelSize() const {
    const QRadioButton* sizes[] = {ui->size5167, ui->size6570, ui->size5160, ui->size5161, ui->size5162,
                                   ui->size5197, ui->size5163, ui->size5164, ui->sizeCustom};
    for (int i = 0; i < 9; ++i) {
        if (sizes[i]->isChecked())
            return i + 1;
    }
    return 9;
}

void LabelTemplateDialog::setLabelSize(int size) {
    QRadioButton* sizes[] = {ui->size5167, ui->size6570, ui->size5160, ui->size5161, ui->size5162,
                             ui->size5197, ui->size5163, ui->size5164, ui->sizeCustom};
    sizes[(size >= 1 && size <= 8) ? size - 1 : 8]->setChecked(true);
}

bool LabelTemplateDialog::explain() const {
    return ui->explainPasteBox->isChecked();
}

void LabelTemplateDialog::setExplain(bool on) {
    ui->explainPasteBox->setChecked(on);
}

QString LabelTemplateDialog::templateFileName(int size) {
    return QString::fromLatin1((size >= 1 && size <= 8) ? kTemplates[size - 1] : kCustomTemplate);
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
        if (size > 8)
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
