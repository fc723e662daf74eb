#include "tconvert2.h"

#include "exportrender.h"
#include "imagewriters.h"
#include "platform.h"
#include "tform1.h"
#include "ui_TConvert2.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>

namespace tavimo {

namespace {

// Where the dialog stands, from the main window's top-left corner.
constexpr QPoint kOffset(160, 180);

template <class T> T* control(const TForm1* form, const char* name) {
    T* found = form->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw UserError(QStringLiteral("The main window has no control %1").arg(name));
    return found;
}

int validFilterIndex(int index) {
    return (index >= 1 && index <= 3) ? index : 4;
}

} // namespace

TConvert2::TConvert2(TForm1* mainWindow)
    : PlacedDialog(mainWindow, kOffset), mainWindow(mainWindow),
      ui(std::make_unique<Ui::TConvert2>()),
      filter(kExportInitialFilterIndex) {
    ui->setupUi(this);
    setFixedSize(size());

    setFont(uiFont(11));
    ui->GroupBox1->setFont(uiFont(11, true));
    for (QWidget* child : ui->GroupBox1->findChildren<QWidget*>())
        child->setFont(uiFont(11));
    ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    ui->MakeGraphic->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->MakeGraphic, &QPushButton::clicked, this,
            [this] { runGuarded([this] { MakeGraphicClick(); }); });
}

TConvert2::~TConvert2() = default;

int TConvert2::resolution() const {
    if (ui->RB1200->isChecked())
        return 1200;
    if (ui->RB900->isChecked())
        return 900;
    if (ui->RB600->isChecked())
        return 600;
    return 300;
}

void TConvert2::setResolution(int dpi) {
    switch (dpi) {
    case 1200:
        ui->RB1200->setChecked(true);
        break;
    case 900:
        ui->RB900->setChecked(true);
        break;
    case 600:
        ui->RB600->setChecked(true);
        break;
    default:
        ui->RB300->setChecked(true);
        break;
    }
}

void TConvert2::setFilterIndex(int index) {
    filter = validFilterIndex(index);
}

ExportInput TConvert2::exportInput() const {
    if (!mainWindow)
        throw UserError(QStringLiteral("There is no bar code to export"));
    ExportInput in;
    in.fontString = control<QLineEdit>(mainWindow, "BarTextOut")->text();
    in.faceName = mainWindow->BarCodeFontName();
    in.widthPoints = mainWindow->widthValue();
    switch (resolution()) {
    case 1200:
        in.resolution = ExportResolution::R1200;
        break;
    case 900:
        in.resolution = ExportResolution::R900;
        break;
    case 600:
        in.resolution = ExportResolution::R600;
        break;
    default:
        in.resolution = ExportResolution::R300;
        break;
    }
    in.heightA = control<QRadioButton>(mainWindow, "FontA")->isChecked();
    const Mode mode = mainWindow->mode();
    in.humanReadable = (mode == Mode::SCC14 || mode == Mode::SSCC18) &&
                       control<QCheckBox>(mainWindow, "HumanReadable")->isChecked();
    const std::u32string& line = mainWindow->LastBarCode.humanReadableText;
    in.humanReadableText = QString::fromUcs4(line.data(), qsizetype(line.size()));
    return in;
}

void TConvert2::MakeGraphicClick() {
    // Everything that can refuse the export does so before the file is asked
    // for: a bad Width, or a picture too large to make.
    const QImage image = renderExport(exportInput());

    int index = filter;
    const QString chosen = chooseFile ? chooseFile(index) : runSaveDialog(index);
    if (chosen.isEmpty())
        return;
    filter = validFilterIndex(index);
    lastChosen = chosen;
    writeImage(image, exportFileName(chosen, filter), formatForFilter(filter));
}

QFileDialog& TConvert2::saveDialogForUse() {
    // Built when the first picture is saved, not at start: a file dialog opens
    // in the folder that any Qt program last visited and reads it at once, and
    // one that is never built writes no file-dialog settings at exit. It opens
    // in the documents folder and lives on, so it keeps its history for the run.
    if (!saveDialog) {
        saveDialog = new QFileDialog(this, QString(), platform().documentsFolder());
        saveDialog->setObjectName(QStringLiteral("SaveDialog1"));
        saveDialog->setAcceptMode(QFileDialog::AcceptSave);
        saveDialog->setFileMode(QFileDialog::AnyFile);
        saveDialog->setDefaultSuffix(QString::fromLatin1(kExportDefaultSuffix));
        saveDialog->setNameFilters(exportQtFilter().split(QStringLiteral(";;")));
    }
    return *saveDialog;
}

QString TConvert2::runSaveDialog(int& filterIndex) {
    QFileDialog& dialog = saveDialogForUse();
    // The program's own folder is seldom writable on Linux; the user's
    // documents are where the pictures go. A name chosen earlier in this run
    // brings back its own folder.
    dialog.setDirectory(platform().documentsFolder());
    if (!lastChosen.isEmpty())
        dialog.selectFile(lastChosen);
    const QStringList filters = dialog.nameFilters();
    dialog.selectNameFilter(filters.value(validFilterIndex(filterIndex) - 1));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return QString();
    const int chosenFilter = exportFilterIndex(dialog.selectedNameFilter());
    if (chosenFilter > 0)
        filterIndex = chosenFilter;
    return files.constFirst();
}

} // namespace tavimo
