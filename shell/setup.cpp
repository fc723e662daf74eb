// tavimo-setup: the per-user part of the installation. Creates the product
// folder with the tips file and the label templates, adds the tip sections
// to a settings file that lacks them, and installs the bar code faces for the
// user's other programs. It never overwrites the user's settings or templates.
#include "platform.h"
#include "settings.h"
#include "usersetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <cstdio>

namespace {

QString firstExisting(const QStringList& candidates) {
    for (const QString& c : candidates)
        if (QFileInfo::exists(c))
            return QDir::cleanPath(c);
    return QString();
}

} // namespace

int main(int argc, char** argv) try {
    QCoreApplication app(argc, argv);
    using namespace tavimo;
    const QString data = dataFolder();
    const QString folder = productFolder();
    QTextStream out(stdout);

    // The settings file carries the tips; the program adds its own section.
    const UserSetup setup =
        setUpProductFolder(data, folder, folder + settingsFileName(QStringLiteral("tavimo")));
    for (const QString& line : setup.done)
        out << line << Qt::endl;
    if (!setup.folderReady) {
        std::fprintf(stderr, "tavimo-setup: cannot create %s: %s\n", qPrintable(folder),
                     qPrintable(setup.problem));
        return 1;
    }
    if (!setup.problem.isEmpty()) {
        std::fprintf(stderr, "tavimo-setup: %s\n", qPrintable(setup.problem));
        return 1;
    }

    // The faces, for word processors and other programs.
    const QString fonts = firstExisting(
        {data + QStringLiteral("/../fonts/truetype/tavimo"), data + QStringLiteral("/../fonts")});
    const QString installer = firstExisting({data + QStringLiteral("/install-fonts")});
    if (!fonts.isEmpty() && !installer.isEmpty()) {
        out.flush();
        if (QProcess::execute(QStringLiteral("/bin/bash"), {installer, fonts}) != 0) {
            std::fprintf(stderr, "tavimo-setup: installing the bar code faces failed\n");
            return 1;
        }
    }
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "tavimo-setup: %s\n", e.what());
    return 1;
}
