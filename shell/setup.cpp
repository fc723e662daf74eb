// tavimo-setup: the per-user part of the installation. Creates the product
// folder with the tips file and the label templates, adds the tip sections
// to a settings file that lacks them, and installs the bar code faces for the
// user's other programs. It never overwrites the user's settings or templates.
#include "desktop.h"
#include "usersetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>
#include <string_view>

#include <unistd.h>

namespace {

QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

// The spreadsheet functions: adds the Calc extension with LibreOffice's
// unopkg when LibreOffice is installed. unopkg refuses to add for one user
// as root, so root adds it for all users. A failure here is reported but does
// not fail the set-up: LibreOffice is optional.
void addCalcFunctions(const QString& extension) {
    const QString unopkg = QStandardPaths::findExecutable(QStringLiteral("unopkg"));
    if (extension.isEmpty() || unopkg.isEmpty())
        return;
    if (QFileInfo::exists(
            QStringLiteral("/usr/lib/libreoffice/share/extensions/tavimo128/description.xml"))) {
        out() << "Calc functions: installed for all users" << Qt::endl;
        return;
    }
    QStringList args{QStringLiteral("add"), QStringLiteral("--force"),
                     QStringLiteral("--suppress-license")};
    if (geteuid() == 0)
        args << QStringLiteral("--shared");
    args << extension;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(unopkg, args);
    const bool finished = process.waitForFinished(180000);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (!finished)
            process.kill();
        std::fprintf(stderr,
                     "tavimo-setup: adding the Calc functions to LibreOffice failed (close "
                     "LibreOffice and run tavimo-setup again):\n%s\n",
                     process.readAll().trimmed().constData());
        return;
    }
    out() << "Calc functions: " << extension << (geteuid() == 0 ? " added for all users" : " added")
          << Qt::endl;
}

constexpr const char* kUsage =
    "Usage: tavimo-setup\n"
    "Prepares Tavimo for the user who runs it: creates the product folder in the\n"
    "documents folder with the tips of the day and the label templates, adds the\n"
    "tip sections to a settings file that lacks them, installs the bar code faces\n"
    "for the user's other programs and the spreadsheet functions for LibreOffice.\n"
    "It never overwrites the user's settings or templates.\n"
    "\n"
    "  -h, --help  print this help and do nothing else\n";

} // namespace

int main(int argc, char** argv) try {
    // The options are looked at before anything is set up: --help only
    // prints, and an unknown argument sets nothing up either.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    if (argc > 1) {
        std::fprintf(stderr, "tavimo-setup: unknown argument \"%s\"\n%s", argv[1], kUsage);
        return 2;
    }
    QCoreApplication app(argc, argv);
    using namespace tavimo;
    const QString data = dataFolder();
    const QString folder = productFolder();

    // The settings file carries the tips; the program adds its own section.
    const UserSetup setup =
        setUpProductFolder(data, folder, folder + productSettingsFileName());
    for (const QString& line : setup.done)
        out() << line << Qt::endl;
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
    out().flush();
    const FaceSetup faces = installFaces(data, true);
    if (!faces.problem.isEmpty()) {
        std::fprintf(stderr, "tavimo-setup: installing the bar code faces failed\n");
        return 1;
    }

    addCalcFunctions(firstExisting({data + QStringLiteral("/tavimo128.oxt")}));
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "tavimo-setup: %s\n", e.what());
    return 1;
}
