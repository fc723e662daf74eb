// The tip of the day, the About box and the update reminder, driven through
// their controls with the main window beside them.
#include "application.h"
#include "fakeplatform.h"
#include "inifile.h"
#include "mainwindow.h"
#include "aboutdialog.h"
#include "updatereminderdialog.h"
#include "tipdialog.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <tavimo/version.h>

using namespace tavimo;

namespace {

// Stand-ins for the messages about the settings file, which name it: the
// offer to put the tips back, and the warning about a bad tips section.
const QString kNotFound = QStringLiteral("{missing}");
const QString kBad = QStringLiteral("{bad}");

// Tips "0" to "9" whose texts name their index.
QString tenTips() {
    // QString::arg(i) fills both %1 marks with the same number, so i = 3 gives the line "3=Tip
    // text 3". An expected text therefore tells which index was read.
    QString s = QStringLiteral("[Tips]\n");
    for (int i = 0; i < 10; ++i)
        s += QStringLiteral("%1=Tip text %1\n").arg(i);
    return s;
}

// Builds the state section that goes in front of the tips. Position is the 0-based index of the
// tip to show next and Maximum is the highest index, so "9" goes with ten tips. Both are text so
// that a row can store something like "x7", and a null pointer leaves the key out of the file.
QString tipState(const char* position, const char* maximum = nullptr) {
    QString s = QStringLiteral("[TipoftheDay]\nEnabled=1\n");
    if (position)
        s += QStringLiteral("Position=%1\n").arg(QLatin1String(position));
    if (maximum)
        s += QStringLiteral("Maximum=%1\n").arg(QLatin1String(maximum));
    // The blank line ends the section, so the result can be joined directly to the "[Tips]"
    // section from tenTips().
    return s + QLatin1Char('\n');
}

// Searches the whole tree below parent by object name. A missing name or a wrong type T ends the
// test program through qFatal, which is why callers use the result without testing it for null.
template <class T = QWidget> T* child(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

} // namespace

// The slots share one fake platform, one temporary documents folder and one main window. The
// window is rebuilt and the recorded messages are cleared by init() before every test function and
// data row. init() does not reset fake.data or fake.openFails, so a test that sets one of them has
// to put it back itself.
class DialogsTest : public QObject {
    Q_OBJECT

    FakePlatform fake;
    QTemporaryDir documents;
    // Declared after fake and documents, so it is destroyed before them if cleanup() has not
    // already released it.
    std::unique_ptr<MainWindow> form;

    // The messages with the stand-ins for those about the settings file.
    QStringList messages(QStringList list) const {
        // The list is a copy and can be changed in place. kNotFound becomes the complete yes/no
        // question and kBad the plain warning, while other strings pass through unchanged.
        for (QString& m : list) {
            if (m == kNotFound)
                m = restoreQuestion(TipDialog::fileMissingText(tipsPath()));
            else if (m == kBad)
                m = TipDialog::fileBadText(tipsPath());
        }
        return list;
    }

