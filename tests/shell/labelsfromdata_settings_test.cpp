// The "Labels from Data" dialog's choices in the settings file: kept across a
// restart of the program, and read back with defaults from a missing or bad
// section without stopping the start.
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
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavimo;

namespace {

// Replaces the whole file, so nothing from an earlier step is left in it. QVERIFY returns from
// this helper alone: a failed open is recorded as a test failure, and the caller goes on to its
// next line.
void writeAll(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Matches on type and object name together. A missing control ends the whole run through qFatal,
// so callers use the pointer without a null check.
template <class T> T* control(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// An installation that has already been started: a counter and an installation month are present,
// and the tip is off so that no modal dialog gets in the way. There is no LabelsFromData section,
// so the dialog begins with its defaults.
const QByteArray kStart = "[Settings]\nCount=4\nInstDt=2612\n[TipoftheDay]\nEnabled=0\n";

} // namespace

class LabelsFromDataSettingsTest : public QObject {
    Q_OBJECT

    FakePlatform fake;
    // Held by pointer so that init can replace it; the assignment deletes the previous folder with
    // all that the last test left there.
    std::unique_ptr<QTemporaryDir> docs;
    QString file;

    std::string get(const char* key) {
        return IniFile(toPath(file)).readString("LabelsFromData", key, "<none>");
    }

private slots:
    // Qt Test calls this before each test function, and before each row of the data-driven ones.
    // The documents folder has to be set before settingsFilePath() is called, because the path
    // lies below it.
    void init() {
        docs = std::make_unique<QTemporaryDir>();
        fake.documents = docs->path();
        fake.warnings.clear();
        fake.errors.clear();
        // writeAll creates files but no folders, so the folder must be there first.
        QDir(docs->path()).mkpath(QStringLiteral("Tavimo"));
        file = settingsFilePath();
    }

    // Choices made in the dialog's controls come back after a restart.
    void choicesSurviveARestart() {
        writeAll(file, kStart);
        const QString csv = docs->path() + QStringLiteral("/orders.csv");
        writeAll(csv, "sku,lot\n100001,L1\n");
        {
            // The block destroys this Program before the second one is built, so what the second
            // shows can come only from the file.
            Program program;
            program.window.show();
            // QTRY_VERIFY runs the event loop while it polls, which lets the start-up work finish
            // before the dialog is used.
            QTRY_VERIFY(program.state.productFolderFound);
            LabelsFromDataDialog& d = program.labelsFromData;
            d.show();
        QTRY_VERIFY_WITH_TIMEOUT(!d.readingSheets(), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(!d.readingSheets(), 30000); // read in a thread
            control<QLineEdit>(d, "csvFileEdit")->setText(csv);
            // Answers the Browse button in place of a file picker, so the click below returns at
            // once. The path is captured by reference and outlives this Program.
            d.chooseCsvFile = [&] { return csv; };
            QTest::mouseClick(control<QPushButton>(d, "browseCsvButton"), Qt::LeftButton);
            control<QComboBox>(d, "barCodeFieldBox")->setCurrentText(QStringLiteral("{sku}-{lot}"));
            control<QComboBox>(d, "textLine2Box")->setCurrentText(QStringLiteral("Lot {lot}"));
            control<QCheckBox>(d, "followWindowBox")->setChecked(false);
            // The box shows GS1-128, but the stored value is the shorter GS1 checked below.
            control<QComboBox>(d, "modeBox")->setCurrentText(QStringLiteral("GS1-128"));
            control<QCheckBox>(d, "uccEanBox")->setChecked(true);
            control<QSpinBox>(d, "copiesBox")->setValue(3);
            control<QSpinBox>(d, "firstPositionBox")->setValue(7);
            // The first number as typed, its zeros kept.
            control<QLineEdit>(d, "sequenceFirstEdit")->setText(QStringLiteral("000100"));
            control<QCheckBox>(d, "outlinesBox")->setChecked(true);
            control<QLineEdit>(d, "productSearch")->setText(QStringLiteral("5163"));
            auto* list = control<QListWidget>(d, "productList");
            // Compares the item's data and not its visible text, so the wording of the list entry
            // does not matter.
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->data(Qt::UserRole) == QVariant(QStringLiteral("Avery 5163")))
                    list->setCurrentRow(i);
            QCOMPARE(d.choices().product, QStringLiteral("Avery 5163"));
            // The search is emptied again before closing; the chosen product must still be the one
            // that is saved.
            control<QLineEdit>(d, "productSearch")->clear();
            d.close();
            // The choices stay in memory until the main window closes and writes them, so the file
            // is checked only after this.
            program.window.close();
        }
        // Checking the stored text apart from the restored controls tells a fault in saving from
        // one in loading.
        QCOMPARE(get("Product"), std::string("Avery 5163"));
        QCOMPARE(get("Data"), std::string("csv"));
        QCOMPARE(get("Mode"), std::string("GS1"));
        QCOMPARE(get("Text1"), std::string(""));
        QCOMPARE(get("Text2"), std::string("Lot {lot}"));
        QCOMPARE(get("SequenceFirst"), std::string("000100"));

        Program program;
        program.window.show();
        QTRY_VERIFY(program.state.productFolderFound);
        LabelsFromDataDialog& d = program.labelsFromData;
        d.show();
        QTRY_VERIFY_WITH_TIMEOUT(!d.readingSheets(), 30000);
        QCOMPARE(control<QLineEdit>(d, "csvFileEdit")->text(), csv);
        QVERIFY(control<QRadioButton>(d, "csvDataButton")->isChecked());
        QCOMPARE(control<QComboBox>(d, "barCodeFieldBox")->currentText(),
                 QStringLiteral("{sku}-{lot}"));
        QCOMPARE(control<QComboBox>(d, "textLine1Box")->currentText(), QString());
        QCOMPARE(control<QComboBox>(d, "textLine2Box")->currentText(), QStringLiteral("Lot {lot}"));
        QVERIFY(!control<QCheckBox>(d, "followWindowBox")->isChecked());
        QCOMPARE(control<QComboBox>(d, "modeBox")->currentText(), QStringLiteral("GS1-128"));
        QVERIFY(control<QCheckBox>(d, "uccEanBox")->isChecked());
        QCOMPARE(control<QSpinBox>(d, "copiesBox")->value(), 3);
        QCOMPARE(control<QSpinBox>(d, "firstPositionBox")->value(), 7);
        QCOMPARE(control<QLineEdit>(d, "sequenceFirstEdit")->text(), QStringLiteral("000100"));
        QVERIFY(control<QCheckBox>(d, "outlinesBox")->isChecked());
        QCOMPARE(d.choices().product, QStringLiteral("Avery 5163"));
        // The highlighted row is checked as well as the choice, since the two could disagree after
        // a restart.
        QCOMPARE(control<QListWidget>(d, "productList")->currentItem()->data(Qt::UserRole),
                 QVariant(QStringLiteral("Avery 5163")));
        d.close();
    }

    // The design chosen in the dialog, and its project's file, come back
    // after a restart; the file is kept when the fixed layout is chosen.
    void designSurvivesARestart_data() {
        QTest::addColumn<bool>("design");
        // The text expected under Layout. The fixed layout is stored as an empty value, which
        // still differs from a missing key.
        QTest::addColumn<std::string>("layout");
        QTest::newRow("design") << true << std::string("design");
        QTest::newRow("fixed layout, the project kept") << false << std::string("");
    }
    void designSurvivesARestart() {
        QFETCH(bool, design);
        QFETCH(std::string, layout);
        writeAll(file, kStart);
        const QString project = docs->path() + QStringLiteral("/shipping.glabels");
        writeAll(project, "<Glabels-document/>\n");
        {
            Program program;
            program.window.show();
            QTRY_VERIFY(program.state.productFolderFound);
            LabelsFromDataDialog& d = program.labelsFromData;
            d.show();
        QTRY_VERIFY_WITH_TIMEOUT(!d.readingSheets(), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(!d.readingSheets(), 30000); // read in a thread
            d.chooseDesignFile = [&] { return project; };
            // While the fixed layout is chosen, this click must leave the file name empty. The
            // same click after choosing the design layout fills it in.
            QTest::mouseClick(control<QPushButton>(d, "browseDesignButton"), Qt::LeftButton);
            QCOMPARE(control<QLineEdit>(d, "designFileEdit")->text(), QString());
            QTest::mouseClick(control<QRadioButton>(d, "designLayoutButton"), Qt::LeftButton);
            QTest::mouseClick(control<QPushButton>(d, "browseDesignButton"), Qt::LeftButton);
            QCOMPARE(control<QLineEdit>(d, "designFileEdit")->text(), project);
            // Going back to the fixed layout after picking a project gives an empty Layout beside
            // a DesignFile that still holds the path.
            if (!design)
                QTest::mouseClick(control<QRadioButton>(d, "fixedLayoutButton"), Qt::LeftButton);
            QCOMPARE(d.choices().useDesign, design);
            d.close();
            program.window.close();
        }
        QCOMPARE(get("Layout"), layout);
        QCOMPARE(get("DesignFile"), project.toStdString());

        Program program;
        program.window.show();
        QTRY_VERIFY(program.state.productFolderFound);
        LabelsFromDataDialog& d = program.labelsFromData;
        d.show();
        QTRY_VERIFY_WITH_TIMEOUT(!d.readingSheets(), 30000);
        QCOMPARE(control<QLineEdit>(d, "designFileEdit")->text(), project);
        QCOMPARE(control<QRadioButton>(d, "designLayoutButton")->isChecked(), design);
        QCOMPARE(control<QRadioButton>(d, "fixedLayoutButton")->isChecked(), !design);
        // What the design decides is not offered beside it.
        QCOMPARE(control<QListWidget>(d, "productList")->isEnabled(), !design);
        QCOMPARE(control<QLineEdit>(d, "designFileEdit")->isEnabled(), design);
        d.close();
    }

    // A missing section and bad values give the defaults; the start goes on.
    void badSectionGivesDefaults_data() {
        QTest::addColumn<QByteArray>("section");
        QTest::newRow("missing") << QByteArray();
        // Each value is bad in its own way: unknown words, a negative number, a hexadecimal prefix
        // without digits, letters for a number, a zero step and too many digits.
        QTest::newRow("bad values") << QByteArray(
            "[LabelsFromData]\nData=floppy\nMode=Z\nCopies=-4\nFirstPosition=0x\n"
            "SequenceFirst=abc\nSequenceStep=0\nSequenceDigits=99\nFollowWindow=yes\n");
    }
    void badSectionGivesDefaults() {
        QFETCH(QByteArray, section);
        // kStart ends with a line break, so the added section header starts its own line. The
        // "missing" row adds nothing.
        writeAll(file, kStart + section);
        const LabelsFromDataChoices c = LoadLabelsFromData(IniFile(toPath(file)));
        // A default-constructed object supplies the expected values, so a changed default needs no
        // change in these comparisons.
        const LabelsFromDataChoices d;
        QCOMPARE(c.data, d.data);
        QCOMPARE(c.mode, d.mode);
        QCOMPARE(c.copies, d.copies);
        QCOMPARE(c.firstPosition, d.firstPosition);
        QCOMPARE(c.sequenceFirst, d.sequenceFirst);
        QCOMPARE(c.sequenceStep, d.sequenceStep);
        QCOMPARE(c.sequenceDigits, d.sequenceDigits);
        QCOMPARE(c.followWindow, d.followWindow);
        QVERIFY(c.textLines.isEmpty());

        Program program;
        program.window.show();
        // The counter going from 4 to 5 shows that the start got as far as its write despite the
        // bad section.
        QTRY_COMPARE(IniFile(toPath(file)).readString("Settings", "Count", ""), std::string("5"));
        QVERIFY(fake.errors.isEmpty());
        QVERIFY(control<QCheckBox>(program.labelsFromData, "followWindowBox")->isChecked());
        QVERIFY(control<QRadioButton>(program.labelsFromData, "csvDataButton")->isChecked());
        program.window.close();
        // Closing stores the values in use, so Mode=Z has become B and Copies=-4 has become 1; in
        // the "missing" row the keys are new.
        QCOMPARE(get("Mode"), std::string("B"));
        QCOMPARE(get("Copies"), std::string("1"));
    }
};

// The application object must exist before any widget is made. The exit status is the number of
// failed tests, so zero means success. The .moc file is included below because a class with
// Q_OBJECT is defined in this source file.
int main(int argc, char** argv) {
    TavimoApplication app(argc, argv);
    LabelsFromDataSettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "labelsfromdata_settings_test.moc"
