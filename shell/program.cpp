#include "program.h"

#include "platform.h"
#include "restore.h"
#include "runguarded.h"
#include "settingsfile.h"
#include "usersetup.h"
#include <tavimo/version.h>

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <memory>

namespace tavimo {

namespace {

// Swallows every tool tip of the application.
class NoHints : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

// The warning of a first start whose set-up of the product folder failed.
QString setUpWarning(const QString& folder, const UserSetup& setup) {
    if (!setup.folderReady) {
        return QStringLiteral(
                   "The folder %1 is missing and could not be created (%2).\n\n"
                   "Tavimo keeps your settings and label templates there. Check that your "
                   "documents folder exists and that you may write to it, then start Tavimo "
                   "again, or create the folder in a terminal with:\n"
                   "    mkdir -p \"%1\" && tavimo-setup\n\n"
                   "Until then nothing you set is saved.")
            .arg(folder, setup.problem);
    }
    return QStringLiteral("The folder %1 was created, but setting it up could not finish: %2.\n\n"
                          "Re-install Tavimo (for example: sudo apt-get install --reinstall "
                          "tavimo), then run tavimo-setup in a terminal to finish it.")
        .arg(folder, setup.problem);
}

QString facesWarning(const QString& problem) {
    return QStringLiteral("The bar code faces could not be installed for your other programs: "
                          "%1.\n\n"
                          "Until they are, a bar code you copy pastes as plain letters. Install "
                          "them in a terminal with:\n"
                          "    tavimo-setup")
        .arg(problem);
}

QString facesInstalledMessage(const FaceSetup& faces) {
    return QStringLiteral("The Strivane bar code faces were installed for your other programs "
                          "(%1 faces, in %2), so that a bar code you copy pastes as bars.")
        .arg(faces.installed)
        .arg(faces.folder);
}

} // namespace

void LoadWindowSettings(IniDocument& settings, MainWindow& form, DialogChoices& choices,
                        SettingsState& state) {
    if (const std::optional<WindowSettings> window =
            LoadSettings(settings, form.pos(), choices, state))
        form.applySettings(*window);
}

void SaveWindowSettings(IniDocument& settings, const MainWindow& form,
                        const DialogChoices& choices) {
    SaveSettings(settings, form.settings(), choices);
}

void LoadWindowSettings(MainWindow& form, DialogChoices& choices, SettingsState& state) {
    IniDocument settings = OpenSettingsDocument();
    LoadWindowSettings(settings, form, choices, state);
}

void SaveWindowSettings(const MainWindow& form, const DialogChoices& choices) {
    IniDocument settings = OpenSettingsDocument();
    SaveWindowSettings(settings, form, choices);
    settings.save();
}

Program::Program()
    : clipboardWarning(&window), tip(&window), about(&window, [this] { window.focusData(); }),
      labelDialog(&window, window.labelsSource()), exportDialog(&window, window.exportSource()),
      reminder(&window, [this] { window.focusData(); }),
      labelsFromData(&window, {[this] { return window.snapshot(); }, [this] { window.focusData(); }}) {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tavimo/icons/tavimo.svg")));
    window.windows.clipboardWarning = &clipboardWarning;
    window.windows.tip = &tip;
    window.windows.about = &about;
    window.windows.labelDialog = &labelDialog;
    window.windows.exportDialog = &exportDialog;
    window.windows.labelsFromData = &labelsFromData;
    labelDialog.offerRestore = [this](const QString& missing) {
        return offerRestore(&window, missing, settingsFilePath());
    };
    window.startUp = [this] { runStartUpWork(); };
    window.closing = [this] { saveAtClose(); };
    window.tipsAtStartChanged = [this](bool on) {
        if (settings) // saved at close
            settings->writeBool(settingsfile::kTipOfTheDay, settingsfile::tips::kEnabled, on);
    };
}

Program::~Program() {
    if (faceInstaller)
        faceInstaller->wait();
}

DialogChoices Program::currentChoices() const {
    DialogChoices c;
    c.resolution = exportDialog.resolution();
    c.filterIndex = exportDialog.filterIndex();
    c.labelSize = labelDialog.labelSize();
    c.labelExplain = labelDialog.explain();
    return c;
}

void Program::applyChoices(const DialogChoices& c) {
    exportDialog.setResolution(c.resolution);
    exportDialog.setFilterIndex(c.filterIndex);
    labelDialog.setLabelSize(c.labelSize);
    labelDialog.setExplain(c.labelExplain);
}

void Program::switchOffHints() {
    qApp->installEventFilter(new NoHints(qApp));
}

void Program::runStartUpWork() {
    about.showVersion();
    for (QWidget* w : QApplication::allWidgets())
        w->setToolTipDuration(6000);

    // Whatever the settings file does (a read-only file stops this part at
    // its first write, with the error shown), the window is set up.
    runGuarded([this] { startFromProductFolder(); });
    window.updateInfoPanel();
    window.selectData();
}

void Program::firstStartSetUp(const QString& folder) {
    // A package cannot prepare each user's folder, so the first start does
    // the per-user set-up that tavimo-setup does, and warns only when it fails.
    const UserSetup setup = setUpProductFolder(dataFolder(), folder, settingsFilePath());
    if (!setup.problem.isEmpty())
        platform().warning(&window, setUpWarning(folder, setup));
    // The faces for the user's other programs, so that a copied bar code
    // pastes as bars: installed when fontconfig does not find them, off the
    // window's thread, so the window answers meanwhile.
    auto faces = std::make_shared<FaceSetup>();
    faceInstaller.reset(QThread::create(
        [faces, data = dataFolder()] { *faces = installFaces(data); }));
    QObject::connect(faceInstaller.get(), &QThread::finished, &window, [this, faces] {
        if (!faces->problem.isEmpty())
            platform().warning(&window, facesWarning(faces->problem));
        else if (faces->installed > 0)
            platform().information(&window, facesInstalledMessage(*faces));
    });
    faceInstaller->start();
}

void Program::startFromProductFolder() {
    const QString folder = productFolder();
    if (!QDir(folder).exists())
        firstStartSetUp(folder);
    state.productFolderFound = QDir(folder).exists();
    if (!state.productFolderFound)
        return;
    settings.emplace(OpenSettingsDocument());
    tip.settings = &*settings;
    DialogChoices choices = currentChoices();
    LoadWindowSettings(*settings, window, choices, state);
    applyChoices(choices);
    labelsFromData.applyChoices(LoadLabelsFromData(*settings));
    if (state.hintsOff)
        switchOffHints();

    if (state.monthToday - state.monthInstalled <= 100) {
        const QString file = settingsFilePath();
        if (settings->sectionExists(settingsfile::kTipOfTheDay) ||
            offerRestore(&window, TipDialog::fileMissingText(file), file)) {
            settings->reload(); // the tips put back
            window.setTipsAtStart(
                settings->readBool(settingsfile::kTipOfTheDay, settingsfile::tips::kEnabled, true));
            if (window.tipsAtStart())
                tip.exec();
        }
    } else {
        reminder.stopUpdateReminder = false;
        reminder.exec();
        if (reminder.stopUpdateReminder) {
            // The user's answer is stored when given, a write of its own,
            // so that a crash does not bring the reminder back.
            settings->writeInteger(settingsfile::kSettings, settingsfile::window::kInstallMonth,
                                   YearMonthToday());
            settings->save();
            reminder.stopUpdateReminder = false;
        }
        window.setTipsAtStart(
            settings->readBool(settingsfile::kTipOfTheDay, settingsfile::tips::kEnabled, true));
    }
}

void Program::saveAtClose() {
    if (state.productFolderFound && settings) {
        // The close's one write: the window, the dialogs' choices and
        // whatever the run changed in the document (tips).
        SaveWindowSettings(*settings, window, currentChoices());
        SaveLabelsFromData(*settings, labelsFromData.choices());
        settings->save();
    }
}

} // namespace tavimo
