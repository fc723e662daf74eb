#include "platform.h"

#include "placement.h"
#include "qtplatform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace tavimo {

namespace {
Platform* current = nullptr;
}

Platform& platform() {
    static QtPlatform real;
    return current ? *current : real;
}

void setPlatform(Platform* p) {
    current = p;
}

void showWarningBox(QWidget* mainWindow, const QString& text) {
    platform().warning(mainWindow, text);
}

QFont uiFont(int pixels, bool bold) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QString productFolder() {
    return platform().documentsFolder() + QStringLiteral("/Tavimo/");
}

QString dataFolder() {
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {QStringLiteral("../share/tavimo"), QStringLiteral("../data"), QStringLiteral("data")}) {
        if (bin.exists(candidate))
            return QDir::cleanPath(bin.filePath(candidate));
    }
    return QDir::cleanPath(bin.filePath(QStringLiteral("../share/tavimo")));
}

void QtPlatform::beep() {
    QApplication::beep();
}

void QtPlatform::warning(QWidget* mainWindow, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok,
                    mainWindow);
    if (mainWindow) {
        box.show(); // lay it out before moving it
        placeFromMainWindow(&box, mainWindow, QPoint(100, 100));
    }
    box.exec();
}

void QtPlatform::errorBox(const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                          text);
}

void QtPlatform::shellOpen(const QString& target, const QString& /*verb*/,
                           const QString& workingFolder) {
    // Web addresses go to the browser as they are. A document is opened by
    // its absolute path, so the folder it lives in decides, not our cwd.
    const QUrl url(target);
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) {
        QDesktopServices::openUrl(url);
        return;
    }
    QString path = target;
    if (QDir::isRelativePath(path) && !workingFolder.isEmpty())
        path = QDir(workingFolder).filePath(path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(path)));
}

QString QtPlatform::documentsFolder() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    while (docs.size() > 1 && docs.endsWith(QLatin1Char('/')))
        docs.chop(1);
    return docs;
}

QDate QtPlatform::today() {
    return QDate::currentDate();
}

} // namespace tavimo
