#include "tipdialog.h"

#include "guarded.h"
#include "inifile.h"
#include "platform.h"
#include "restore.h"
#include "runguarded.h"
#include "settings.h"
#include "settingsfile.h"
#include "ui_TipDialog.h"
#include "uifont.h"

#include <QFile>
#include <QShowEvent>
#include <string>

static void initResources() {
    Q_INIT_RESOURCE(dialogs);
}

namespace tavimo {

namespace {

using settingsfile::kTips;
using settingsfile::tips::kMaximum;
using settingsfile::tips::kPosition;
constexpr const char* kTipSection = settingsfile::kTipOfTheDay;
// What a missing tip reads as; a tip stored as exactly this is missing too.
constexpr const char* kMissing = "XXXX";

// Integer steps wrap around as the file's 32-bit numbers do.
int step(int value, int by) {
    return static_cast<int>(static_cast<long long>(value) + by);
}

IniDocument tipsFile(const std::function<QString()>& path) {
    return IniDocument(std::filesystem::path(QFile::encodeName(path()).toStdString()));
}

} // namespace

QString TipDialog::fileMissingText(const QString& settingsFile) {
    return QStringLiteral("The Tip-of-the-Day file could not be found: the tips are missing "
                          "from the settings file\n%1")
        .arg(settingsFile);
}

QString TipDialog::fileBadText(const QString& settingsFile) {
    return QStringLiteral("The Tip-of-the-Day file is bad: the first tip is missing from the "
                          "settings file\n%1\n\n"
                          "Delete its sections [TipoftheDay] and [Tips], then run in a "
                          "terminal:\n"
                          "    tavimo-setup\n"
                          "which puts the tips back; it never overwrites your settings.")
        .arg(settingsFile);
}

TipDialog::TipDialog(QWidget* mainWindow)
    : PlacedDialog(mainWindow, QPoint(131, 100)), settingsPath(&settingsFilePath),
      ui(std::make_unique<Ui::TipDialog>()) {
    initResources();
    ui->setupUi(this);
    setFixedSize(300, 180);
    setFont(uiFont(11));
    ui->tipText->setFont(uiFont(11));
    ui->tipTitle->setFont(uiFont(11, true));

    connect(ui->previousButton, &QToolButton::clicked, this, guarded(this, &TipDialog::showPreviousTip));
    connect(ui->nextButton, &QToolButton::clicked, this, guarded(this, &TipDialog::showNextTip));
    connect(ui->exitButton, &QToolButton::clicked, this, &QDialog::close);
}

TipDialog::~TipDialog() = default;

void TipDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window system's own show (a restore) is no new showing of the dialog.
    if (event->spontaneous())
        return;
    guarded(this, &TipDialog::showNextTip)();
}

void TipDialog::onDocument(const std::function<void(IniDocument&)>& step) {
    if (settings) {
        step(*settings);
        return;
    }
    IniDocument own = tipsFile(settingsPath);
    step(own);
    own.save();
}

bool TipDialog::tipsThere(IniDocument& ini) {
    if (ini.sectionExists(kTipSection))
        return true;
    const QString file = settingsPath();
    if (!offerRestore(mainWindow(), fileMissingText(file), file))
        return false;
    ini.reload(); // tavimo-setup wrote the file
    return ini.sectionExists(kTipSection);
}

void TipDialog::showNextTip() {
    onDocument([this](IniDocument& ini) {
        if (!tipsThere(ini))
            return;
        ui->tipText->clear();
        int position = ini.readInteger(kTipSection, kPosition, 0);
        const int maximum = ini.readInteger(kTipSection, kMaximum, 1);
        std::string tip = ini.readString(kTips, std::to_string(position), kMissing);
        if (tip == kMissing) {
            position = 0;
            ini.writeInteger(kTipSection, kPosition, 0);
            tip = ini.readString(kTips, "0", kMissing);
            if (tip == kMissing) {
                platform().warning(mainWindow(), fileBadText(settingsPath()));
                return;
            }
        }
        ui->tipTitle->setText(
            QStringLiteral("Tip %1 of %2").arg(step(position, 1)).arg(step(maximum, 1)));
        ui->tipTitle->adjustSize();
        ui->tipText->setPlainText(QString::fromStdString(tip));
        ini.writeInteger(kTipSection, kPosition, step(position, 1));
    });
}

void TipDialog::showPreviousTip() {
    bool there = false;
    onDocument([this, &there](IniDocument& ini) {
        there = tipsThere(ini);
        if (!there)
            return;
        const int position = ini.readInteger(kTipSection, kPosition, 0);
        if (position == 1)
            ini.writeInteger(kTipSection, kPosition, ini.readInteger(kTipSection, kMaximum, 0));
        else if (position == 0)
            ini.writeInteger(kTipSection, kPosition,
                             step(ini.readInteger(kTipSection, kMaximum, 0), -1));
        else
            ini.writeInteger(kTipSection, kPosition, step(position, -2));
    });
    // Without a shared document the step back is stored first, so that a
    // failed write stops it before anything is shown.
    if (there)
        showNextTip();
}

} // namespace tavimo
