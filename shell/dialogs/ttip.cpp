#include "ttip.h"

#include "guarded.h"
#include "inifile.h"
#include "platform.h"
#include "runguarded.h"
#include "settings.h"
#include "tform1.h"
#include "ui_TTip.h"
#include "uifont.h"

#include <QFile>
#include <QShowEvent>
#include <string>

static void initResources() {
    Q_INIT_RESOURCE(dialogs);
}

namespace tavimo {

namespace {

constexpr const char* kTipSection = "TipoftheDay";
constexpr const char* kTips = "Tips";
constexpr const char* kPosition = "Position";
constexpr const char* kMaximum = "Maximum";
// What a missing tip reads as; a tip stored as exactly this is missing too.
constexpr const char* kMissing = "XXXX";

// Integer steps wrap around as the file's 32-bit numbers do.
int step(int value, int by) {
    return static_cast<int>(static_cast<long long>(value) + by);
}

IniFile tipsFile(const std::function<QString()>& path) {
    return IniFile(std::filesystem::path(QFile::encodeName(path()).toStdString()));
}

} // namespace

const QString TTip::kFileMissing =
    QStringLiteral("The Tip-of-the-Day file could not be found! Please re-install this product.");
const QString TTip::kFileBad =
    QStringLiteral("The Tip-of-the-Day file is bad! Please re-install this product.");

TTip::TTip(TForm1* mainWindow)
    : PlacedDialog(mainWindow, QPoint(131, 100)), settingsPath(&settingsFilePath),
      mainWindow(mainWindow), ui(std::make_unique<Ui::TTip>()) {
    initResources();
    ui->setupUi(this);
    setFixedSize(300, 180);
    setFont(uiFont(11));
    ui->Memo1->setFont(uiFont(11));
    ui->TipLabel->setFont(uiFont(11, true));

    connect(ui->SpeedButton1, &QToolButton::clicked, this, guarded(this, &TTip::ShowPreviousTip));
    connect(ui->NextTip, &QToolButton::clicked, this, guarded(this, &TTip::ShowNextTip));
    connect(ui->ExitTips, &QToolButton::clicked, this, &QDialog::close);
}

TTip::~TTip() = default;

void TTip::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window system's own show (a restore) is no new showing of the dialog.
    if (event->spontaneous())
        return;
    guarded(this, &TTip::ShowNextTip)();
}

void TTip::ShowNextTip() {
    IniFile ini = tipsFile(settingsPath);
    if (!ini.sectionExists(kTipSection)) {
        platform().warning(mainWindow, kFileMissing);
        return;
    }
    ui->Memo1->clear();
    int position = ini.readInteger(kTipSection, kPosition, 0);
    const int maximum = ini.readInteger(kTipSection, kMaximum, 1);
    std::string tip = ini.readString(kTips, std::to_string(position), kMissing);
    if (tip == kMissing) {
        position = 0;
        ini.writeInteger(kTipSection, kPosition, 0);
        tip = ini.readString(kTips, "0", kMissing);
        if (tip == kMissing) {
            platform().warning(mainWindow, kFileBad);
            return;
        }
    }
    ui->TipLabel->setText(
        QStringLiteral("Tip %1 of %2").arg(step(position, 1)).arg(step(maximum, 1)));
    ui->TipLabel->adjustSize();
    ui->Memo1->setPlainText(QString::fromStdString(tip));
    ini.writeInteger(kTipSection, kPosition, step(position, 1));
}

void TTip::ShowPreviousTip() {
    {
        IniFile ini = tipsFile(settingsPath);
        if (!ini.sectionExists(kTipSection)) {
            platform().warning(mainWindow, kFileMissing);
            return;
        }
        const int position = ini.readInteger(kTipSection, kPosition, 0);
        if (position == 1)
            ini.writeInteger(kTipSection, kPosition, ini.readInteger(kTipSection, kMaximum, 0));
        else if (position == 0)
            ini.writeInteger(kTipSection, kPosition,
                             step(ini.readInteger(kTipSection, kMaximum, 0), -1));
        else
            ini.writeInteger(kTipSection, kPosition, step(position, -2));
    }
    ShowNextTip();
}

} // namespace tavimo
