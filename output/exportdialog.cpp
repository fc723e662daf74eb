#include "exportdialog.h"

#include "guarded.h"
#include "platform.h"
#include "ui_ExportDialog.h"
#include "uifont.h"
#include "usererror.h"
#include <tavimo/picture/exportrender.h>
#include <tavimo/picture/imagewriters.h>
#include <tavimo/picture/vectorwriter.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRadioButton>
#include <QStyle>
#include <QEventLoop>
#include <QThread>

#include <exception>

#include <optional>

namespace tavimo {

namespace {

// Where the dialog stands, from the main window's top-left corner.
constexpr QPoint kOffset(160, 180);

int validFilterIndex(int index) {
    return exportFilter(index).index;
}

// The save dialog's filter entries in Qt's form: "Windows BMP file (*.bmp)".
QStringList qtFilterEntries() {
    QStringList entries;
    for (const std::string& entry : exportFilterEntries())
        entries << QString::fromStdString(entry);
    return entries;
}

// The 1-based filter index of a Qt filter entry, 0 when it is none of them.
int qtFilterIndex(const QString& entry) {
    return int(qtFilterEntries().indexOf(entry)) + 1;
}

// The filter index of the format a typed file name's extension names (".png",
// ".JPEG", …), if it names one of the formats written here. The leading dot of
// a hidden file's name is no extension.
std::optional<int> typedFilterIndex(const QString& chosen) {
    const QString name = QFileInfo(chosen).fileName();
    if (name.lastIndexOf(QLatin1Char('.')) <= 0)
        return std::nullopt;
    const std::optional<ImageFormat> format = formatOfFileName(QFile::encodeName(name).toStdString());
    if (!format)
        return std::nullopt;
    return exportFilterIndexOf(*format);
}

// The file suffix of a filter index, without its dot.
QString filterSuffix(int filterIndex) {
    const std::string_view suffix = exportFilterSuffix(filterIndex);
    return QString::fromLatin1(suffix.data(), qsizetype(suffix.size()));
}

} // namespace

ExportDialog::ExportDialog(QWidget* mainWindow, SnapshotSource source)
    : PlacedDialog(mainWindow, kOffset), source(std::move(source)),
      ui(std::make_unique<Ui::ExportDialog>()), filter(kExportInitialFilterIndex) {
    ui->setupUi(this);
    setFixedSize(size());

    setFont(uiFont(11));
    ui->resolutionGroup->setFont(uiFont(11, true));
    for (QWidget* child : ui->resolutionGroup->findChildren<QWidget*>())
        child->setFont(uiFont(11));
    ui->exitButton->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    ui->saveAsButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    connect(ui->exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->saveAsButton, &QPushButton::clicked, this,
            guarded(this, &ExportDialog::saveAs));
}

ExportDialog::~ExportDialog() = default;

int ExportDialog::resolution() const {
    if (ui->dpi1200->isChecked())
        return 1200;
    if (ui->dpi900->isChecked())
        return 900;
    if (ui->dpi600->isChecked())
        return 600;
    return 300;
}

void ExportDialog::setResolution(int dpi) {
    QRadioButton* const buttons[] = {ui->dpi300, ui->dpi600, ui->dpi900, ui->dpi1200};
    const ExportResolutionChoice& chosen = exportResolution(dpi);
    buttons[&chosen - kExportResolutions.data()]->setChecked(true);
}

void ExportDialog::setFilterIndex(int index) {
    filter = validFilterIndex(index);
}

ExportInput ExportDialog::exportInput() const {
    if (!source.take)
        throw UserError(QStringLiteral("There is no bar code to export"));
    const BarCodeSnapshot now = source.take();
    if (!now.made)
        throw UserError(QStringLiteral("There is no bar code to export"));
    // Height D stands for a window with no height chosen.
    const char letter = now.heightLetter ? now.heightLetter : 'd';
    return makeExportInput(*now.made, now.humanReadable, letter, now.width.value(), resolution());
}

void ExportDialog::saveAs() {
    // Everything that can refuse the export does so before the file is asked
    // for: a bad Width, or a picture too large to make. The layout says so
    // without drawing anything.
    const ExportInput input = exportInput();
    layoutExport(input);

    int index = filter;
    QString offered = lastChosen;
    for (;;) {
        suffixFromDialog = false;
        const QString chosen = chooseFile ? chooseFile(index) : runSaveDialog(index, offered);
        if (chosen.isEmpty())
            return;
        // The name is settled first, so that the question names the file
        // that is written; No brings the save dialog back. A typed extension
        // of a format written here wins over the selected filter ("main.png"
        // with the GIF filter is a PNG picture); any other name gets the
        // selected format's extension.
        const std::optional<int> typed =
            suffixFromDialog ? std::nullopt : typedFilterIndex(chosen);
        const int chosenFilter = typed.value_or(validFilterIndex(index));
        const QString path = typed ? chosen : savedFileName(chosen, chosenFilter);
        if (QFileInfo::exists(path) &&
            !platform().question(this,
                                 QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                     .arg(QDir::toNativeSeparators(path)))) {
            offered = chosen;
            continue;
        }
        filter = chosenFilter;
        lastChosen = chosen;
        writeOffThread(input, QFile::encodeName(path).toStdString(), exportFilter(filter).format);
        return;
    }
}

void ExportDialog::writeOffThread(const ExportInput& input, const std::string& path,
                                  ImageFormat format) {
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            // Only a picture format is rendered to pixels; a PDF, SVG or EPS
            // file is drawn from the layout.
            const Picture picture = isVectorFormat(format) ? Picture() : renderExport(input);
            writeExport(input, picture, path, format);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // The window keeps painting meanwhile; what the user does waits until
    // the file is written, so no second export starts under this one.
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}

QString savedFileName(const QString& chosen, int filterIndex) {
    return QFile::decodeName(QByteArray::fromStdString(
        exportFileName(QFile::encodeName(chosen).toStdString(), filterIndex)));
}

QFileDialog& ExportDialog::saveDialogForUse() {
    // Built when the first picture is saved, not at start: a file dialog opens
    // in the folder that any Qt program last visited and reads it at once, and
    // one that is never built writes no file-dialog settings at exit. It opens
    // in the documents folder and lives on, so it keeps its history for the run.
    if (!saveDialog) {
        saveDialog = new QFileDialog(this, QString(), platform().documentsFolder());
        saveDialog->setObjectName(QStringLiteral("saveDialog"));
        saveDialog->setAcceptMode(QFileDialog::AcceptSave);
        saveDialog->setFileMode(QFileDialog::AnyFile);
        saveDialog->setNameFilters(qtFilterEntries());
        // The overwrite question is asked once the file name has its format's
        // extension (saveAs); a name typed without an extension gets
        // the one of the format chosen in the dialog.
        saveDialog->setOption(QFileDialog::DontConfirmOverwrite);
        connect(saveDialog, &QFileDialog::filterSelected, saveDialog,
                [dialog = saveDialog](const QString& entry) {
                    dialog->setDefaultSuffix(filterSuffix(qtFilterIndex(entry)));
                });
    }
    return *saveDialog;
}

QString ExportDialog::runSaveDialog(int& filterIndex, const QString& offered) {
    QFileDialog& dialog = saveDialogForUse();
    // The program's own folder is seldom writable on Linux; the user's
    // documents are where the pictures go. A name chosen earlier in this run
    // brings back its own folder.
    dialog.setDirectory(platform().documentsFolder());
    if (!offered.isEmpty())
        dialog.selectFile(offered);
    const QStringList filters = dialog.nameFilters();
    dialog.selectNameFilter(filters.value(validFilterIndex(filterIndex) - 1));
    dialog.setDefaultSuffix(filterSuffix(filterIndex));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return QString();
    const int chosenFilter = qtFilterIndex(dialog.selectedNameFilter());
    if (chosenFilter > 0)
        filterIndex = chosenFilter;
    // The dialog appends its default suffix to a name typed without one; when
    // that suffix is not the selected format's, it is the dialog's, not the
    // user's, and the selected format decides.
    const QString file = files.constFirst();
    suffixFromDialog = !dialog.defaultSuffix().isEmpty() &&
                       QFileInfo(file).suffix() == dialog.defaultSuffix() &&
                       dialog.defaultSuffix() != filterSuffix(filterIndex);
    return file;
}

} // namespace tavimo