    // Where the settings file lives: the product's, whatever this test
    // program is called.
    QString tipsPath() const {
        // Built from fake.documents at every call, so a test that redirects that folder also
        // changes what this returns until it puts the old value back.
        return fake.documents + QStringLiteral("/Tavimo/tavimotips.ini");
    }
    // Replaces the whole file. The QFile closes when the helper returns, so the text is on disk
    // before a dialog reads it. A failed QVERIFY here marks the test as failed but leaves just
    // this helper, not the test that called it.
    void writeTipsFile(const QString& text) {
        QFile f(tipsPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // Reads the file anew at each call, so it reports what was really written and not what a
    // dialog holds in memory. "none" stands for a position that is not stored.
    QString storedPosition() const {
        const IniFile ini(QFile::encodeName(tipsPath()).toStdString());
        return QString::fromStdString(ini.readString("TipoftheDay", "Position", "none"));
    }
    QWidget* data() { return child(form.get(), "dataEdit"); }
    // Moves the main window's focus away from the data box.
    void focusElsewhere() {
        // Sets the starting point for the focus tests: with the focus proved to be off the data
        // box, finding it there later means that the dialog's callback ran. QWidget::focusWidget()
        // gives the form's own focused child, so this also works while a dialog is the active
        // window.
        child(form.get(), "widthBox")->setFocus();
        QVERIFY(form->focusWidget() != data());
    }
    // The '&' marks a shortcut letter and takes no width of its own, so it is removed before
    // measuring: "E&xit" is measured as "Exit".
    static QString caption(const QAbstractButton* b) { return QString(b->text()).remove('&'); }

    // Each text fits its place and stays inside the dialog; each button's
    // caption fits beside its picture.
    static void checkNothingClipped(QDialog& dialog) {
        for (QLabel* l : dialog.findChildren<QLabel*>()) {
            // Labels without text, such as one that holds a picture or the tip counter before the
            // first showing, have nothing to measure.
            if (l->text().isEmpty())
                continue;
            // Measures the text as one unwrapped line, so a label that wraps its text would be
            // reported as too narrow.
            const int needed = l->fontMetrics().horizontalAdvance(l->text());
            QVERIFY2(needed <= l->width(), qPrintable(l->objectName()));
            QVERIFY2(l->fontMetrics().height() <= l->height(), qPrintable(l->objectName()));
            // A widget's geometry is relative to its parent, so comparing it with the dialog's
            // rectangle is right for direct children of the dialog.
            QVERIFY2(dialog.rect().contains(l->geometry()), qPrintable(l->objectName()));
        }
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
            const int text = b->fontMetrics().horizontalAdvance(caption(b));
            // A picture adds its width plus 4 pixels, and 8 more are added in either case. A
            // caption 30 pixels wide beside a 16 pixel picture needs 30 + 16 + 4 + 8 = 58, and
            // without the picture 38.
            const int needed = text + (b->icon().isNull() ? 0 : b->iconSize().width() + 4) + 8;
            QVERIFY2(needed <= b->width(),
                     qPrintable(b->objectName() + QLatin1Char(' ') + QString::number(needed)));
            QVERIFY2(dialog.rect().contains(b->geometry()), qPrintable(b->objectName()));
        }
    }

private slots:
    // Runs once, before the first init(). The "Tavimo" folder has to exist because opening a QFile
    // for writing does not create missing folders, and writeTipsFile() relies on it.
    void initTestCase() {
        QVERIFY(documents.isValid());
        fake.documents = documents.path();
        QVERIFY(QDir(documents.path()).mkpath(QStringLiteral("Tavimo")));
    }

    // Questions are answered with No unless a test sets answerYes, so missing tips stay missing by
    // default. The settings file is removed before the main window is built, so each test starts
    // without one and writes its own.
    void init() {
        fake.warnings.clear();
        fake.questions.clear();
        fake.answerYes = false;
        fake.errors.clear();
        fake.opened.clear();
        QFile::remove(tipsPath());
        form = std::make_unique<MainWindow>();
        // A known position, away from the screen's corner, for the tests that compare a dialog's
        // place with the window's frame. Waiting for exposure lets the window system settle that
        // frame first.
        form->move(40, 30);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() {
        // Undoes the read-only mode that tipWriteFails() sets, even when that test stops early.
        // When there is no file the call just fails, and its result is ignored.
        QFile(tipsPath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // The dialogs in the tests are local variables with this window as parent. They are gone
        // by now and have left its list of children, so the window does not delete them a second
        // time.
        form.reset();
    }

    // --- Tip of the day ---------------------------------------------------

    void tipInitialState() {
        // The dialog is built but not shown here, and no settings file exists, so the checks see
        // the texts from construction: the placeholder hint and an empty counter.
        TipDialog tip(form.get());
        QCOMPARE(tip.windowTitle(), QStringLiteral("Tip of the Day"));
        QCOMPARE(tip.size(), QSize(300, 180));
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog, which the
        // fixed coordinates below depend on.
        QCOMPARE(tip.minimumSize(), tip.maximumSize());
        struct Place {
            const char* name;
            QRect geometry;
        };
        for (const Place& p :
             {Place{"picture", {0, 0, 300, 180}}, Place{"tipText", {8, 44, 280, 89}},
              Place{"previousButton", {80, 145, 80, 28}}, Place{"nextButton", {172, 145, 60, 28}},
              Place{"exitButton", {242, 145, 54, 28}}})
            QCOMPARE(child(&tip, p.name)->geometry(), p.geometry);
        QCOMPARE(child(&tip, "tipTitle")->pos(), QPoint(8, 152));
        QVERIFY(!child<QLabel>(&tip, "picture")->pixmap().isNull());
        auto* memo = child<QPlainTextEdit>(&tip, "tipText");
        QCOMPARE(memo->toPlainText(), QStringLiteral("A helpful hint goes here."));
        QCOMPARE(memo->frameShape(), QFrame::NoFrame);
        // The text box must not be a stop for the Tab key.
        QVERIFY(!(memo->focusPolicy() & Qt::TabFocus));
        QVERIFY(child<QLabel>(&tip, "tipTitle")->text().isEmpty());
        QVERIFY(child<QLabel>(&tip, "tipTitle")->autoFillBackground() == false);
        struct Button {
            const char* name;
            const char* text;
            const char* hint;
        };
        for (const Button& b : {Button{"previousButton", "&Previous", ""},
                                Button{"nextButton", "&Next", "Show the next tip"},
                                Button{"exitButton", "E&xit", "Return back to the program"}}) {
            auto* button = child<QToolButton>(&tip, b.name);
            QCOMPARE(button->text(), QString::fromLatin1(b.text));
            QCOMPARE(button->toolTip(), QString::fromLatin1(b.hint));
            QVERIFY(button->autoRaise());
            QVERIFY(!button->icon().isNull());
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        }
        checkNothingClipped(tip);
    }

    // Each row gives a settings file, the steps to take, and what must then be on screen and on
    // disk. Showing and Next both display the tip at Position and store the index after it, so
    // Position 0 displays "Tip 1 of 10" and leaves 1. The counter shows the index plus one, of
    // Maximum plus one.
    void tipSteps_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("steps"); // show, next, prev
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("position"); // stored afterwards
        QTest::addColumn<QStringList>("warnings");

        const QString ten = tipState("0", "9") + tenTips();
        const QStringList none;
        const QStringList nine = {"next", "next", "next", "next", "next",
                                  "next", "next", "next", "next"};
        QTest::newRow("first showing") << ten << QStringList{"show"} << "Tip 1 of 10"
                                       << "Tip text 0"
                                       << "1" << none;
        // Showing displays index 0 and nine steps reach index 9. Position 10 is stored although no
        // such tip exists; the wrap happens at the next step, as the following row checks.
        QTest::newRow("next to the last") << ten << (QStringList{"show"} + nine) << "Tip 10 of 10"
                                          << "Tip text 9"
                                          << "10" << none;
        QTest::newRow("next after the last wraps")
            << ten << (QStringList{"show"} + nine + QStringList{"next"}) << "Tip 1 of 10"
            << "Tip text 0"
            << "1" << none;
        // Position 1 means that tip 0 was displayed last. The tip before it is the last one, index
        // 9, and its successor 10 is stored.
        QTest::newRow("previous from the first")
            << tipState("1", "9") + tenTips() << QStringList{"prev"} << "Tip 10 of 10"
            << "Tip text 9"
            << "10" << none;
        // Previous goes back two from the stored position, because Position is already one past
        // the displayed tip: 5 leads to index 3, shown as "Tip 4 of 10", and 4 is stored.
        QTest::newRow("previous from tip 5")
            << tipState("5", "9") + tenTips() << QStringList{"prev"} << "Tip 4 of 10"
            << "Tip text 3"
            << "4" << none;
        // Going back two from 0 passes the start and counts on from the end of ten tips: -2 + 10 =
        // 8, shown as "Tip 9 of 10".
        QTest::newRow("previous from position 0") << ten << QStringList{"prev"} << "Tip 9 of 10"
                                                  << "Tip text 8"
                                                  << "9" << none;
        // Next goes by whether the tip exists, not by Maximum. With Maximum 4, Position 6 still
        // displays index 6, while the counter takes its total from Maximum and reads "Tip 7 of 5".
        QTest::newRow("maximum below the count")
            << tipState("6", "4") + tenTips() << QStringList{"next"} << "Tip 7 of 5"
            << "Tip text 6"
            << "7" << none;
        // Four steps from Position 6 display indexes 6, 7, 8 and 9 without wrapping at Maximum.
        QTest::newRow("maximum below the count, forward past it")
            << tipState("6", "4") + tenTips() << QStringList{"next", "next", "next", "next"}
            << "Tip 10 of 5"
            << "Tip text 9"
            << "10" << none;
        // A negative position and, in the next row, one that is not a number both start again at
        // tip 0.
        QTest::newRow("negative position")
            << tipState("-3", "9") + tenTips() << QStringList{"next"} << "Tip 1 of 10"
            << "Tip text 0"
            << "1" << none;
        QTest::newRow("position no number")
            << tipState("x7", "9") + tenTips() << QStringList{"next"} << "Tip 1 of 10"
            << "Tip text 0"
            << "1" << none;
        // A tip whose text is "XXXX" counts as absent, so Next at Position 3 goes back to tip 0
        // just as it does past the last tip.
        QTest::newRow("tip stored as the marker")
            << tipState("3", "9") + tenTips().replace("3=Tip text 3", "3=XXXX")
            << QStringList{"next"} << "Tip 1 of 10"
            << "Tip text 0"
            << "1" << none;
        // Without a Maximum key the counter gives a total of 2, although ten tips are stored.
        QTest::newRow("no maximum")
            << tipState("0") + tenTips() << QStringList{"next"} << "Tip 1 of 2"
            << "Tip text 0"
            << "1" << none;
        QTest::newRow("no maximum, previous from the first")
            << tipState("1") + tenTips() << QStringList{"prev"} << "Tip 1 of 2"
            << "Tip text 0"
            << "1" << none;
        // Each of the three steps asks again, since the No from the fake platform leaves the file
        // as it was. Neither the placeholder text nor the empty counter changes, and no position
        // is written.
        QTest::newRow("no tip section") << tenTips() << QStringList{"show", "next", "prev"} << ""
                                        << "A helpful hint goes here."
                                        << "none" << QStringList{kNotFound, kNotFound, kNotFound};
        // A section header with no keys below it is treated like a missing section.
        QTest::newRow("tip section without keys")
            << QStringLiteral("[TipoftheDay]\n\n") + tenTips() << QStringList{"next"} << ""
            << "A helpful hint goes here."
            << "none" << QStringList{kNotFound};
        // A null QString, unlike an empty one, tells tipSteps() to write no file at all.
        QTest::newRow("no file") << QString() << QStringList{"next"} << ""
                                 << "A helpful hint goes here."
                                 << "none" << QStringList{kNotFound};
        // The first step displays index 4 and stores 5. The second finds no tip 5, falls back to
        // tip 0 and does not find that either, so it warns, empties the text and stores 0. The
        // counter keeps its value from the first step.
        QTest::newRow("no tip 0") << tipState("4", "9") + QStringLiteral("[Tips]\n4=Tip text 4\n")
                                  << QStringList{"next", "next"} << "Tip 5 of 10"
                                  << ""
                                  << "0" << QStringList{kBad};
    }

    void tipSteps() {
        QFETCH(QString, file);
        QFETCH(QStringList, steps);
        QFETCH(QString, counter);
        QFETCH(QString, text);
        QFETCH(QString, position);
        QFETCH(QStringList, warnings);
        if (!file.isNull())
            writeTipsFile(file);
        // Building the dialog does not advance the position, so a row that begins with "prev" or
        // "next" starts from exactly what its file holds. The buttons can be clicked by program
        // without showing the dialog, which would count as a step of its own.
        TipDialog tip(form.get());
        for (const QString& step : steps) {
            if (step == QLatin1String("show"))
                tip.show();
            else
                child<QToolButton>(&tip, step == QLatin1String("next") ? "nextButton" : "previousButton")
                    ->click();
        }
        QCOMPARE(child<QLabel>(&tip, "tipTitle")->text(), counter);
        QCOMPARE(child<QPlainTextEdit>(&tip, "tipText")->toPlainText(), text);
        // A new tip has to replace the old text. If tips were appended, the rows with several
        // steps would leave more than one block.
        QCOMPARE(child<QPlainTextEdit>(&tip, "tipText")->document()->blockCount(), 1);
        QCOMPARE(storedPosition(), position);
        // Warnings and questions are compared as one list, warnings first. This loses the order
        // between the two kinds, so a row that expected both would have to list them in that
        // order.
        QCOMPARE(fake.warnings + fake.questions, messages(warnings));
        QVERIFY(fake.errors.isEmpty());
        // Stepping must not create the settings file when the user has declined to have the tips
        // put back.
        QCOMPARE(QFile::exists(tipsPath()), !file.isNull());
    }

    // Missing tips: Yes puts them back from the data folder, as tavimo-setup
    // does, without touching the rest of the settings file; the tip follows.
    void tipsPutBackWhenAskedTo() {
        QTemporaryDir data;
        QFile shipped(data.filePath(QStringLiteral("tavimotips.ini")));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.write("[TipoftheDay]\nPosition=0\nMaximum=1\nEnabled=1\n[Tips]\n0=Shipped tip\n"
                      "1=Another\n");
        // Closing writes out the buffered text; the dialog opens this file by name and would
        // otherwise find it incomplete.
        shipped.close();
        fake.data = data.path();
        // The settings file exists but has no tips, so putting them back has to add to it and not
        // replace it.
        writeTipsFile(QStringLiteral("[Settings]\nData=Kept\n"));
        fake.answerYes = true;
        TipDialog tip(form.get());
        // Showing asks the question, gets Yes, puts the tips back and then displays the first one
        // in the same step. The shipped Maximum of 1 gives "Tip 1 of 2".
        tip.show();
        QCOMPARE(fake.questions, messages({kNotFound}));
        QCOMPARE(fake.warnings, QStringList());
        QCOMPARE(child<QPlainTextEdit>(&tip, "tipText")->toPlainText(),
                 QStringLiteral("Shipped tip"));
        QCOMPARE(child<QLabel>(&tip, "tipTitle")->text(), QStringLiteral("Tip 1 of 2"));
        QFile settings(tipsPath());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        // The earlier content must still stand at the start of the file, byte for byte, with the
        // tips coming after it.
        QVERIFY(settings.readAll().startsWith("[Settings]\nData=Kept\n"));
        // Without the shipped tips the set-up fails, and says why.
        QFile::remove(tipsPath());
        QFile::remove(shipped.fileName());
        fake.questions.clear();
        child<QToolButton>(&tip, "nextButton")->click();
        QCOMPARE(fake.questions, messages({kNotFound}));
        QCOMPARE(fake.warnings.size(), 1);
        QVERIFY2(fake.warnings[0].startsWith(QStringLiteral(
                     "Putting back what was missing could not finish: the tips file")),
                 qPrintable(fake.warnings[0]));
        // init() does not clear this folder, and later tests must not look for their data in this
        // temporary one.
        fake.data.clear();
    }

    void tipWriteFails() {
        writeTipsFile(tipState("2", "9") + tenTips());
        // The file can still be read, so the tip can be found and just the storing of the position
        // fails. An administrator account on Unix ignores these permissions, so the test needs an
        // ordinary user.
        QVERIFY(QFile(tipsPath()).setPermissions(QFile::ReadOwner | QFile::ReadGroup));
        TipDialog tip(form.get());
        child<QToolButton>(&tip, "nextButton")->click();
        QCOMPARE(fake.errors, QStringList{QStringLiteral("Unable to write to ") + tipsPath()});
        QCOMPARE(storedPosition(), QStringLiteral("2"));
        // Next displays its tip even when the new position cannot be stored: index 2 is on screen
        // while the file still says 2.
        QCOMPARE(child<QLabel>(&tip, "tipTitle")->text(), QStringLiteral("Tip 3 of 10"));
        // Stepping back fails at its own write, before showing anything.
        fake.errors.clear();
        // From Position 2 a successful step back would display index 0, "Tip 1 of 10". The
        // unchanged counter and the single error show that the step ends at its first failed
        // write.
        child<QToolButton>(&tip, "previousButton")->click();
        QCOMPARE(fake.errors.size(), 1);
        QCOMPARE(child<QLabel>(&tip, "tipTitle")->text(), QStringLiteral("Tip 3 of 10"));
    }

    void tipShowingPlacesAndAdvancesOnce() {
        writeTipsFile(tipState("0", "9") + tenTips());
        TipDialog tip(form.get());
        tip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tip));
        QCOMPARE(tip.pos(), form->frameGeometry().topLeft() + QPoint(131, 100));
        // One showing advances the position once, from 0 to 1. The check comes after exposure, so
        // window events that arrive during the showing are included.
        QCOMPARE(storedPosition(), QStringLiteral("1"));
        // Activation alone is no new showing.
        form->activateWindow();
        tip.activateWindow();
        // Lets the queued activation events reach the dialog; without this the next check could
        // pass before they had any effect.
        QCoreApplication::processEvents();
        QCOMPARE(storedPosition(), QStringLiteral("1"));
        tip.hide();
        // Moving the main window between showings proves that the place is worked out at each
        // showing and not once at construction.
        form->move(200, 150);
        tip.show();
        QCOMPARE(tip.pos(), form->frameGeometry().topLeft() + QPoint(131, 100));
        QCOMPARE(storedPosition(), QStringLiteral("2"));
        QCOMPARE(child<QLabel>(&tip, "tipTitle")->text(), QStringLiteral("Tip 2 of 10"));
        child<QToolButton>(&tip, "exitButton")->click();
        QVERIFY(!tip.isVisible());
        QCOMPARE(storedPosition(), QStringLiteral("2"));
    }

