// tavimo-setup: the per-user part of the installation. Creates the product
// folder with the tips file and the label templates, adds the tip sections
// to a settings file that lacks them, and installs the bar code faces for the
// user's other programs. It never overwrites the user's settings or templates.
#include "inifile.h"
#include "platform.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

#include <unistd.h>

namespace {

QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

// The sections of the shipped tips file, key by key, in file order.
struct Entry {
    std::string section, key, value;
};

std::vector<Entry> readEntries(const QString& path) {
    std::vector<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    std::string section;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line.mid(1, line.size() - 2).trimmed().toStdString();
        } else if (const qsizetype eq = line.indexOf('='); eq > 0 && !line.startsWith(';')) {
            entries.push_back({section, line.left(eq).trimmed().toStdString(),
                               line.mid(eq + 1).trimmed().toStdString()});
        }
    }
    return entries;
}

QString firstExisting(const QStringList& candidates) {
    for (const QString& c : candidates)
        if (QFileInfo::exists(c))
            return QDir::cleanPath(c);
    return QString();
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

} // namespace

int main(int argc, char** argv) try {
    QCoreApplication app(argc, argv);
    using namespace tavimo;
    const QString data = dataFolder();
    const QString folder = productFolder();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "tavimo-setup: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    out() << "product folder: " << folder << Qt::endl;

    // The settings file carries the tips; the program adds its own section.
    const QString tips = firstExisting({data + QStringLiteral("/tavimotips.ini")});
    const QString settings = folder + settingsFileName(QStringLiteral("tavimo"));
    if (tips.isEmpty()) {
        std::fprintf(stderr, "tavimo-setup: the tips file is missing from %s\n", qPrintable(data));
        return 1;
    }
    IniFile ini(toPath(settings));
    int added = 0;
    for (const char* section : {"TipoftheDay", "Tips"}) {
        if (ini.sectionExists(section))
            continue;
        for (const Entry& e : readEntries(tips)) {
            if (e.section == section) {
                ini.writeString(e.section, e.key, e.value);
                ++added;
            }
        }
    }
    out() << (added ? "tips written to " : "tips already in ") << settings << Qt::endl;

    const QDir labels(data + QStringLiteral("/labels"));
    for (const QString& name : labels.entryList({QStringLiteral("*.rtf")}, QDir::Files)) {
        const QString target = folder + name;
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(labels.filePath(name), target)) {
            std::fprintf(stderr, "tavimo-setup: cannot copy %s\n", qPrintable(name));
            return 1;
        }
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::ReadOther);
        out() << "label template: " << target << Qt::endl;
    }

    // The faces, for word processors and other programs.
    const QString fonts = firstExisting(
        {data + QStringLiteral("/../fonts/truetype/tavimo"), data + QStringLiteral("/../fonts")});
    const QString installer = firstExisting({data + QStringLiteral("/install-fonts")});
    if (!fonts.isEmpty() && !installer.isEmpty()) {
        out().flush();
        if (QProcess::execute(QStringLiteral("/bin/bash"), {installer, fonts}) != 0) {
            std::fprintf(stderr, "tavimo-setup: installing the bar code faces failed\n");
            return 1;
        }
    }

    addCalcFunctions(firstExisting({data + QStringLiteral("/tavimo128.oxt")}));
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "tavimo-setup: %s\n", e.what());
    return 1;
}
