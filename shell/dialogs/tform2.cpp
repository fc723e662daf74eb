#include "tform2.h"

#include "guarded.h"
#include "platform.h"
#include "runguarded.h"
#include "ui_TForm2.h"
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
const QString TForm2::kUpdateCheckPage =
    QStringLiteral("https://tavimo.quenlar.example/file/update.php?v=qz7t4k2m-") +
    QLatin1String(kVersion);

QString TForm2::manualFile() {
    return dataFolder() + QStringLiteral("/help/didoviz.adu");
}

QString TForm2::rightsHolderLine() {
    return QStringLiteral("Copyright \u00a9 %1 Quenlar Fonts").arg(platform().today().year());
}

TForm2::TForm2(QWidget* mainWindow, std::function<void()> focusData)
    : PlacedDialog(mainWindow, QPoint(190, 109)), focusData(std::move(focusData)),
      ui(std::make_unique<Ui::TForm2>()) {
    initResources();
    ui->setupUi(this);
    setFixedSize(190, 200);

    setFont(uiFont(10));
    ui->StaticText7->setFont(uiFont(13, true));
    QFont link = uiFont(11, true);
    link.setUnderline(true);
    ui->CurVersion->setFont(link);
    ui->CurVersion->setStyleSheet(QStringLiteral("color: #0000c0"));
    ui->BitBtn2->setFont(uiFont(11));
    // The texts stand on a white ground over the picture, each as wide as its text.
    for (QLabel* text : {ui->StaticText7, ui->CurVersion, ui->StaticText1, ui->StaticText2,
                         ui->StaticText3, ui->StaticText4, ui->StaticText5, ui->StaticText8}) {
        QPalette p = text->palette();
        p.setColor(QPalette::Window, Qt::white);
        text->setPalette(p);
        text->setAutoFillBackground(true);
        text->adjustSize();
    }
    ui->CurVersion->installEventFilter(this);

    connect(ui->BitBtn2, &QPushButton::clicked, this, guarded(this, &TForm2::BitBtn2Click));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

TForm2::~TForm2() = default;

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    ui->StaticText8->setText(rightsHolderLine());
    ui->StaticText8->adjustSize();
    showVersion();
}

void TForm2::showVersion() {
    ui->CurVersion->setText(QStringLiteral("V") + QLatin1String(kVersion));
    ui->CurVersion->adjustSize();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->CurVersion && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        ui->CurVersion->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        guarded(this, &TForm2::CurVersionClick)();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::CurVersionClick() {
    if (focusData)
        focusData();
    openForUser(mainWindow(), {QStringLiteral("The web page that checks for updates"),
                               QStringLiteral("a web browser"), kUpdateCheckPage,
                               QStringLiteral("open"), QString()});
}

void TForm2::BitBtn2Click() {
    openForUser(mainWindow(), {QStringLiteral("The manual"), QStringLiteral("a PDF viewer"),
                               manualFile(), QString(), QString()});
}

} // namespace tavimo
