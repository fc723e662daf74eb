#include "desktop.h"

#include "qtdesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tavimo {

namespace {

Desktop* current = nullptr;

bool isWebAddress(const QString& target) {
    const QString scheme = QUrl(target).scheme();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

// A document by its absolute path, so that the folder it lives in decides,
// not the current directory.
QString documentPath(const QString& target, const QString& workingFolder) {
    QString path = target;
    if (QDir::isRelativePath(path) && !workingFolder.isEmpty())
        path = QDir(workingFolder).filePath(path);
    return QDir::cleanPath(QDir(path).absolutePath());
}

// What the exit status of xdg-open says: 2 a missing file, 3 no program or
// method for the target, anything else a failure of the opener or of the
// program it ran.
OpenFailure failureOfOpener(int exitCode) {
    switch (exitCode) {
    case 2:
        return OpenFailure::MissingFile;
    case 3:
        return OpenFailure::NoProgram;
    default:
        return OpenFailure::Failed;
    }
}

} // namespace

Desktop& desktop() {
    static QtDesktop real;
    return current ? *current : real;
}

void setDesktop(Desktop* d) {
    current = d;
}

QString productFolder() {
    return desktop().documentsFolder() + QStringLiteral("/Tavimo/");
}

QString dataFolder() {
    return desktop().dataFolder();
}

QString Desktop::dataFolder() {
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {QStringLiteral("../share/tavimo"), QStringLiteral("../data"), QStringLiteral("data")}) {
        if (bin.exists(candidate))
            return QDir::cleanPath(bin.filePath(candidate));
    }
    return QDir::cleanPath(bin.filePath(QStringLiteral("../share/tavimo")));
}

QString openFailureMessage(const Document& document, OpenFailure failure) {
    const bool web = isWebAddress(document.target);
    const QString where =
        web ? document.target : documentPath(document.target, document.workingFolder);
    const QString yourself = web ? QStringLiteral("open the address yourself")
                                 : QStringLiteral("open the file yourself");
    switch (failure) {
    case OpenFailure::MissingFile:
        return QStringLiteral("%1 could not be opened: the file %2 is missing.\n\n"
                              "Re-installing Tavimo puts it back.")
            .arg(document.what, where);
    case OpenFailure::NoOpener:
        return QStringLiteral("%1 could not be opened: xdg-open, which hands documents and web "
                              "pages to their programs, is not installed. Install the package "
                              "xdg-utils (sudo apt-get install xdg-utils), or %2 with %3:\n%4")
            .arg(document.what, yourself, document.viewer, where);
    case OpenFailure::NoProgram:
        return QStringLiteral("%1 could not be opened: no program to show it was found on this "
                              "computer. Install %2, or %3:\n%4")
            .arg(document.what, document.viewer, yourself, where);
    case OpenFailure::Failed:
        break;
    }
    return QStringLiteral("%1 could not be opened: the program that should show it reported a "
                          "failure. You can %2 with %3:\n%4")
        .arg(document.what, yourself, document.viewer, where);
}

void QtDesktop::shellOpen(const QString& target, const QString& /*verb*/,
                          const QString& workingFolder, OpenFailed failed) {
    const auto fail = [&failed](OpenFailure failure) {
        if (failed)
            failed(failure);
    };
    // Web addresses go to the browser as they are, documents by their path.
    const QString argument = isWebAddress(target) ? target : documentPath(target, workingFolder);
    if (!isWebAddress(target) && !QFileInfo::exists(argument))
        return fail(OpenFailure::MissingFile);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return fail(OpenFailure::NoOpener);

    // Without a desktop environment xdg-open runs the program in the
    // foreground, so it is waited for without blocking. It has no parent:
    // ending this program must not end the one the user is reading in.
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0)
                             return;
                         if (failed)
                             failed(status == QProcess::NormalExit ? failureOfOpener(exitCode)
                                                                   : OpenFailure::Failed);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         if (failed)
                             failed(OpenFailure::NoOpener);
                     });
    process->start(opener, {argument});
}

QString QtDesktop::documentsFolder() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    while (docs.size() > 1 && docs.endsWith(QLatin1Char('/')))
        docs.chop(1);
    return docs;
}

QDate QtDesktop::today() {
    return QDate::currentDate();
}

QString restoreQuestion(const QString& missing) {
    return missing +
           QStringLiteral(
               "\n\ntavimo-setup puts back what is missing; it never "
               "overwrites your settings or label templates. Run it now? You can also run it "
               "in a terminal with:\n"
               "    tavimo-setup");
}

} // namespace tavimo
