// The settings file and the start-up and shut-down work, on a real file in
// a temporary documents folder.
#include "application.h"
#include "fakeplatform.h"
#include "inifile.h"
#include "program.h"
#include "settings.h"
#include "usersetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tavimo;

namespace {

// Returns the raw bytes without decoding or line-end conversion, so that Windows-1252 text and
// "\r\n" can be compared exactly. A file that cannot be opened gives an empty array, just as an
// empty file does.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Opens without text mode, so the bytes reach the disk exactly as given. A failed open is recorded
// as a test failure but returns only from this helper.
void writeAll(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// A control of the main window, by its object name.
template <class T> T* control(QWidget& form, const char* name) {
    // Searches the whole widget tree below the form. The qFatal that follows ends the run, so a
    // null pointer never reaches the caller.
    T* found = form.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Three tips, numbered from 0 to the Maximum of 2, with the tip switched on. The text ends with a
// line break and is put at the start or end of a file, so startsWith or endsWith can show that
// saving left these sections alone byte for byte.
const QByteArray kTips = "[TipoftheDay]\nPosition=0\nMaximum=2\nEnabled=1\n"
                         "[Tips]\n0=First tip\n1=Second tip\n2=Third tip\n";

// Closes every modal dialog that comes up, noting its object name.
// Counts the writes of one file: renames over it (an atomic replacement) and
// writes in place, as inotify reports them on its folder.
class WriteCounter {
public:
    // Watches the folder and not the file: an atomic save renames a new file over the old one, and
    // a watch on the old file would stay with the replaced one. The folder must exist by now, and
    // writes made before construction are not counted.
    explicit WriteCounter(const QString& file)
        : name(QFileInfo(file).fileName().toStdString()),
          fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd, QFile::encodeName(QFileInfo(file).path()).constData(),
                            IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    // Closing the descriptor removes its watch as well.
    ~WriteCounter() { ::close(fd); }
    // Drains the waiting events and returns the total since construction, not since the last call,
    // so callers compare it with an earlier total. The descriptor does not block: once no event is
    // waiting, read returns -1 and the loop ends.
    int writes() {
        // The bytes are read as inotify_event records below, so the buffer needs that type's
        // alignment.
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // An event about the folder itself has no name and a len of 0. Other files in the
                // folder, such as a temporary file before its rename, have another name and are
                // not counted.
                if (event->len > 0 && name == event->name)
                    ++count;
                // Records vary in length: a fixed header and then len bytes of name with padding.
                // A 14-character name and its null are padded to 16 bytes, so after the 16-byte
                // header the next record starts 32 bytes on.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    std::string name;
    int fd;
    // Running total; it is never set back.
    int count = 0;
};

// Polls every 20 ms. A timer also fires inside the nested event loop of a modal dialog, so the
// dialog is closed even while the code that opened it is waiting. Tests create this before showing
// the window, and leaving the test's scope stops it.
class ModalCloser : public QObject {
public:
    // Names in the order in which the dialogs were closed, so comparing the whole list also
    // catches an extra dialog or a wrong order.
    QStringList seen;
    ModalCloser() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            // Gives the innermost modal window, so nested dialogs are closed from the inside out,
            // one at each tick.
            if (QWidget* w = QApplication::activeModalWidget()) {
                seen << w->objectName();
                // reject() ends a dialog as Cancel does; a modal window that is no QDialog can
                // only be closed.
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
                else
                    w->close();
            }
        });
        timer.start();
    }
    QTimer timer;
};

} // namespace

// Works at two levels: some tests call the load and save functions on a MainWindow of their own,
// others run a whole Program through start and close. Both use the file that init prepares, while
// the fake platform supplies the date and the answers and collects the messages.
class SettingsTest : public QObject {
    Q_OBJECT

    FakePlatform fake;
    // One folder for the whole run, unlike docs, which changes with each test.
    QTemporaryDir fonts;
    std::unique_ptr<QTemporaryDir> docs;
    QString file;

    // Reads the file anew at each call, so a check sees the last write on disk.
    IniFile ini() { return IniFile(toPath(file)); }
    std::string get(const char* key) { return ini().readString("Settings", key, "<none>"); }

private slots:
    void initTestCase() {
        // The user's own fonts go to a folder of this test, never the home's.
        QVERIFY(fonts.isValid());
        // Set before the first test, so no start can install fonts into the real home.
        // firstStartInstallsTheFaces changes it for a while and puts this value back.
        qputenv("XDG_DATA_HOME", fonts.path().toLocal8Bit());
    }

    // The fake lives as long as the test object, so its lists and answers are reset here; a
    // message left over from one test would break an exact comparison in the next. Its data folder
    // is not reset here, so the tests that set it clear it themselves.
    void init() {
        docs = std::make_unique<QTemporaryDir>();
        fake.documents = docs->path();
        fake.questions.clear();
        fake.informations.clear();
        fake.answerYes = false;
        fake.warnings.clear();
        fake.errors.clear();
        // Makes the current month 2612, the value that many of the InstDt checks expect.
        fake.date = QDate(2026, 12, 15);
        QDir(docs->path()).mkpath(QStringLiteral("Tavimo"));
        file = settingsFilePath();
    }