    void tipFileFollowsTheDocumentsFolder() {
        writeTipsFile(tipState("0", "9") + tenTips());
        TipDialog tip(form.get());
        QTemporaryDir other;
        QVERIFY(QDir(other.path()).mkpath(QStringLiteral("Tavimo")));
        const QString kept = fake.documents;
        // The dialog already exists when the folder changes, so the question about the new path
        // shows that the location is looked up at each step. The new folder has the "Tavimo"
        // directory but no settings file.
        fake.documents = other.path();
        child<QToolButton>(&tip, "nextButton")->click();
        // Put back before the comparison, because tipsPath() uses it too: mid() cuts the original
        // folder off that path and leaves "/Tavimo/tavimotips.ini" to be added to the other
        // folder.
        fake.documents = kept;
        QCOMPARE(fake.questions, QStringList{restoreQuestion(TipDialog::fileMissingText(
                                     other.path() + tipsPath().mid(fake.documents.size())))});
        // Back in the first folder, Position is still 0, so tip 1 is displayed: the step that
        // found no file did not advance anything here.
        child<QToolButton>(&tip, "nextButton")->click();
        QCOMPARE(child<QLabel>(&tip, "tipTitle")->text(), QStringLiteral("Tip 1 of 10"));
    }

    // --- About box ----------------------------------------------------------

