#include "printqueue.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace tavimo {

namespace {

// How long lp may take to hand over the file; it copies it to the queue and
// returns, so only a stuck system takes this long.
constexpr int kPrintCommandMs = 10 * 60 * 1000;

} // namespace

QStringList printCommandArguments(const PrintJob& job) {
    const int copies = std::max(1, job.copies);
    QStringList args{QStringLiteral("-d"), job.queue, QStringLiteral("-n"), QString::number(copies)};
    if (copies > 1)
        args << QStringLiteral("-o")
             << (job.collate ? QStringLiteral("collate=true") : QStringLiteral("collate=false"));
    if (!job.title.isEmpty())
        args << QStringLiteral("-t") << job.title;
    for (const QString& option : job.options)
        args << QStringLiteral("-o") << option;
    args << QStringLiteral("--") << job.file;
    return args;
}

QString sendToPrintQueue(const PrintJob& job) {
    if (QStandardPaths::findExecutable(kPrintCommand).isEmpty())
        return QStringLiteral("Nothing was sent to the printer %1: the print command %2 is not "
                              "installed. It comes with the package cups-client.")
            .arg(job.queue, kPrintCommand);
    QProcess lp;
    lp.setProcessChannelMode(QProcess::SeparateChannels);
    lp.setStandardInputFile(QProcess::nullDevice());
    lp.start(kPrintCommand, printCommandArguments(job));
    if (!lp.waitForStarted())
        return QStringLiteral("Nothing was sent to the printer %1: the print command %2 could "
                              "not be started: %3.")
            .arg(job.queue, kPrintCommand, lp.errorString());
    if (!lp.waitForFinished(kPrintCommandMs)) {
        lp.kill();
        lp.waitForFinished();
        return QStringLiteral("The printer %1 did not take the job: the print command %2 did "
                              "not finish.")
            .arg(job.queue, kPrintCommand);
    }
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        QString said = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
        if (said.isEmpty())
            said = lp.exitStatus() == QProcess::NormalExit
                       ? QStringLiteral("%1 ended with status %2").arg(kPrintCommand).arg(lp.exitCode())
                       : QStringLiteral("%1 crashed").arg(kPrintCommand);
        return QStringLiteral("The printer %1 did not take the job: %2").arg(job.queue, said);
    }
    return QString();
}

} // namespace tavimo
