#include "aboutdialog.h"

#include "guarded.h"
#include "platform.h"
#include "runguarded.h"
#include "ui_AboutDialog.h"
#include "uifont.h"
#include <tavimo/version.h>

#include <QMouseEvent>
#include <QShowEvent>

static void initResources() {
    Q_INIT_RESOURCE(dialogs);
}

namespace tavimo {

// The maker's update-check page; the "v" value names this product by its
// code, then the version.
const QString AboutDialog::kUpdateCheckPage =
    QStringLiteral("https://tavimo.quenlar.example/file/update.php?v=qz7t4k2m-") +
    QLatin1String(kVersion);

QString AboutDialog::manualFile() {
    return dataFolder() + QStringLiteral("/help/didoviz.adu");
}

QString AboutDialog::rightsHolderLine() {
    return QStringLiteral("Copyright \u00a9 %1 Quenlar Fonts").arg(platform().today().year());
}

AboutDialog::AboutDialog(QWidget* mainWindow, std::function<void()> focusData)
    : PlacedDialog(mainWindow, QPoint(190, 109)), focusData(std::move(focusData)),
      ui(std::make_unique<Ui::AboutDialog>()) {
    initResources();
    ui->setupUi(this);
    setFixedSize(190, 200);

    setFont(uiFont(10));
    ui->productName->setFont(uiFont(13, true));
    QFont link = uiFont(11, true);
    link.setUnderline(true);
    ui->versionLink->setFont(link);
    ui->versionLink->setStyleSheet(QStringLiteral("color: #0000c0"));
    ui->manualButton->setFont(uiFont(11));
    // The texts stand on a white ground over the picture, each as wide as its text.
    for (QLabel* text : {ui->productName, ui->versionLink, ui->makerName, ui->street,
                         ui->town, ui->phone, ui->fax, ui->rights}) {
        QPalette p = text->palette();
        p.setColor(QPalette::Window, Qt::white);
        text->setPalette(p);
        text->setAutoFillBackground(true);
        text->adjustSize();
    }
    ui->versionLink->installEventFilter(this);

    connect(ui->manualButton, &QPushButton::clicked, this, guarded(this, &AboutDialog::openManual));
    connect(ui->returnButton, &QPushButton::clicked, this, &QDialog::reject);
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    ui->rights->setText(rightsHolderLine());
    ui->rights->adjustSize();
    showVersion();
}

void AboutDialog::showVersion() {
    ui->versionLink->setText(QStringLiteral("V") + QLatin1String(kVersion));
    ui->versionLink->adjustSize();
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->versionLink && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        ui->versionLink->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        guarded(this, &AboutDialog::checkForUpdates)();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::checkForUpdates() {
    if (focusData)
        focusData();
    openForUser(mainWindow(), {QStringLiteral("The web page that checks for updates"),
                               QStringLiteral("a web browser"), kUpdateCheckPage,
                               QStringLiteral("open"), QString()});
}

void AboutDialog::openManual() {
    openForUser(mainWindow(), {QStringLiteral("The manual"), QStringLiteral("a PDF viewer"),
                               manualFile(), QString(), QString()});
}

} // namespace tavimo