    void aboutContents_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<QString>("text");
        QTest::newRow("title") << "productName" << QPoint(48, 8) << "Tavimo Code 128";
        QTest::newRow("version") << "versionLink" << QPoint(145, 32)
                                 << QStringLiteral("V" TAVIMO_VERSION);
        QTest::newRow("maker") << "makerName" << QPoint(8, 40) << "Quenlar Fonts";
        QTest::newRow("street") << "street" << QPoint(8, 56) << "41 Larkspur Row";
        QTest::newRow("town") << "town" << QPoint(8, 72) << "Fenwick, OR 97000";
        QTest::newRow("phone") << "phone" << QPoint(8, 96) << "Phone (541) 555-0142";
        QTest::newRow("fax") << "fax" << QPoint(8, 112) << "Fax (541) 555-0143";
        // The year is not fixed text. It comes from the date that aboutContents() gives the fake
        // platform, so 2031 here and the date there must agree.
        QTest::newRow("rights") << "rights" << QPoint(8, 136)
                                << QString::fromUtf8("Copyright \u00a9 2031 Quenlar Fonts");
    }

    void aboutContents() {
        QFETCH(QString, name);
        QFETCH(QPoint, place);
        QFETCH(QString, text);
        fake.date = QDate(2031, 4, 9);
        AboutDialog about(form.get(), [this] { form->focusData(); });
        // Spoils the version text before the showing. The "version" row then passes only if
        // showing the box writes the text again.
        child<QLabel>(&about, "versionLink")->setText(QStringLiteral("V0"));
        about.show();
        auto* label = child<QLabel>(&about, name.toLatin1());
        QCOMPARE(label->pos(), place);
        QCOMPARE(label->text(), text);
        // The labels lie over the picture, so each one paints its own white background.
        QVERIFY(label->autoFillBackground());
        QCOMPARE(label->palette().color(QPalette::Window), QColor(Qt::white));
        checkNothingClipped(about);
    }

