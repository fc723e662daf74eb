// The application object keeps Qt's own settings out of the user's
// configuration: a file dialog neither reads another Qt program's history nor
// writes its own.
#include "application.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char** argv) {
    const QString qtSettings =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/QtProject.conf");
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    const QByteArray remembered = "[FileDialog]\nlastVisited=file:///proc\n";
    {
        QFile file(qtSettings);
        if (!file.open(QIODevice::WriteOnly) || file.write(remembered) != remembered.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(qtSettings));
            return 1;
        }
    }
    {
        tavimo::TavimoApplication app(argc, argv);
        QFileDialog dialog;
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (dialog.directory().absolutePath() == QStringLiteral("/proc")) {
            std::fprintf(stderr, "the file dialog opened in another program's last folder\n");
            return 1;
        }
        dialog.setDirectory(QDir::homePath());
    } // the dialog saves its history here, and the application ends
    QFile file(qtSettings);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != remembered) {
        std::fprintf(stderr, "QtProject.conf was changed\n");
        return 1;
    }
    file.remove();
    std::printf("1 passed, 0 failed\n");
    return 0;
}
