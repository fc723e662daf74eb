// The per-user set-up of the product folder that tavimo-setup and the first
// start share: what it creates, what it adds, and what it never overwrites.
#include "usersetup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavimo;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

const QByteArray kTips = "; shipped tips\n[TipoftheDay]\nPosition=0\nMaximum=1\nEnabled=1\n\n"
                         "[Tips]\n0=\"Quoted\" tip\n1=Second tip\n";

} // namespace

class UserSetupTest : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    QString data, folder, settings;

private slots:
    void init() {
        data = root.path() + QStringLiteral("/data");
        folder = root.path() + QStringLiteral("/docs/Tavimo/");
        settings = folder + QStringLiteral("tavimotips.ini");
        QDir(root.path()).removeRecursively();
        QVERIFY(QDir().mkpath(data + QStringLiteral("/labels")));
        writeAll(data + QStringLiteral("/tavimotips.ini"), kTips);
        for (const char* name : {"qf167.rtf", "qf570.rtf"})
            writeAll(data + QStringLiteral("/labels/") + QLatin1String(name), "{\\rtf1 sheet}");
    }

    void setUp_data() {
        QTest::addColumn<QByteArray>("settingsBefore"); // "<none>": no folder at all
        QTest::addColumn<QByteArray>("settingsAfter");
        QTest::addColumn<QString>("tipsLine");
        QTest::newRow("new folder: the tips file as shipped")
            << QByteArray("<none>") << kTips << "tips written to ";
        QTest::newRow("settings without tips: sections added, settings kept")
            << QByteArray("[Settings]\nCount=3\n")
            << QByteArray("[Settings]\nCount=3\n\n[TipoftheDay]\nPosition=0\nMaximum=1\nEnabled=1\n"
                          "\n[Tips]\n0=\"Quoted\" tip\n1=Second tip\n")
            << "tips written to ";
        QTest::newRow("tip state kept, missing tips added")
            << QByteArray("[TipoftheDay]\nPosition=1\nEnabled=0\n")
            << QByteArray("[TipoftheDay]\nPosition=1\nEnabled=0\n\n[Tips]\n0=\"Quoted\" tip\n"
                          "1=Second tip\n")
            << "tips written to ";
        QTest::newRow("everything there: untouched")
            << QByteArray("[TipoftheDay]\nEnabled=0\n[Tips]\n0=Mine\n")
            << QByteArray("[TipoftheDay]\nEnabled=0\n[Tips]\n0=Mine\n") << "tips already in ";
    }

    void setUp() {
        QFETCH(QByteArray, settingsBefore);
        QFETCH(QByteArray, settingsAfter);
        QFETCH(QString, tipsLine);
        if (settingsBefore != "<none>") {
            QVERIFY(QDir().mkpath(folder));
            writeAll(settings, settingsBefore);
            writeAll(folder + QStringLiteral("qf570.rtf"), "my own sheet");
        }
        const UserSetup setup = setUpProductFolder(data, folder, settings);
        QCOMPARE(setup.problem, QString());
        QVERIFY(setup.folderReady);
        QCOMPARE(readAll(settings), settingsAfter);
        QCOMPARE(readAll(folder + QStringLiteral("qf167.rtf")), QByteArray("{\\rtf1 sheet}"));
        QVERIFY(QFileInfo(folder + QStringLiteral("qf167.rtf")).permissions() & QFile::WriteOwner);
        const bool fresh = settingsBefore == "<none>";
        QCOMPARE(readAll(folder + QStringLiteral("qf570.rtf")),
                 fresh ? QByteArray("{\\rtf1 sheet}") : QByteArray("my own sheet"));
        QStringList expected{QStringLiteral("product folder: ") + folder, tipsLine + settings,
                             QStringLiteral("label template: ") + folder + "qf167.rtf"};
        if (fresh)
            expected << QStringLiteral("label template: ") + folder + "qf570.rtf";
        QCOMPARE(setup.done, expected);

        // A second run changes nothing.
        const UserSetup again = setUpProductFolder(data, folder, settings);
        QCOMPARE(again.problem, QString());
        QCOMPARE(readAll(settings), settingsAfter);
        QCOMPARE(again.done, (QStringList{QStringLiteral("product folder: ") + folder,
                                          QStringLiteral("tips already in ") + settings}));
    }

    void failures_data() {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<bool>("folderReady");
        QTest::addColumn<QString>("problem");
        QTest::newRow("documents folder is a file") << "docs" << false << "Not a directory";
        QTest::newRow("tips file missing")
            << "tips" << true << "the tips file %1/tavimotips.ini is missing";
    }

    void failures() {
        QFETCH(QString, broken);
        QFETCH(bool, folderReady);
        QFETCH(QString, problem);
        if (broken == QLatin1String("docs"))
            writeAll(root.path() + QStringLiteral("/docs"), "a file");
        if (broken == QLatin1String("tips"))
            QFile::remove(data + QStringLiteral("/tavimotips.ini"));
        const UserSetup setup = setUpProductFolder(data, folder, settings);
        QCOMPARE(setup.folderReady, folderReady);
        QCOMPARE(setup.problem, QString(problem).replace(QStringLiteral("%1"), data));
    }
};

QTEST_GUILESS_MAIN(UserSetupTest)

#include "usersetup_test.moc"