    void aboutLayout() {
        AboutDialog about(form.get(), [this] { form->focusData(); });
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        QCOMPARE(about.size(), QSize(190, 200));
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QCOMPARE(child(&about, "picture")->geometry(), QRect(0, 0, 190, 200));
        QVERIFY(!child<QLabel>(&about, "picture")->pixmap().isNull());
        QVERIFY(child(&about, "productName")->font().bold());
        auto* version = child<QLabel>(&about, "versionLink");
        QVERIFY(version->font().bold());
        QVERIFY(version->font().underline());
        QCOMPARE(version->toolTip(), QStringLiteral("Click to check the web for updates"));
        QCOMPARE(version->cursor().shape(), Qt::PointingHandCursor);
        auto* manual = child<QPushButton>(&about, "manualButton");
        QCOMPARE(manual->geometry(), QRect(8, 160, 86, 29));
        QCOMPARE(manual->text(), QStringLiteral("Manual"));
        QCOMPARE(manual->toolTip(), QStringLiteral("Display the product manual"));
        auto* back = child<QPushButton>(&about, "returnButton");
        QCOMPARE(back->geometry(), QRect(130, 160, 49, 30));
        QVERIFY(back->text().isEmpty());
        QVERIFY(!back->icon().isNull());
        QCOMPARE(back->toolTip(), QStringLiteral("Return to the program"));

        about.show();
        QCOMPARE(about.pos(), form->frameGeometry().topLeft() + QPoint(190, 109));
        about.hide();
        // A second showing after a move checks that the box follows the main window's present
        // place.
        form->move(300, 20);
        about.show();
        QCOMPARE(about.pos(), form->frameGeometry().topLeft() + QPoint(190, 109));
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(!about.isVisible());
        // Leaving through the return button counts as a rejection, like closing the box, and must
        // not open anything.
        QCOMPARE(about.result(), int(QDialog::Rejected));
        QVERIFY(fake.opened.empty());
    }

