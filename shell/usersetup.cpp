/*
 * Prepares one user's product folder and installs the bar code faces. setUpProductFolder creates
 * the folder, then brings in the tips, then the label templates, and stops at the first problem;
 * what was achieved gathers in done. Files and sections that already exist are kept, so it can run
 * again on a folder in use. installFaces works apart from it, running a script and reading its
 * outcome. The name functions at the end give the one file name shared by the tips in the data
 * folder and the user's settings.
 */
#include "usersetup.h"

#include "inifile.h"
#include "settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <filesystem>
#include <system_error>

namespace tavimo {

std::filesystem::path toPath(const QString& path) {
    // encodeName gives the bytes Qt itself uses for file names, so std::filesystem and QFile reach
    // the same file even when the name is not plain ASCII.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

namespace {

constexpr QFileDevice::Permissions kUserFile =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// Copies file to target as a file of the user's own (the installed data is
// read-only).
bool copyAsUserFile(const QString& file, const QString& target) {
    // QFile::copy does not replace an existing target and passes on the source's permissions, so
    // without the second step a copy of a read-only file could not be written to later.
    return QFile::copy(file, target) && QFile::setPermissions(target, kUserFile);
}

// The tip sections for the settings file. Returns the problem, or empty.
QString addTips(const QString& tips, const QString& settingsFile, QStringList& done) {
    // Tested first, so a missing tips file is a problem even when the settings already hold both
    // sections.
    if (!QFileInfo(tips).isFile())
        return QStringLiteral("the tips file %1 is missing").arg(tips);
    if (!QFileInfo::exists(settingsFile)) {
        if (!copyAsUserFile(tips, settingsFile))
            return QStringLiteral("the tips could not be copied to %1").arg(settingsFile);
        done << QStringLiteral("tips written to ") + settingsFile;
        return {};
    }
    // Each file read once; the missing sections go in with one atomic write.
    const IniDocument source(toPath(tips));
    IniDocument settings(toPath(settingsFile));
    int added = 0;
    try {
        // Each section is judged by itself, and one that exists is left whole, so a user's switch
        // and tip position survive.
        for (const char* section : {settingsfile::kTipOfTheDay, settingsfile::kTips}) {
            if (settings.sectionExists(section))
                continue;
            for (const auto& [key, value] : source.entries(section)) {
                settings.writeString(section, key, value);
                ++added;
            }
        }
        settings.save();
    } catch (const IniWriteError& e) {
        return QString::fromStdString(e.what());
    }
    // Reached only after the save succeeded. The count merely picks the wording: 0 means both
    // sections were there already, or had no entries to copy.
    done << (added ? QStringLiteral("tips written to ") : QStringLiteral("tips already in ")) +
                settingsFile;
    return {};
}

QString copyLabelTemplates(const QString& dataFolder, const QString& productFolder,
                           QStringList& done) {
    const QDir labels(dataFolder + QStringLiteral("/labels"));
    // A missing labels folder gives an empty list and so no problem.
    for (const QString& name : labels.entryList({QStringLiteral("*.rtf")}, QDir::Files)) {
        const QString target = QDir(productFolder).filePath(name);
        if (QFileInfo::exists(target))
            continue;
        if (!copyAsUserFile(labels.filePath(name), target))
            return QStringLiteral("the label template %1 could not be copied to %2")
                .arg(labels.filePath(name), productFolder);
        done << QStringLiteral("label template: ") + target;
    }
    return {};
}

} // namespace

UserSetup setUpProductFolder(const QString& dataFolder, const QString& productFolder,
                             const QString& settingsFile) {
    UserSetup setup;
    std::error_code error;
    std::filesystem::create_directories(toPath(productFolder), error);
    // The folder's existence decides, not the error code: creating a folder that is already there
    // is no failure. A plain file in its place ends here too.
    setup.folderReady = QFileInfo(productFolder).isDir();
    if (!setup.folderReady) {
        setup.problem =
            error ? QString::fromLocal8Bit(error.message()) : QStringLiteral("Not a directory");
        return setup;
    }
    setup.done << QStringLiteral("product folder: ") + productFolder;
    // From here folderReady is true, so a caller has to look at problem as well to know whether
    // the set-up succeeded.
    setup.problem =
        addTips(dataFolder + QLatin1Char('/') + productSettingsFileName(), settingsFile, setup.done);
    if (setup.problem.isEmpty())
        setup.problem = copyLabelTemplates(dataFolder, productFolder, setup.done);
    return setup;
}

QString firstExisting(const QStringList& candidates) {
    for (const QString& c : candidates)
        if (QFileInfo::exists(c))
            return QDir::cleanPath(c);
    return QString();
}

FaceSetup installFaces(const QString& dataFolder, bool forwardOutput) {
    FaceSetup result;
    // The package puts the faces beside the other fonts; a build keeps them
    // in its own fonts folder next to its data.
    const QString fonts = firstExisting({dataFolder + QStringLiteral("/../fonts/truetype/tavimo"),
                                         dataFolder + QStringLiteral("/../fonts")});
    const QString installer = firstExisting({dataFolder + QStringLiteral("/install-fonts")});
    // Having nothing to install is not a failure: attempted stays false and problem empty.
    if (fonts.isEmpty() || installer.isEmpty())
        return result;
    result.attempted = true;
    QProcess process;
    // Forwarded output goes straight to the terminal and leaves nothing to read below, so
    // installed and folder are filled only with merged channels.
    process.setProcessChannelMode(forwardOutput ? QProcess::ForwardedChannels
                                                : QProcess::MergedChannels);
    // The script is an argument of bash, so it needs no execute permission.
    process.start(QStringLiteral("/bin/bash"), {installer, fonts});
    const bool finished = process.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(process.readAll());
    // A script that never started also counts as not finished. The exit code has a meaning only
    // after a normal exit, hence the order of the tests.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (!finished)
            process.kill();
        const QString last = output.trimmed().section(QLatin1Char('\n'), -1);
        // The last line of output serves as the reason; without output, Qt's own error text does.
        result.problem = last.isEmpty() ? process.errorString() : last;
        if (result.problem.isEmpty())
            result.problem = QStringLiteral("the face installer failed");
        return result;
    }
    // Its last line: "install-fonts: N of M faces installed in FOLDER".
    static const QRegularExpression summary(
        QStringLiteral("install-fonts: (\\d+) of \\d+ faces installed in (.*)$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = summary.match(output.trimmed());
    if (m.hasMatch()) {
        // "install-fonts: 3 of 4 faces installed in /tmp/f" gives 3 and "/tmp/f".
        result.installed = m.captured(1).toInt();
        result.folder = m.captured(2).trimmed();
    }
    return result;
}

QString settingsFileName(const QString& programFile) {
    const QString name = QFileInfo(programFile).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "/opt/demo.bin" gives "demotips.ini", and a name without a dot
    // is used whole.
    return (dot < 0 ? name : name.left(dot)) + QStringLiteral("tips.ini");
}

QString productSettingsFileName() {
    return settingsFileName(QString::fromLatin1(settingsfile::kProgramFileName));
}

} // namespace tavimo
