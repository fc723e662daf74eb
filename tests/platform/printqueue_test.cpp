// Sending a PDF to a print queue with a stand-in lp on the PATH, as CUPS-PDF
// would take it: the arguments lp gets, the file it reads, and the messages
// when lp is missing or refuses the job.
#include "printqueue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavimo;

namespace {

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class PrintQueueTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QByteArray savedPath;

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        savedPath = qgetenv("PATH");
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
        qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))));
    }

    void cleanupTestCase() { qputenv("PATH", savedPath); }

    // lp's arguments: the queue, the copies, their collation when there are
    // several, the title, the options, and the file after "--".
    void arguments_data() {
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one copy") << 1 << true << QStringList{}
                                  << QStringList{"-d", "Office", "-n", "1", "-t", "Labels",
                                                 "--", "/tmp/x.pdf"};
        QTest::newRow("copies collated")
            << 3 << true << QStringList{"media=Letter"}
            << QStringList{"-d", "Office", "-n", "3", "-o", "collate=true", "-t", "Labels",
                           "-o", "media=Letter", "--", "/tmp/x.pdf"};
        QTest::newRow("copies uncollated")
            << 2 << false << QStringList{"media=A4", "print-scaling=none"}
            << QStringList{"-d", "Office", "-n", "2", "-o", "collate=false", "-t", "Labels",
                           "-o", "media=A4", "-o", "print-scaling=none", "--", "/tmp/x.pdf"};
        QTest::newRow("no copies is one") << 0 << true << QStringList{}
                                          << QStringList{"-d", "Office", "-n", "1", "-t",
                                                         "Labels", "--", "/tmp/x.pdf"};
    }
    void arguments() {
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QStringList, options);
        QFETCH(QStringList, expected);
        PrintJob job{QStringLiteral("Office"), QStringLiteral("/tmp/x.pdf"),
                     QStringLiteral("Labels"), copies, collate, options};
        QCOMPARE(printCommandArguments(job), expected);
    }

    // The stand-in lp records its arguments and the file it was given, as
    // CUPS-PDF would print it, or fails as lp does for an unknown queue.
    void sends_data() {
        QTest::addColumn<int>("lpExit"); // -1: no lp on the PATH
        QTest::addColumn<QString>("message"); // empty: the job was taken
        QTest::newRow("taken") << 0 << QString();
        QTest::newRow("unknown queue")
            << 1 << "The printer Office did not take the job: lp: The printer or class does not "
                    "exist.";
        QTest::newRow("lp missing")
            << -1 << "Nothing was sent to the printer Office: the print command lp is not "
                     "installed. It comes with the package cups-client.";
    }
    void sends() {
        QFETCH(int, lpExit);
        QFETCH(QString, message);
        const QString lp = dir.filePath(QStringLiteral("bin/lp"));
        const QString log = dir.filePath(QStringLiteral("lp-arguments"));
        const QString copy = dir.filePath(QStringLiteral("lp-file"));
        QFile::remove(lp);
        QFile::remove(log);
        QFile::remove(copy);
        if (lpExit >= 0) {
            QString script = QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' "
                                            "\"$a\" >> '%1'; last=\"$a\"; done\n")
                                 .arg(log);
            if (lpExit == 0)
                script += QStringLiteral("/bin/cat \"$last\" > '%1'\necho 'request id is "
                                         "Office-1 (1 file(s))'\nexit 0\n")
                              .arg(copy);
            else
                script += QStringLiteral("echo 'lp: The printer or class does not exist.' >&2\n"
                                         "exit %1\n")
                              .arg(lpExit);
            writeAll(lp, script.toUtf8());
            QVERIFY(QFile::setPermissions(lp, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner));
        }
        const QString pdf = dir.filePath(QStringLiteral("labels file.pdf"));
        writeAll(pdf, "%PDF-1.5 the labels");
        PrintJob job{QStringLiteral("Office"), pdf, QStringLiteral("Labels"), 2, true,
                     {QStringLiteral("media=Letter")}};
        QCOMPARE(sendToPrintQueue(job), message);
        if (lpExit < 0) {
            QVERIFY(!QFile::exists(log));
            return;
        }
        QCOMPARE(QString::fromUtf8(readAll(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 printCommandArguments(job));
        QCOMPARE(readAll(copy), lpExit == 0 ? QByteArray("%PDF-1.5 the labels") : QByteArray());
    }
};

QTEST_GUILESS_MAIN(PrintQueueTest)
#include "printqueue_test.moc"