    void aboutLinks_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<bool>("focusesData");
        // The two links differ in more than their target: the version link uses the verb "open"
        // and gives the focus to the data box, while the manual uses an empty verb and leaves the
        // focus alone.
        QTest::newRow("version")
            << "versionLink"
            << "https://tavimo.quenlar.example/file/update.php?v=qz7t4k2m-" TAVIMO_VERSION << "open"
            << true;
        QTest::newRow("manual") << "manualButton" << dataFolder() + QStringLiteral("/help/didoviz.adu")
                                << "" << false;
    }

    void aboutLinks() {
        QFETCH(QString, control);
        QFETCH(QString, target);
        QFETCH(QString, verb);
        QFETCH(bool, focusesData);
        AboutDialog about(form.get(), [this] { form->focusData(); });
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        focusElsewhere();
        QWidget* w = child(&about, control.toLatin1());
        // Clicking twice checks that one click opens one target, that the box stays open
        // afterwards and that the link still works the second time.
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
            QCOMPARE(int(fake.opened.size()), i + 1);
            QCOMPARE(fake.opened.back().target, target);
            QCOMPARE(fake.opened.back().verb, verb);
            QVERIFY(about.isVisible());
        }
        // Compared in both directions, so a link that is not meant to move the focus fails the
        // test if it does.
        QCOMPARE(form->focusWidget() == data(), focusesData);
    }

    // --- Opening that fails ------------------------------------------------

    // Every control that opens a document or web page says, when no program
    // can show it, what could not be opened and where it is.
    void failedOpensSayWhy_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("message");
        // %1 is what was to be opened, %2 the kind of program to install and %3 the path. The
        // three texts are passed in one arg() call, which fills them in a single pass, so a
        // percent sign in the path is not taken for another mark.
        const QString file = QStringLiteral(
            "%1 could not be opened: no program to show it was found on this computer. Install "
            "%2, or open the file yourself:\n%3");
        const QString web = QStringLiteral(
            "%1 could not be opened: no program to show it was found on this computer. Install "
            "a web browser, or open the address yourself:\n%2");
        QTest::newRow("help") << "main"
                              << "helpButton"
                              << file.arg(QStringLiteral("The help"),
                                          QStringLiteral("a web browser"),
                                          dataFolder() + QStringLiteral("/help/tavimo.htm"));
        QTest::newRow("controls page")
            << "main"
            << "controlsButton"
            << file.arg(QStringLiteral("The list of the program's controls"),
                        QStringLiteral("a web browser"),
                        dataFolder() + QStringLiteral("/help/tavimohlp/tavimo.htm"));
        QTest::newRow("web address")
            << "main"
            << "webAddress"
            << web.arg(QStringLiteral("The product's web page"), MainWindow::kProductPage);
        QTest::newRow("update check")
            << "about"
            << "versionLink"
            << web.arg(QStringLiteral("The web page that checks for updates"),
                       QStringLiteral("https://tavimo.quenlar.example/file/"
                                      "update.php?v=qz7t4k2m-" TAVIMO_VERSION));
        QTest::newRow("manual") << "about"
                                << "manualButton"
                                << file.arg(QStringLiteral("The manual"),
                                            QStringLiteral("a PDF viewer"),
                                            dataFolder() + QStringLiteral("/help/didoviz.adu"));
        QTest::newRow("update page")
            << "reminder"
            << "yesButton"
            << web.arg(QStringLiteral("The update page"),
                       QStringLiteral("https://www.quenlar.example/update.php?p=128"));
    }

    void failedOpensSayWhy() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, message);
        // The fake platform still records the attempt but reports that no program was found, so
        // both the attempt and the resulting message can be checked.
        fake.openFails = OpenFailure::NoProgram;
        AboutDialog about(form.get(), [this] { form->focusData(); });
        UpdateReminderDialog reminder(form.get(), [this] { form->focusData(); });
        QWidget* parent = form.get();
        if (window != QLatin1String("main")) {
            // Only the dialog that owns the control is shown. The cast gives both branches a
            // common type, since pointers to two different dialog classes have none of their own.
            parent = window == QLatin1String("about") ? static_cast<QWidget*>(&about) : &reminder;
            parent->show();
            QVERIFY(QTest::qWaitForWindowExposed(parent));
        }
        QWidget* w = child(parent, control.toLatin1());
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
        // Reset before the comparisons, because a failed one leaves the function at once and
        // init() would not clear the setting for the next row.
        fake.openFails.reset();
        QCOMPARE(int(fake.opened.size()), 1);
        QCOMPARE(fake.warnings, QStringList{message});
    }

    // --- Update reminder ----------------------------------------------------

    void reminderLayout() {
        UpdateReminderDialog reminder(form.get(), [this] { form->focusData(); });
        QCOMPARE(reminder.windowTitle(), QStringLiteral("Update"));
        QCOMPARE(reminder.size(), QSize(300, 190));
        QCOMPARE(reminder.minimumSize(), reminder.maximumSize());
        QCOMPARE(child(&reminder, "picture")->geometry(), QRect(0, 0, 300, 150));
        QVERIFY(!child<QLabel>(&reminder, "picture")->pixmap().isNull());
        struct Text {
            const char* name;
            QPoint place;
            const char* text;
        };
        QStringList sentence;
        for (const Text& t :
             {Text{"offerLine", {100, 73}, "Updates are available at a 50% discount"},
              Text{"maintenanceLine", {100, 88}, "and include one year of maintenance."},
              Text{"visitLine", {100, 103}, "Would you like to visit our web site for"},
              Text{"purchaseLine", {100, 118}, "more information on purchasing this"},
              Text{"questionLine", {100, 132}, "update?"}}) {
            auto* label = child<QLabel>(&reminder, t.name);
            QCOMPARE(label->pos(), t.place);
            QCOMPARE(label->text(), QString::fromLatin1(t.text));
        }
        struct Button {
            const char* name;
            QRect geometry;
            const char* text;
        };
        for (const Button& b :
             {Button{"stopShowingButton", {10, 158, 153, 25}, "&Stop Showing This Message"},
              Button{"yesButton", {215, 158, 41, 25}, "&Yes"},
              Button{"noButton", {262, 158, 32, 25}, "&No"}}) {
            auto* button = child<QPushButton>(&reminder, b.name);
            QCOMPARE(button->geometry(), b.geometry);
            QCOMPARE(button->text(), QString::fromLatin1(b.text));
        }
        checkNothingClipped(reminder);
        // The flag has to start as false, so that it becomes true by the stop button alone.
        QVERIFY(!reminder.stopUpdateReminder);
    }

    void reminderShowing() {
        UpdateReminderDialog reminder(form.get(), [this] { form->focusData(); });
        reminder.show();
        QVERIFY(QTest::qWaitForWindowActive(&reminder));
        QCOMPARE(reminder.pos(), form->frameGeometry().topLeft() + QPoint(135, 114));
        auto* yes = child(&reminder, "yesButton");
        QCOMPARE(reminder.focusWidget(), yes);
        // Moves the focus off Yes so that the second showing has something to correct; otherwise
        // the last check would pass even if showing left the focus alone.
        child(&reminder, "noButton")->setFocus();
        reminder.hide();
        form->move(10, 300);
        reminder.show();
        QCOMPARE(reminder.pos(), form->frameGeometry().topLeft() + QPoint(135, 114));
        QCOMPARE(reminder.focusWidget(), yes);
    }

    // Yes is the one answer that opens a page and moves the focus to the data box, and the stop
    // button the one that sets the flag. Closing the window has the same effect as No.
    void reminderAnswers_data() {
        QTest::addColumn<QString>("answer"); // a button, or "close" for the close box
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("focusesData");
        QTest::newRow("stop") << "stopShowingButton" << true << "" << false;
        QTest::newRow("yes") << "yesButton" << false
                             << "https://www.quenlar.example/update.php?p=128" << true;
        QTest::newRow("no") << "noButton" << false << "" << false;
        QTest::newRow("close box") << "close" << false << "" << false;
    }

    void reminderAnswers() {
        QFETCH(QString, answer);
        QFETCH(bool, stop);
        QFETCH(QString, opened);
        QFETCH(bool, focusesData);
        UpdateReminderDialog reminder(form.get(), [this] { form->focusData(); });
        reminder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reminder));
        focusElsewhere();
        if (answer == QLatin1String("close"))
            reminder.close();
        else
            QTest::mouseClick(child(&reminder, answer.toLatin1()), Qt::LeftButton);
        QVERIFY(!reminder.isVisible());
        // The answer is read from the dialog's public flag after it has closed, so hiding the
        // dialog must not reset it.
        QCOMPARE(reminder.stopUpdateReminder, stop);
        if (opened.isEmpty()) {
            QVERIFY(fake.opened.empty());
        } else {
            QCOMPARE(int(fake.opened.size()), 1);
            QCOMPARE(fake.opened[0].target, opened);
            QCOMPARE(fake.opened[0].verb, QStringLiteral("open"));
        }
        QCOMPARE(form->focusWidget() == data(), focusesData);
    }
};

int main(int argc, char** argv) {
    // Qt needs the application object before the first widget is created. Being declared first, it
    // also outlives the test object and the windows that object holds.
    TavimoApplication app(argc, argv);
    DialogsTest test;
    // qExec() returns the number of failed tests, so the exit code is zero when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "dialogs_test.moc"
