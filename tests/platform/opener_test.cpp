// Opening documents and web addresses through the desktop's opener, with a
// stand-in xdg-open on the PATH, and the warnings that say why opening failed.
#include "qtdesktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace tavimo;

Q_DECLARE_METATYPE(tavimo::OpenFailure)
Q_DECLARE_METATYPE(std::optional<tavimo::OpenFailure>)

namespace {

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class OpenerTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QByteArray savedPath;

private slots:
    void initTestCase() {
        savedPath = qgetenv("PATH");
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("docs")));
        writeAll(dir.path() + QStringLiteral("/docs/page.htm"), "<p>page</p>");
        qputenv("PATH", QFile::encodeName(dir.path() + QStringLiteral("/bin")));
    }

    void cleanupTestCase() { qputenv("PATH", savedPath); }

    void shellOpen_data() {
        QTest::addColumn<int>("exitCode"); // of the stand-in xdg-open; -1: none installed
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("handedOver"); // what xdg-open got; empty: not run
        QTest::addColumn<std::optional<OpenFailure>>("failure");
        const QString page = dir.path() + QStringLiteral("/docs/page.htm");
        const QString web = QStringLiteral("https://tavimo.quenlar.example/tavimo.htm");
        const std::optional<OpenFailure> none;
        QTest::newRow("opened") << 0 << page << "" << page << none;
        QTest::newRow("relative name in its folder")
            << 0 << "page.htm" << dir.path() + QStringLiteral("/docs") << page << none;
        QTest::newRow("web address") << 0 << web << "" << web << none;
        QTest::newRow("no program for it")
            << 3 << page << "" << page << std::optional(OpenFailure::NoProgram);
        QTest::newRow("no browser")
            << 3 << web << "" << web << std::optional(OpenFailure::NoProgram);
        QTest::newRow("file gone")
            << 2 << page << "" << page << std::optional(OpenFailure::MissingFile);
        QTest::newRow("program failed")
            << 4 << page << "" << page << std::optional(OpenFailure::Failed);
        QTest::newRow("no opener installed") << -1 << page << ""
                                             << "" << std::optional(OpenFailure::NoOpener);
        QTest::newRow("missing file") << 0 << dir.path() + QStringLiteral("/docs/none.htm") << ""
                                      << "" << std::optional(OpenFailure::MissingFile);
    }

    void shellOpen() {
        QFETCH(int, exitCode);
        QFETCH(QString, target);
        QFETCH(QString, folder);
        QFETCH(QString, handedOver);
        QFETCH(std::optional<OpenFailure>, failure);
        const QString opener = dir.path() + QStringLiteral("/bin/xdg-open");
        const QString record = dir.path() + QStringLiteral("/handed-over");
        QFile::remove(opener);
        QFile::remove(record);
        if (exitCode >= 0) {
            writeAll(opener, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                                 .arg(record)
                                 .arg(exitCode)
                                 .toUtf8());
            QVERIFY(QFile::setPermissions(opener,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        QtDesktop desktop;
        std::optional<OpenFailure> reported;
        int reports = 0;
        desktop.shellOpen(target, QStringLiteral("open"), folder, [&](OpenFailure f) {
            reported = f;
            ++reports;
        });
        if (handedOver.isEmpty()) {
            // Decided at once, without running anything.
            QCOMPARE(reported, failure);
            QVERIFY(!QFile::exists(record));
            return;
        }
        QTRY_COMPARE(readAll(record), handedOver);
        if (failure)
            QTRY_COMPARE(reported, failure);
        else
            QTest::qWait(200); // time for an exit status to be reported
        QCOMPARE(reported, failure);
        QCOMPARE(reports, failure ? 1 : 0);
    }

    // The warning names what could not be opened, why, and where it is.
    void messages_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<OpenFailure>("failure");
        QTest::addColumn<QString>("message");
        const QString manual = QStringLiteral("/usr/share/tavimo/help/didoviz.adu");
        QTest::newRow("missing file")
            << manual << OpenFailure::MissingFile
            << QStringLiteral("The manual could not be opened: the file %1 is missing.\n\n"
                              "Re-installing Tavimo puts it back.")
                   .arg(manual);
        QTest::newRow("no opener")
            << manual << OpenFailure::NoOpener
            << QStringLiteral("The manual could not be opened: xdg-open, which hands documents "
                              "and web pages to their programs, is not installed. Install the "
                              "package xdg-utils (sudo apt-get install xdg-utils), or open the "
                              "file yourself with a PDF viewer:\n%1")
                   .arg(manual);
        QTest::newRow("no program")
            << manual << OpenFailure::NoProgram
            << QStringLiteral("The manual could not be opened: no program to show it was found "
                              "on this computer. Install a PDF viewer, or open the file "
                              "yourself:\n%1")
                   .arg(manual);
        QTest::newRow("failed")
            << manual << OpenFailure::Failed
            << QStringLiteral("The manual could not be opened: the program that should show it "
                              "reported a failure. You can open the file yourself with a PDF "
                              "viewer:\n%1")
                   .arg(manual);
        QTest::newRow("web address, no opener")
            << "https://www.quenlar.example/" << OpenFailure::NoOpener
            << QStringLiteral("The manual could not be opened: xdg-open, which hands documents "
                              "and web pages to their programs, is not installed. Install the "
                              "package xdg-utils (sudo apt-get install xdg-utils), or open the "
                              "address yourself with a PDF viewer:\nhttps://www.quenlar.example/");
    }

    void messages() {
        QFETCH(QString, target);
        QFETCH(OpenFailure, failure);
        QFETCH(QString, message);
        const Document manual{QStringLiteral("The manual"), QStringLiteral("a PDF viewer"), target,
                              QString(), QString()};
        QCOMPARE(openFailureMessage(manual, failure), message);
    }
};

QTEST_MAIN(OpenerTest)

#include "opener_test.moc"