    void fileName_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("settings");
        QTest::newRow("linux") << "/usr/bin/tavimo"
                               << "tavimotips.ini";
        QTest::newRow("windows") << "Tavimo.exe"
                                 << "Tavimotips.ini";
        // Only the last dot of the file name counts: "tavimo.x.y" loses ".y" and gets "tips.ini"
        // joined straight on. The dot in the folder "a.b" plays no part.
        QTest::newRow("two dots") << "/opt/a.b/tavimo.x.y"
                                  << "tavimo.xtips.ini";
    }

    void fileName() {
        QFETCH(QString, program);
        QFETCH(QString, settings);
        QCOMPARE(settingsFileName(program), settings);
        QVERIFY(file.startsWith(docs->path() + QStringLiteral("/Tavimo/")));
    }

    // The month is one integer, the two-digit year times 100 plus the month: March 2012 gives 12 *
    // 100 + 3 = 1203. January 2009 gives 901, with three digits, because an integer keeps no
    // leading zero.
    void yearMonth_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("month");
        QTest::newRow("2012-03") << QDate(2012, 3, 9) << 1203;
        QTest::newRow("2009-01") << QDate(2009, 1, 1) << 901;
        QTest::newRow("2026-12") << QDate(2026, 12, 31) << 2612;
    }

    void yearMonth() {
        QFETCH(QDate, date);
        QFETCH(int, month);
        fake.date = date;
        QCOMPARE(YearMonthToday(), month);
    }

    void firstRunWritesDefaults() {
        writeAll(file, kTips);
        MainWindow form;
        // With nothing stored, the window's own position becomes Left and Top, so it is set before
        // the load.
        form.move(40, 50);
        DialogChoices choices;
        SettingsState state;
        LoadWindowSettings(form, choices, state);
        // The stored text of each default. Count is in the list to show that this first load does
        // not write it.
        const std::pair<const char*, const char*> expected[] = {
            {"Subset", "B"},    {"HumanReadable", "1"}, {"UccEan", "0"},
            {"FontSize", "D"},  {"PointSize", "24"},    {"Checksum", "0"},
            {"Quotes", "0"},    {"Data", "Bar Code"},   {"Left", "40"},
            {"Top", "50"},      {"Resolution", "600"},  {"Format", "gif"},
            {"LabelSize", "4"}, {"LabelExplain", "1"},  {"InstDt", "2612"},
            {"Count", "<none>"}};
        for (const auto& [key, value] : expected)
            QCOMPARE(get(key), std::string(value));
        // The load writes defaults on a first run but does not apply them: the box keeps its 22
        // while the file says PointSize=24.
        QCOMPARE(control<QComboBox>(form, "widthBox")->currentText(), QStringLiteral("22"));
        // On a first run both months stay 0; the second load below fills them in.
        QCOMPARE(state.monthToday, 0);
        QCOMPARE(state.monthInstalled, 0);
        QVERIFY(readAll(file).startsWith(kTips)); // the tips stay as they were

        // The next start finds no "Count", reads 10 and writes 11.
        LoadWindowSettings(form, choices, state);
        QCOMPARE(get("Count"), std::string("11"));
        QCOMPARE(state.monthToday, 2612);
        QCOMPARE(state.monthInstalled, 2612);
    }

    // Each row gives a few stored settings, the state they must load as, and one line that a save
    // must then write. Several rows show a value being put right: what is saved differs from what
    // was read.
    void restore_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("checkedRadio");
        QTest::addColumn<bool>("humanReadable");
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("labelSize");
        QTest::addColumn<QString>("saved"); // "key=value" expected after saving
        QTest::newRow("count 0") << QByteArray("Count=0\n") << "SubsetB" << true << 2 << 4
                                 << "Subset=B";
        // Subset letters are case-sensitive. A small b is not taken for B but ends at AutoSense,
        // which is saved as F and has the readable text off.
        QTest::newRow("lower b") << QByteArray("Subset=b\n") << "AutoSense" << false << 2 << 4
                                 << "Subset=F";
        // AutoSense overrides the stored HumanReadable=1: the box is cleared on loading, and 0 is
        // saved.
        QTest::newRow("F") << QByteArray("Subset=F\nHumanReadable=1\n") << "AutoSense" << false << 2
                           << 4 << "HumanReadable=0";
        QTest::newRow("D") << QByteArray("Subset=D\n") << "SCC14" << true << 2 << 4 << "Subset=D";
        // G is no height of its own here; it loads as F and is saved as F.
        QTest::newRow("height G") << QByteArray("FontSize=G\n") << "heightF" << true << 2 << 4
                                  << "FontSize=F";
        // The format is case-sensitive too: GIF in capitals does not match gif, whose filter is 2,
        // but gives filter 4 and is saved as png.
        QTest::newRow("GIF") << QByteArray("Format=GIF\n") << "SubsetB" << true << 4 << 4
                             << "Format=png";
        QTest::newRow("bmp") << QByteArray("Format=bmp\n") << "SubsetB" << true << 1 << 4
                             << "Format=bmp";
        // Numbers out of range, 0 and 12 alike, become 9, whereas text that is no number gives the
        // default 4.
        QTest::newRow("label 0") << QByteArray("LabelSize=0\n") << "SubsetB" << true << 2 << 9
                                 << "LabelSize=9";
        QTest::newRow("label 12") << QByteArray("LabelSize=12\n") << "SubsetB" << true << 2 << 9
                                  << "LabelSize=9";
        QTest::newRow("label xy") << QByteArray("LabelSize=xy\n") << "SubsetB" << true << 2 << 4
                                  << "LabelSize=4";
        // A value with the prefix 0x is read as hexadecimal and saved in decimal.
        QTest::newRow("label 0x7")
            << QByteArray("LabelSize=0x7\n") << "SubsetB" << true << 2 << 7 << "LabelSize=7";
    }

    void restore() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, checkedRadio);
        QFETCH(bool, humanReadable);
        QFETCH(int, filter);
        QFETCH(int, labelSize);
        QFETCH(QString, saved);
        // The tips come last so that endsWith can check them after the save. Each row's settings
        // end with a line break, which keeps the next header on its own line.
        writeAll(file, "[Settings]\n" + settings + kTips);
        MainWindow form;
        DialogChoices choices;
        SettingsState state;
        LoadWindowSettings(form, choices, state);
        // Looked up without control(), so a wrong name fails this row and does not end the run.
        auto* radio = form.findChild<QRadioButton*>(checkedRadio);
        QVERIFY(radio && radio->isChecked());
        QCOMPARE(control<QCheckBox>(form, "humanReadableBox")->isChecked(), humanReadable);
        QCOMPARE(choices.filterIndex, filter);
        QCOMPARE(choices.labelSize, labelSize);
        SaveWindowSettings(form, choices);
        // Split into lines so that the expected text must be a whole line: "LabelSize=4" cannot
        // match the start of a longer value.
        const QStringList lines = QString::fromUtf8(readAll(file)).split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(saved), qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY(readAll(file).endsWith(kTips)); // the tip sections stay as they were
    }

    // A settings file of the Windows program, in its code page, is read as
    // Windows-1252 and written back in it byte for byte: only "Count" changes.
    void windows1252FileRoundTrips() {
        // The bytes F6, DF, 80 and E9 are ö, ß, € and é in Windows-1252. The literal is broken
        // after \xDF because a hexadecimal escape takes in every hexadecimal digit that follows,
        // and the next letter is an e. The values already have the form that a save writes;
        // otherwise the byte comparison at the end would fail.
        const QByteArray keys = "Subset=B\r\nHumanReadable=1\r\nUccEan=0\r\nFontSize=D\r\n"
                                "PointSize=24\r\nChecksum=0\r\nQuotes=0\r\n"
                                "Data=Gr\xF6\xDF"
                                "e \x80\r\nLeft=40\r\nTop=50\r\n"
                                "Resolution=600\r\nFormat=gif\r\nLabelSize=4\r\n"
                                "LabelExplain=1\r\n[Tips]\r\n0=Caf\xE9\r\n";
        // Count stands outside the shared text, so the expected file is the same text with 4
        // turned into 5.
        writeAll(file, "[Settings]\r\nCount=4\r\nInstDt=2612\r\n" + keys);
        MainWindow form;
        DialogChoices choices;
        SettingsState state;
        LoadWindowSettings(form, choices, state);
        QCOMPARE(control<QLineEdit>(form, "dataEdit")->text(), QStringLiteral("Größe €"));
        SaveWindowSettings(form, choices);
        QCOMPARE(readAll(file), "[Settings]\r\nCount=5\r\nInstDt=2612\r\n" + keys);
    }

    // Saving is one atomic write: when the disk fills up part way (a file size
    // limit here), the file keeps every old setting rather than half new ones.
    void failedSaveLeavesTheWholeOldFile() {
        writeAll(file, "[Settings]\nCount=4\nInstDt=2612\nSubset=B\nData=old\n");
        MainWindow form;
        DialogChoices choices;
        SettingsState state;
        LoadWindowSettings(form, choices, state);
        // Taken after the load, which has already raised Count to 5; this is the file that must
        // survive.
        const QByteArray loaded = readAll(file);
        control<QRadioButton>(form, "SubsetC")->setChecked(true);
        control<QLineEdit>(form, "dataEdit")->setText(QString(300, QLatin1Char('7')));
        struct rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with an error that the program can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays, which allows the process to raise
        // the soft one again afterwards.
        struct rlimit small = saved;
        // Replacing "old" by 300 sevens adds 297 bytes, but there is room for only 150 more, so
        // the new file cannot be completed.
        small.rlim_cur = rlim_t(loaded.size()) + 150;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The outcome is kept in a flag so that the limit and the signal handler are restored
        // before a failing check can leave the test.
        bool thrown = false;
        try {
            SaveWindowSettings(form, choices);
        } catch (const IniWriteError&) {
            thrown = true;
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(thrown);
        QCOMPARE(readAll(file), loaded);
    }

    // Qt's file dialog remembers the folder any Qt program last visited; one
    // in /proc must not hang the start, and a run writes no file-dialog
    // settings of its own.
    void startsWithProcAsTheLastFileDialogFolder() {
        const QString qtSettings =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/QtProject.conf");
        QVERIFY(QDir().mkpath(QFileInfo(qtSettings).path()));
        const QByteArray remembered = "[FileDialog]\nlastVisited=file:///proc\n";
        writeAll(qtSettings, remembered);
        writeAll(file, "[Settings]\nCount=4\nInstDt=2612\n[TipoftheDay]\nEnabled=0\n");
        {
            Program program;
            program.window.show();
            // Count going from 4 to 5 is the sign that the start has run through.
            QTRY_COMPARE(get("Count"), std::string("5"));
            program.window.close();
        }
        QCOMPARE(readAll(qtSettings), remembered);
        QFile::remove(qtSettings);
    }

    // A stored Count of 0 is treated as a fresh installation: the counter becomes 1 and the
    // current month is stored as InstDt. Both months in the state stay 0, which agrees with the
    // "count 0" row of startUpBranches, where an old InstDt brings no reminder.
    void countZeroStartsTheClock() {
        writeAll(file, "[Settings]\nCount=0\n");
        MainWindow form;
        form.move(300, 200);
        DialogChoices choices;
        SettingsState state;
        LoadWindowSettings(form, choices, state);
        QCOMPARE(get("Count"), std::string("1"));
        QCOMPARE(get("InstDt"), std::string("2612"));
        QCOMPARE(state.monthToday, 0);
        QCOMPARE(state.monthInstalled, 0);
        // Here the settings are applied, unlike on a first run: Left and Top are missing, so the
        // window moves from (300, 200) to (0, 0).
        QCOMPARE(form.pos(), QPoint(0, 0));
        QCOMPARE(control<QComboBox>(form, "widthBox")->currentText(), QStringLiteral("24"));
        QCOMPARE(control<QLineEdit>(form, "dataEdit")->text(), QStringLiteral("Bar Code"));
    }

    void valuesAsStored() {
        // 0x20 and 0X10 are hexadecimal for 32 and 16, with either case of the prefix. Data is
        // stored with outer spaces and quotes, and both are removed on reading.
        writeAll(file, "[Settings]\nLeft=0x20\nTop=0X10\nPointSize=99\nData=  \"Hello\"  \n"
                       "InstDt=1206\nHintsOff=1\nResolution=1200\n");
        MainWindow form;
        DialogChoices choices;
        SettingsState state;
        LoadWindowSettings(form, choices, state);
        QCOMPARE(form.pos(), QPoint(32, 16));
        // The width is taken as stored, without being brought down to a smaller size.
        QCOMPARE(control<QComboBox>(form, "widthBox")->currentText(), QStringLiteral("99"));
        QCOMPARE(control<QLineEdit>(form, "dataEdit")->text(), QStringLiteral("Hello"));
        QCOMPARE(state.monthInstalled, 1206);
        QVERIFY(state.hintsOff);
        QCOMPARE(choices.resolution, 1200);
        // The file has no Count, so the default of 10 is raised to 11.
        QCOMPARE(get("Count"), std::string("11"));
    }

    void readOnlyFileStopsAtCount() {
        writeAll(file, "[Settings]\nSubset=A\n");
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        MainWindow form;
        DialogChoices choices;
        SettingsState state;
        try {
            // The load has to store the raised counter before it applies any setting. That write
            // throws, so Subset=A never reaches the window, which keeps its own Subset B.
            LoadWindowSettings(form, choices, state);
            QFAIL("no error");
        } catch (const IniWriteError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Unable to write to ") + file);
        }
        QVERIFY(control<QRadioButton>(form, "SubsetB")->isChecked()); // nothing restored
    }

    void startUpBranches_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("shown");
        // The reminder needs more than twelve months since InstDt: June 2012 to July 2013 is
        // thirteen and brings it, while the next row, with exactly twelve, brings the tip.
        QTest::newRow("1206 to 1307: reminder")
            << QByteArray("InstDt=1206\n") << QDate(2013, 7, 1) << "UpdateReminderDialog";
        QTest::newRow("1206 to 1306: tip")
            << QByteArray("InstDt=1206\n") << QDate(2013, 6, 1) << "TipDialog";
        // Also thirteen months, but across two turns of the year, where the plain difference 1401
        // - 1212 = 189 is no count of months.
        QTest::newRow("1212 to 1401: reminder")
            << QByteArray("InstDt=1212\n") << QDate(2014, 1, 5) << "UpdateReminderDialog";
        // With the clock set before the installation month the difference is negative, and the tip
        // is shown.
        QTest::newRow("clock before: tip")
            << QByteArray("InstDt=2612\n") << QDate(2025, 1, 1) << "TipDialog";
        QTest::newRow("count 0: tip")
            << QByteArray("Count=0\nInstDt=1001\n") << QDate(2026, 12, 1) << "TipDialog";
        // Without InstDt the change from tip to reminder falls between 1101 and 1102, just as it
        // would with a stored 1001.
        QTest::newRow("no InstDt 1102: reminder")
            << QByteArray("Count=3\n") << QDate(2011, 2, 1) << "UpdateReminderDialog";
        QTest::newRow("no InstDt 1101: tip")
            << QByteArray("Count=3\n") << QDate(2011, 1, 1) << "TipDialog";
    }

    void startUpBranches() {
        QFETCH(QByteArray, settings);
        QFETCH(QDate, today);
        QFETCH(QString, shown);
        fake.date = today;
        writeAll(file, "[Settings]\n" + settings + kTips);
        Program program;
        // Must be running before the window is shown, because nothing else answers the modal
        // dialog that the start opens.
        ModalCloser closer;
        program.window.show();
        QTRY_VERIFY(!closer.seen.isEmpty());
        QCOMPARE(closer.seen, QStringList{shown});
        // Activating the window again runs no second start-up.
        program.window.activateWindow();
        // Gives a second start-up 100 ms, about five ticks of the closer, in which to show a
        // dialog.
        QTest::qWait(100);
        QCOMPARE(closer.seen.size(), 1);
        // The counter rises by one for the whole run: 0 to 1, 3 to 4, and from the default 10 to
        // 11 in the rows without Count. A second start-up would have raised it again.
        const std::string count = settings.contains("Count=0")   ? "1"
                                  : settings.contains("Count=3") ? "4"
                                                                 : "11";
        QCOMPARE(get("Count"), count);
        QVERIFY(control<QLineEdit>(program.window, "dataEdit")->hasFocus());
    }

    void reminderStopStoresTheMonth() {
        fake.date = QDate(2013, 7, 1);
        writeAll(file, "[Settings]\nInstDt=1206\n" + kTips);
        Program program;
        // Queued before the window is shown, since the click has to arrive while the reminder is
        // open. Using the reminder as context drops the call if it is destroyed first.
        QTimer::singleShot(50, &program.reminder, [&] {
            QTest::mouseClick(
                program.reminder.findChild<QAbstractButton*>(QStringLiteral("stopShowingButton")),
                Qt::LeftButton);
        });
        program.window.show();
        // Stopping the reminder stores the current month as InstDt, so the twelve months begin
        // again from July 2013.
        QTRY_COMPARE(get("InstDt"), std::string("1307"));
        // Once the month is stored, the flag must not remain set.
        QVERIFY(!program.reminder.stopUpdateReminder);
    }

    // The first start does the per-user set-up itself: folder, tips, label
    // templates; the next start finds everything in place and shows the tip.
    void firstStartSetsUpTheFolder() {
        fake.data = QStringLiteral(TAVIMO_BUILD_DATA_DIR);
        const QString folder = docs->path() + QStringLiteral("/Tavimo");
        // init has already made the folder; removing it makes this a true first start.
        QDir(folder).removeRecursively();
        // Both starts must pass the same checks: one tip dialog and no warning. The word names the
        // failing start in the message.
        for (const char* start : {"first", "second"}) {
            Program program;
            ModalCloser closer;
            program.window.show();
            QTRY_COMPARE_WITH_TIMEOUT(closer.seen, QStringList{QStringLiteral("TipDialog")}, 3000);
            QVERIFY2(fake.warnings.isEmpty(), start);
            QVERIFY(!program.window.windowIcon().pixmap(32, 32).isNull());
            program.window.close();
        }
        // The first start wrote the defaults, the second counted (from 10).
        QCOMPARE(get("InstDt"), std::string("2612"));
        QCOMPARE(get("Count"), std::string("11"));
        QVERIFY(ini().sectionExists("Tips"));
        // The label templates are the .rtf files that the set-up copied into the user's folder.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.rtf")}).size(), 8);
        fake.data.clear();
    }

    // A first start on a computer whose fontconfig does not know the faces
    // installs them for the user's other programs, as tavimo-setup does, and
    // says so once; when it cannot, a warning says what to run.
    void firstStartInstallsTheFaces_data() {
        QTest::addColumn<bool>("fontFolderBlocked");
        QTest::newRow("installed") << false;
        QTest::newRow("font folder blocked") << true;
    }
    void firstStartInstallsTheFaces() {
        QFETCH(bool, fontFolderBlocked);
        QTemporaryDir home;
        const QString dataHome = home.path() + QStringLiteral("/share");
        // A plain file in place of the data folder means that no font folder can be made below it,
        // whatever permissions the user has.
        if (fontFolderBlocked)
            writeAll(dataHome, "not a folder");
        else
            QVERIFY(QDir().mkpath(dataHome));
        // Kept so that the folder set in initTestCase can be put back for the later tests.
        const QByteArray kept = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
        // Asks fontconfig through a separate process, so faces that this program has loaded only
        // for itself do not count. The child inherits XDG_DATA_HOME, so its value at the time of
        // the call decides which user fonts are found.
        const auto families = [] {
            QProcess fcList;
            fcList.start(QStringLiteral("fc-list"),
                         {QStringLiteral(":"), QStringLiteral("family")});
            fcList.waitForFinished(60000);
            QStringList found;
            for (const QString& line :
                 QString::fromUtf8(fcList.readAllStandardOutput()).split('\n'))
                if (line.startsWith(QLatin1String("Strivane")))
                    found << line.trimmed();
            found.sort();
            return found;
        };
        // Asked while the variable points to the new folder, so any face found here comes from
        // somewhere else and would leave the first start nothing to install.
        if (!families().isEmpty()) {
            qputenv("XDG_DATA_HOME", kept);
            QSKIP("fontconfig finds the faces already (installed for every user)");
        }
        fake.data = QStringLiteral(TAVIMO_BUILD_DATA_DIR);
        QDir(docs->path() + QStringLiteral("/Tavimo")).removeRecursively();
        // The second start runs without waiting for a message; the exact comparisons below then
        // show that it added none.
        for (const char* start : {"first", "second"}) {
            Program program;
            ModalCloser closer;
            program.window.show();
            QTRY_COMPARE_WITH_TIMEOUT(closer.seen, QStringList{QStringLiteral("TipDialog")}, 20000);
            // The faces install off the window's thread; the first start
            // tells how it went when the installer ends.
            if (QLatin1String(start) == QLatin1String("first"))
                QTRY_VERIFY_WITH_TIMEOUT(fake.informations.size() + fake.warnings.size() > 0,
                                         120000);
            program.window.close();
        }
        // Put back before the checks, because a failing check leaves the test at once.
        qputenv("XDG_DATA_HOME", kept);
        fake.data.clear();
        if (fontFolderBlocked) {
            QCOMPARE(fake.informations, QStringList());
            // One warning after two starts: the second stays silent although the faces are still
            // not installed.
            QCOMPARE(fake.warnings.size(), 1);
            QVERIFY2(fake.warnings[0].startsWith(QStringLiteral(
                         "The bar code faces could not be installed for your other programs: ")),
                     qPrintable(fake.warnings[0]));
            QVERIFY(fake.warnings[0].endsWith(QStringLiteral("in a terminal with:\n"
                                                             "    tavimo-setup")));
            return;
        }
        // Said once, on the first start; found by fontconfig afterwards.
        QCOMPARE(fake.warnings, QStringList());
        QCOMPARE(fake.informations,
                 QStringList{QStringLiteral("The Strivane bar code faces were installed for your "
                                            "other programs (24 faces, in %1/fonts/tavimo), so "
                                            "that a bar code you copy pastes as bars.")
                                 .arg(dataHome)});
        // Set again for this one query, as fc-list must look in the folder that the starts used.
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
        const QStringList found = families();
        qputenv("XDG_DATA_HOME", kept);
        // The same 24 faces that the message speaks of, so the message is checked against what
        // fontconfig finds.
        QCOMPARE(found.size(), 24);
        QVERIFY(found.contains(QStringLiteral("StrivaneAB d")));
        QVERIFY(found.contains(QStringLiteral("StrivaneChr f")));
    }

    // Only a failed set-up warns, and then the run keeps nothing.
    void failedSetUpWarnsAndSavesNothing_data() {
        QTest::addColumn<bool>("documentsIsAFile");
        // The warnings come first and the questions after them, the order in which the test joins
        // the two lists. The paths are known only at run time, so %1 stands for the documents
        // folder, %2 for the data folder and %3 for the whole offer to restore the tips.
        QTest::addColumn<QStringList>("warnings");
        const QString created =
            QStringLiteral("The folder %1/Tavimo/ was created, but setting it "
                           "up could not finish: the tips file %2/tavimotips.ini "
                           "is missing.\n\nRe-install Tavimo (for example: sudo "
                           "apt-get install --reinstall tavimo), then run "
                           "tavimo-setup in a terminal to finish it.");
        // A plain file takes the place of the documents folder, which is why the system's reason
        // is "Not a directory".
        QTest::newRow("folder cannot be made")
            << true
            << QStringList{QStringLiteral(
                   "The folder %1/Tavimo/ is missing and could not be created (Not a "
                   "directory).\n\nTavimo keeps your settings and label templates there. Check "
                   "that your documents folder exists and that you may write to it, then start "
                   "Tavimo again, or create the folder in a terminal with:\n"
                   "    mkdir -p \"%1/Tavimo/\" && tavimo-setup\n\n"
                   "Until then nothing you set is saved.")};
        // The folder can be made but there is no tips file to copy, so a warning is followed by
        // the offer to put the tips back.
        QTest::newRow("tips file missing") << false << QStringList{created, QStringLiteral("%3")};
    }

    void failedSetUpWarnsAndSavesNothing() {
        QFETCH(bool, documentsIsAFile);
        QFETCH(QStringList, warnings);
        QTemporaryDir emptyData;
        // An empty data folder leaves the set-up without its tips file.
        fake.data = emptyData.path();
        // Clears the path that init made, so the program meets either a plain file or nothing at
        // all there.
        QDir(docs->path()).removeRecursively();
        if (documentsIsAFile)
            writeAll(docs->path(), "not a folder");
        {
            Program program;
            program.window.show();
            // Waits for the number of messages only; the texts are compared below, once the
            // markers are filled in.
            QTRY_COMPARE(fake.warnings.size() + fake.questions.size(), warnings.size());
            for (QString& w : warnings) {
                // The offer is built by the program's own functions, so its wording is not
                // repeated here.
                if (w == QLatin1String("%3"))
                    w = restoreQuestion(TipDialog::fileMissingText(file));
                w.replace(QStringLiteral("%1"), docs->path())
                    .replace(QStringLiteral("%2"), emptyData.path());
            }
            QCOMPARE(fake.warnings + fake.questions, warnings);
            QVERIFY(control<QCheckBox>(program.window, "tipsAtStartBox")->isChecked());
            program.window.close();
        }
        // The settings are kept exactly when the folder could be made; behind a plain file,
        // closing the window leaves no settings file.
        QCOMPARE(QFile::exists(file), !documentsIsAFile);
        if (!documentsIsAFile)
            QCOMPARE(get("InstDt"), std::string("2612"));
        // Removes the plain file of the first row. In the other row the path is a folder, which
        // QFile::remove leaves alone.
        QFile::remove(docs->path());
        fake.data.clear();
    }

    // Missing tips: an offer to put them back, as tavimo-setup does; No
    // leaves the file alone, Yes puts them back and shows the first tip.
    void missingTipsOffersToPutThemBack_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void missingTipsOffersToPutThemBack() {
        QFETCH(bool, yes);
        fake.data = QStringLiteral(TAVIMO_BUILD_DATA_DIR);
        fake.answerYes = yes;
        // Settings without a Tips section: the folder is in place, so this is an ordinary start on
        // which only the tips are missing.
        writeAll(file, "[Settings]\nCount=4\nInstDt=2612\n");
        {
            Program program;
            ModalCloser closer;
            program.window.show();
            QTRY_COMPARE(fake.questions, QStringList{restoreQuestion(TipDialog::fileMissingText(file))});
            // Leaves time for a tip to appear, without which the empty list expected after No
            // would prove little.
            QTest::qWait(200);
            QCOMPARE(closer.seen, yes ? QStringList{QStringLiteral("TipDialog")} : QStringList());
            QCOMPARE(fake.warnings, QStringList());
            QCOMPARE(control<QLabel>(program.window, "modeInfo")->text(),
                     QStringLiteral("128 Subset B:  standard ASCII (A-Z, a-z, 0-9)"));
        }
        QCOMPARE(ini().sectionExists("Tips"), yes);
        // The counter rises once with either answer, and putting the tips back leaves the other
        // settings in place.
        QCOMPARE(get("Count"), std::string("5"));
        fake.data.clear();
    }

    // A read-only settings file stops the start-up work at its first write,
    // with the error shown, and the window is set up all the same: the
    // information panel filled, the FNC1 label hidden, the data box focused.
    void readOnlyFileStillSetsUpTheWindow() {
        writeAll(file, "[Settings]\nSubset=A\nCount=3\n" + kTips);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        Program program;
        ModalCloser closer;
        program.window.show();
        QTRY_COMPARE(fake.errors, QStringList{QStringLiteral("Unable to write to ") + file});
        // The file says Subset A, but the panel describes Subset B: the failed write came before
        // any setting was restored.
        QTRY_COMPARE(control<QLabel>(program.window, "modeInfo")->text(),
                     QStringLiteral("128 Subset B:  standard ASCII (A-Z, a-z, 0-9)"));
        QCOMPARE(control<QLabel>(program.window, "textInfo")->text(),
                 QStringLiteral("With text below the bar code"));
        QVERIFY(!control<QWidget>(program.window, "fnc1Caption")->isVisible());
        QVERIFY(control<QWidget>(program.window, "specialCharacterBox")->isVisible());
        QVERIFY(control<QLineEdit>(program.window, "dataEdit")->hasFocus());
        QCOMPARE(closer.seen, QStringList()); // no tip after the failed write
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }

    // The start counter stops at the largest integer instead of wrapping.
    void countStaysInRange_data() {
        // The value in the file before one load and the value expected after it.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("largest") << QByteArray("2147483647") << QByteArray("2147483647");
        QTest::newRow("one below") << QByteArray("2147483646") << QByteArray("2147483647");
        // The number does not fit an int, so it is dropped for the default 10, which is then
        // raised to 11.
        QTest::newRow("beyond the range: the default")
            << QByteArray("99999999999") << QByteArray("11");
        // A negative counter is raised like any other and not taken for a fresh installation, as 0
        // is.
        QTest::newRow("negative") << QByteArray("-5") << QByteArray("-4");
        QTest::newRow("smallest") << QByteArray("-2147483648") << QByteArray("-2147483647");
    }
    void countStaysInRange() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, written);
        writeAll(file, "[Settings]\nCount=" + stored + "\nInstDt=2612\n" + kTips);
        MainWindow form;
        DialogChoices choices;
        SettingsState state;
        LoadWindowSettings(form, choices, state);
        QCOMPARE(get("Count"), written.toStdString());
    }

    // The settings file is read once and written once at start and once at
    // close: a first start writes every default, the counter and the month
    // in one replacement; a run's changes (the window, the tips' switch, the
    // Labels from Data choices) wait for the close's one replacement.
    void oneWriteAtStartAndOneAtClose() {
        // Having no Settings section makes the first start a first run, and Enabled=0 keeps the
        // tip from showing on it.
        writeAll(file, "[TipoftheDay]\nEnabled=0\n[Tips]\n0=Tip\n");
        // Made after the file is prepared, so that write is not counted.
        WriteCounter counter(file);
        for (const char* start : {"first", "second"}) {
            // The counter gives a running total, so each start is measured from here: one more
            // after the start, two more after the close.
            const int before = counter.writes();
            Program program;
            ModalCloser closer; // the second start shows the tip
            program.window.show();
            QTRY_VERIFY2(counter.writes() == before + 1, start);
            QCOMPARE(get("InstDt"), std::string("2612"));
            control<QLineEdit>(program.window, "dataEdit")->setText(QString::fromUtf8(start));
            // The first click turns the tips on, so Enabled is 1 and the second start shows the
            // tip; the second click turns them off again.
            control<QCheckBox>(program.window, "tipsAtStartBox")->click();
            QTest::qWait(50);
            QCOMPARE(counter.writes(), before + 1); // nothing written during the run
            program.window.close();
            QCOMPARE(counter.writes(), before + 2);
            QCOMPARE(get("Data"), std::string(start));
            QCOMPARE(ini().readString("TipoftheDay", "Enabled", ""),
                     std::string(start == std::string("first") ? "1" : "0"));
        }
        // The first start leaves Count at its default of 10, and the second raises it to 11.
        QCOMPARE(get("Count"), std::string("11"));
    }

    // Every value the window, the dialogs and Labels from Data keep comes
    // back as saved, from one document saved in one write.
    void everyValueRoundTrips() {
        writeAll(file, kTips);
        // Values such as Subset C, width 36 and resolution 1200 differ from the defaults B, 24 and
        // 600, so a key lost in saving would come back changed.
        WindowSettings window;
        window.mode = Mode::SubsetC;
        window.humanReadable = false;
        window.uccEan = true;
        window.heightLetter = 'f';
        window.width = QStringLiteral("36");
        window.showChecksum = true;
        window.noQuotes = true;
        window.data = QStringLiteral("Größe € \u2713");
        // A negative Left is a valid position and must not be cut to 0.
        window.frame = QPoint(-20, 77);
        DialogChoices choices{1200, 6, 9, false};
        LabelsFromDataChoices labels;
        labels.product = QStringLiteral("Avery 5163");
        labels.data = LabelDataKind::Sequence;
        labels.csvFile = QStringLiteral("/tmp/a b.csv");
        labels.sequenceFirst = QStringLiteral("000100");
        labels.sequenceStep = 5;
        labels.sequenceCount = 12;
        labels.sequenceDigits = 6;
        labels.barCodeField = QStringLiteral("{sku}-{lot}");
        // The empty line between two filled ones must keep its place, or "three" would move up.
        labels.textLines = {QStringLiteral("one"), QString(), QStringLiteral("three")};
        labels.followWindow = false;
        labels.mode = Mode::SubsetA;
        labels.uccEan = true;
        labels.noQuotes = true;
        labels.humanReadable = false;
        labels.copies = 3;
        labels.firstPosition = 7;
        // A tab consists of white space alone, the kind of value that trimming on reading would
        // lose.
        labels.csvDelimiter = '\t';
        labels.csvHeader = false;
        labels.recordFrom = 2;
        labels.recordTo = 9;
        labels.outlines = true;
        labels.textSize = 10.5;
        labels.moduleMm = 0.33;
        labels.dpi = 600;
        labels.saveFolder = QStringLiteral("/tmp/out");
        labels.sheetsFile = QStringLiteral("/tmp/sheets.template");
        WriteCounter counter(file);
        {
            // The three sections of work below change this one document in memory, and the file is
            // replaced only by save(), as the counts of 0 and then 1 show.
            IniDocument doc = OpenSettingsDocument();
            SaveSettings(doc, window, choices);
            SaveLabelsFromData(doc, labels);
            // A counter above 0 makes the load below an ordinary start, neither a first run nor a
            // fresh installation.
            doc.writeInteger("Settings", "Count", 4);
            QCOMPARE(counter.writes(), 0);
            doc.save();
            QCOMPARE(counter.writes(), 1);
        }
        // Read anew from disk, so nothing can come from the memory of the document that was saved.
        IniDocument doc = OpenSettingsDocument();
        DialogChoices read;
        SettingsState state;
        const std::optional<WindowSettings> back = LoadSettings(doc, QPoint(), read, state);
        // Stops the test on an empty result before the value is used below.
        QVERIFY(back);
        QCOMPARE(back->mode, window.mode);
        QCOMPARE(back->humanReadable, window.humanReadable);
        QCOMPARE(back->uccEan, window.uccEan);
        QCOMPARE(back->heightLetter, window.heightLetter);
        QCOMPARE(back->width, window.width);
        QCOMPARE(back->showChecksum, window.showChecksum);
        QCOMPARE(back->noQuotes, window.noQuotes);
        QCOMPARE(back->data, window.data);
        QCOMPARE(back->frame, window.frame);
        QCOMPARE(read.resolution, choices.resolution);
        QCOMPARE(read.filterIndex, choices.filterIndex);
        QCOMPARE(read.labelSize, choices.labelSize);
        QCOMPARE(read.labelExplain, choices.labelExplain);
        QCOMPARE(counter.writes(), 2); // the start's write: the counter
        // Loading is a write as well: it raises the stored 4 to 5.
        QCOMPARE(get("Count"), std::string("5"));
        const LabelsFromDataChoices l = LoadLabelsFromData(doc);
        QCOMPARE(l.product, labels.product);
        QCOMPARE(l.data, labels.data);
        QCOMPARE(l.csvFile, labels.csvFile);
        QCOMPARE(l.sequenceFirst, labels.sequenceFirst);
        QCOMPARE(l.sequenceStep, labels.sequenceStep);
        QCOMPARE(l.sequenceCount, labels.sequenceCount);
        QCOMPARE(l.sequenceDigits, labels.sequenceDigits);
        QCOMPARE(l.barCodeField, labels.barCodeField);
        QCOMPARE(l.textLines, labels.textLines);
        QCOMPARE(l.followWindow, labels.followWindow);
        QCOMPARE(l.mode, labels.mode);
        QCOMPARE(l.uccEan, labels.uccEan);
        QCOMPARE(l.noQuotes, labels.noQuotes);
        QCOMPARE(l.humanReadable, labels.humanReadable);
        QCOMPARE(l.copies, labels.copies);
        QCOMPARE(l.firstPosition, labels.firstPosition);
        QCOMPARE(l.csvDelimiter, labels.csvDelimiter);
        QCOMPARE(l.csvHeader, labels.csvHeader);
        QCOMPARE(l.recordFrom, labels.recordFrom);
        QCOMPARE(l.recordTo, labels.recordTo);
        QCOMPARE(l.outlines, labels.outlines);
        // QCOMPARE allows doubles a small relative difference, so 10.5 and 0.33 may pass through
        // text and back.
        QCOMPARE(l.textSize, labels.textSize);
        QCOMPARE(l.moduleMm, labels.moduleMm);
        QCOMPARE(l.dpi, labels.dpi);
        QCOMPARE(l.saveFolder, labels.saveFolder);
        QCOMPARE(l.sheetsFile, labels.sheetsFile);
        QVERIFY(readAll(file).startsWith(kTips)); // the tips stay as they were
    }

    void closeSavesAndSurvivesAFailedSave() {
        writeAll(file, "[Settings]\nCount=4\nInstDt=2612\n[TipoftheDay]\nEnabled=0\n");
        {
            Program program;
            program.window.show();
            // The start must be over before the controls are changed, as restoring the settings
            // later would overwrite the new values.
            QTRY_COMPARE(get("Count"), std::string("5"));
            QVERIFY(!control<QCheckBox>(program.window, "tipsAtStartBox")->isChecked());
            control<QLineEdit>(program.window, "dataEdit")
                ->setText(QStringLiteral("Saved data"));
            control<QRadioButton>(program.window, "SubsetC")->setChecked(true);
            program.window.close();
        }
        QCOMPARE(get("Data"), std::string("Saved data"));
        QCOMPARE(get("Subset"), std::string("C"));

        Program program;
        program.window.show();
        QTRY_COMPARE(control<QLineEdit>(program.window, "dataEdit")->text(),
                     QStringLiteral("Saved data"));
        // Made read-only only after the start has done its own write, so the save on closing is
        // the one that fails.
        QFile::setPermissions(file, QFile::ReadOwner);
        program.window.close();
        // A failed save is reported, but it must not keep the window from closing.
        QVERIFY(!program.window.isVisible());
        QCOMPARE(fake.errors, QStringList{QStringLiteral("Unable to write to ") + file});
    }
};

// The application object comes first because the tests build widgets, and the number of failed
// tests becomes the exit status.
int main(int argc, char** argv) {
    TavimoApplication app(argc, argv);
    SettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "settings_test.moc"
