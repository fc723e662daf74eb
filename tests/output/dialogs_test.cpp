// The label dialog and the export dialog, driven through the main window's
// buttons and their own, with the desktop replaced by a FakePlatform.
#include "application.h"
#include "exportdialog.h"
#include "fakeplatform.h"
#include "labeltemplatedialog.h"
#include "mainwindow.h"
#include <tavimo/picture/exportrender.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>

#ifdef TAVIMO_HAVE_FONTS
#include "barcodefaces.h"
#endif

using namespace tavimo;

namespace {

// Compared word for word, line breaks included, with the message the fake desktop records when a
// template is opened with the explanation switched on.
const QString kExplanation = QStringLiteral("To add your bar code to a label, place\n"
                                            "the cursor in any label on the form,\n"
                                            "then on the menu bar click on Edit, Paste\n"
                                            "or just enter a Ctrl-V.");

// In the order of the size buttons 1 to 8, so size 1 opens qf167.rtf and size 8 opens qf164.rtf.
// custom.rtf, the template of size 9, is left out, so it is absent unless a test creates it.
const char* const kListedTemplates[] = {"qf167.rtf", "qf570.rtf", "qf060.rtf", "qf161.rtf",
                                        "qf162.rtf", "qf197.rtf", "qf163.rtf", "qf164.rtf"};

// The label dialog's size button of a size 1 to 9 (9: the custom size).
QString sizeButtonName(int size) {
    // Sizes count from 1 and the array from 0, so size 4 gives "size5161". There is no range
    // check: a size outside 1 to 9 would read past the array.
    static const char* const names[] = {"size5167", "size6570", "size5160", "size5161",  "size5162",
                                        "size5197", "size5163", "size5164", "sizeCustom"};
    return QString::fromLatin1(names[size - 1]);
}

// Creates the file or empties an existing one. A failed QVERIFY marks the test as failed but
// returns from this function alone; the caller carries on.
void touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1 label sheet}");
}

} // namespace

// The main window with both dialogs, as the program makes them, and a product
// folder with the listed label templates in a temporary documents folder.
class DialogsFixture : public QObject {
    Q_OBJECT

protected:
    // Lives as long as the test object and so across its tests, which is why setUpWindows()
    // empties its records. The questions and answers are left to the tests that use them.
    FakePlatform fake;
    // Declared before the windows, so it is destroyed after them and the folder stays there for as
    // long as they do.
    std::unique_ptr<QTemporaryDir> docs;
    std::unique_ptr<MainWindow> form;
    std::unique_ptr<LabelTemplateDialog> labels;
    std::unique_ptr<ExportDialog> convert;

    QString folder() const { return docs->path() + QStringLiteral("/Tavimo"); }

    // Never returns null: a name that is not found ends the whole program through qFatal, which
    // names the control. Callers can therefore use the result directly.
    template <class T = QWidget> T* w(const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // A control of one of the dialogs.
    template <class T = QWidget> static T* in(QWidget* dialog, const char* name) {
        T* found = dialog->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QLineEdit* input() { return w<QLineEdit>("dataEdit"); }
    QTextEdit* preview() { return w<QTextEdit>("preview"); }

    void setUpWindows() {
        docs = std::make_unique<QTemporaryDir>();
        QVERIFY(docs->isValid());
        // Set before a window exists, so nothing constructed below can pick up the folder of the
        // previous test, which has been deleted.
        fake.documents = docs->path();
        fake.warnings.clear();
        fake.errors.clear();
        fake.opened.clear();
        fake.beeps = 0;
        QVERIFY(QDir().mkpath(folder()));
        for (const char* name : kListedTemplates)
            touch(folder() + QLatin1Char('/') + QLatin1String(name));

        // The window comes first because both dialogs are constructed with it and with the sources
        // it hands out. Afterwards it is given plain pointers to the dialogs, which stay owned by
        // this fixture.
        form = std::make_unique<MainWindow>();
        labels = std::make_unique<LabelTemplateDialog>(form.get(), form->labelsSource());
        convert = std::make_unique<ExportDialog>(form.get(), form->exportSource());
        form->windows.labelDialog = labels.get();
        form->windows.exportDialog = convert.get();
        form->move(40, 50);
        form->show();
        form->activateWindow();
        // The tests check focus and the active modal window, and both need a window that is really
        // active.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->updateInfoPanel();
    }

    void tearDownWindows() {
        // The reverse of the order of construction: the dialogs use the window, and the temporary
        // folder goes last.
        convert.reset();
        labels.reset();
        form.reset();
        docs.reset();
    }

    // Makes a bar code of data in the mode named by its radio button.
    void make(const QString& data, const char* mode = "SubsetB", bool humanReadable = true) {
        // The options are set before the click because changing the mode afterwards would discard
        // the bar code again, as refusedBeforeMake in OpeningTest shows.
        w<QRadioButton>(mode)->setChecked(true);
        w<QCheckBox>("humanReadableBox")->setChecked(humanReadable);
        input()->setText(data);
        QTest::mouseClick(w<QPushButton>("makeButton"), Qt::LeftButton);
        // A failure here returns to the calling test, which runs on; the failure is still
        // recorded.
        QVERIFY(form->hasBarCode());
    }

    // Clicks a button of the main window that opens dialog modally; whileOpen
    // runs inside the dialog's own event loop. Returns whether it ran, that is
    // whether the dialog was shown modally. The dialog is closed afterwards if
    // whileOpen left it open.
    bool openModal(const char* button, QDialog* dialog, const std::function<void()>& whileOpen) {
        bool ran = false;
        QTimer timer;
        timer.setSingleShot(true);
        // The lambda holds references to locals. This is sound because the timer is a local too,
        // and its connection ends when this function returns.
        connect(&timer, &QTimer::timeout, this, [&] {
            // If the command was refused, or opened something else, ran stays false and whileOpen
            // is not called.
            if (QApplication::activeModalWidget() != dialog)
                return;
            ran = true;
            whileOpen();
            // A failed check leaves whileOpen early and may leave the dialog open. Without this
            // the click below would never return.
            if (dialog->isVisible())
                dialog->reject();
        });
        // Armed before the click, because the click does not return while the dialog is open. A
        // zero timer fires in the first event loop that runs, here the one of the dialog.
        timer.start(0);
        QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton);
        // If no dialog opened, the timer has not fired yet. It fires here, finds no modal dialog,
        // and the result is false.
        QCoreApplication::processEvents();
        return ran;
    }
};

// Works through the Labels button of the main window. What the dialog does to the desktop is read
// from the fake platform's lists, and what it copies from the clipboard.
class LabelDialogTest : public DialogsFixture {
    Q_OBJECT

private slots:
    void init() { setUpWindows(); }
    void cleanup() { tearDownWindows(); }

    void controls() {
        QCOMPARE(labels->windowTitle(), QStringLiteral("Label Printing"));
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        QCOMPARE(labels->minimumSize(), labels->maximumSize());
        QDialog* d = labels.get();
        const QStringList captions = {"1.75 x 0.50", "1.75 x 1.25", "2.625 x 1.00",
                                      "4.00 x 1.00", "4.00 x 1.33", "4.00 x 1.50",
                                      "4.00 x 2.00", "4.00 x 3.33", "Custom"};
        const QStringList sheets = {"80", "32", "30", "20", "14", "12", "10", "6", "User defined"};
        const QStringList numbers = {"5167", "6570", "5160", "5161", "5162",
                                     "5197", "5163", "5164", "---"};
        // Returns the labels of a group box from top to bottom, so that index i is row i whatever
        // order they were created in.
        const auto column = [&](const char* box) {
            QList<QLabel*> found =
                labels->findChild<QGroupBox*>(QLatin1String(box))->findChildren<QLabel*>();
            std::sort(found.begin(), found.end(),
                      [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
            return found;
        };
        const QList<QLabel*> sheetLabels = column("perSheetGroup");
        const QList<QLabel*> numberLabels = column("numberGroup");
        // The counts are checked first, since the loop below indexes both lists up to 8.
        QCOMPARE(sheetLabels.size(), 9);
        QCOMPARE(numberLabels.size(), 9);
        for (int i = 0; i < 9; ++i) {
            // Rows count from 0 and sizes from 1, hence i + 1.
            const QRadioButton* size = in<QRadioButton>(d, qPrintable(sizeButtonName(i + 1)));
            QCOMPARE(size->text(), captions[i]);
            QCOMPARE(sheetLabels[i]->text(), sheets[i]);
            QCOMPARE(numberLabels[i]->text(), numbers[i]);
            // The figures stand on their size's row.
            QCOMPARE(sheetLabels[i]->y(), size->y());
            QCOMPARE(numberLabels[i]->y(), size->y());
            // Row 3 is size 4, the default, which labelSize() confirms further down. The other
            // eight must be off.
            QVERIFY(size->isChecked() == (i == 3));
        }
        QCOMPARE(in<QGroupBox>(d, "sizeGroup")->title(), QStringLiteral("Label Size "));
        QCOMPARE(in<QGroupBox>(d, "perSheetGroup")->title(), QStringLiteral("Labels / Sheet "));
        QCOMPARE(in<QGroupBox>(d, "numberGroup")->title(), QStringLiteral("Label Number "));
        QCOMPARE(in<QLabel>(d, "questionCaption")->text(),
                 QStringLiteral("What size label do you want to print?"));
        QVERIFY(in<QLabel>(d, "questionCaption")->font().bold());
        QCOMPARE(in<QCheckBox>(d, "explainPasteBox")->text(),
                 QStringLiteral("Explain how to paste a bar code on to a label"));
        QVERIFY(in<QCheckBox>(d, "explainPasteBox")->isChecked());
        QCOMPARE(in<QCheckBox>(d, "explainPasteBox")->toolTip(),
                 QStringLiteral("Pop up a window explaining how to paste your bar code into your "
                                "word processor"));
        QCOMPARE(in<QPushButton>(d, "returnButton")->text(), QStringLiteral("&Return"));
        QCOMPARE(in<QPushButton>(d, "returnButton")->toolTip(),
                 QStringLiteral("Don't open the label template- return back to the utility"));
        QCOMPARE(in<QPushButton>(d, "printButton")->text(), QStringLiteral("&Print Labels"));
        QCOMPARE(in<QPushButton>(d, "printButton")->toolTip(),
                 QStringLiteral("Open the selected label template in your word processor"));
        QCOMPARE(labels->labelSize(), 4);
        QVERIFY(labels->explain());

        // Tab goes through the sizes in their order, then on to the option
        // and the buttons.
        QStringList tabOrder;
        // The focus chain is a ring that leads back to the dialog, which ends the loop. It also
        // holds labels and group boxes; the test for TabFocus leaves out widgets that Tab does not
        // stop at.
        for (QWidget* next = d->nextInFocusChain(); next != d; next = next->nextInFocusChain()) {
            if (next->focusPolicy() & Qt::TabFocus)
                tabOrder << next->objectName();
        }
        QStringList expectedOrder;
        for (int i = 1; i <= 9; ++i)
            expectedOrder << sizeButtonName(i);
        expectedOrder << "explainPasteBox"
                      << "returnButton"
                      << "printButton";
        QCOMPARE(tabOrder, expectedOrder);
    }

    void settingsAccessors_data() {
        // The first column is what a settings store might hold, the second what the dialog makes
        // of it. Numbers outside 1 to 9 select the custom size, so 0, 12 and -3 all become 9.
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("selected");
        QTest::newRow("first") << 1 << 1;
        QTest::newRow("last listed") << 8 << 8;
        QTest::newRow("custom") << 9 << 9;
        QTest::newRow("zero") << 0 << 9;
        QTest::newRow("twelve") << 12 << 9;
        QTest::newRow("negative") << -3 << 9;
    }

    void settingsAccessors() {
        QFETCH(int, stored);
        QFETCH(int, selected);
        labels->setLabelSize(stored);
        QCOMPARE(labels->labelSize(), selected);
        // The number and the buttons are checked separately, so an accessor that just remembered
        // the number would not pass.
        QCOMPARE(labels->findChild<QRadioButton*>(sizeButtonName(selected))->isChecked(), true);
        labels->setExplain(false);
        QVERIFY(!labels->explain());
        QVERIFY(!in<QCheckBox>(labels.get(), "explainPasteBox")->isChecked());
    }

    void printLabels_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("explain");
        QTest::addColumn<QString>("removed");  // a listed template deleted first
        QTest::addColumn<bool>("customThere"); // custom.rtf in the product folder
        QTest::addColumn<QString>("opened");   // the template opened, or empty
        QTest::addColumn<QString>("warning");  // {folder} for the product folder

        QTest::newRow("4.00 x 1.00 explained")
            << 4 << true << "" << false << "qf161.rtf" << kExplanation;
        QTest::newRow("1.75 x 0.50 unexplained") << 1 << false << "" << false << "qf167.rtf"
                                                 << "";
        QTest::newRow("4.00 x 3.33") << 8 << false << "" << false << "qf164.rtf"
                                     << "";
        QTest::newRow("custom there") << 9 << true << "" << true << "custom.rtf" << kExplanation;
        // The explanation is switched on here, yet the expected message is the one about the
        // missing file: there is nothing to paste into when no template opens.
        QTest::newRow("custom missing")
            << 9 << true << "" << false << ""
            << "You have not yet defined a custom template. Make your\n"
               "own label template, name the file custom.rtf, and place\n"
               "this file in the:\n"
               "{folder} folder.";
        // As with the custom size, the missing file replaces the explanation. Size 6 is the one
        // that belongs to qf197.rtf.
        QTest::newRow("listed template deleted")
            << 6 << true << "qf197.rtf" << false << ""
            << "The label template qf197.rtf is missing from the folder\n"
               "{folder}\n\n"
               "Run tavimo-setup in a terminal to put it back.";
    }

    void printLabels() {
        QFETCH(int, size);
        QFETCH(bool, explain);
        QFETCH(QString, removed);
        QFETCH(bool, customThere);
        QFETCH(QString, opened);
        QFETCH(QString, warning);
        // setUpWindows() has just put the eight listed templates in place, so a missing one has to
        // be taken away again.
        if (!removed.isEmpty())
            QVERIFY(QFile::remove(folder() + QLatin1Char('/') + removed));
        if (customThere)
            touch(folder() + QStringLiteral("/custom.rtf"));

        make(QStringLiteral("Label 42"));
        // Kept from before the dialog opens. The clipboard must later hold exactly this text, the
        // font string and, where there is one, the human readable line.
        const QString shown = preview()->toPlainText();
        QVERIFY(shown.startsWith(w<QLineEdit>("fontStringEdit")->text()));
        labels->setLabelSize(size);
        labels->setExplain(explain);
        // A text that differs from the bar code, so that the later comparison proves a copy was
        // made.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        const bool ran = openModal("labelsButton", labels.get(), [&] {
            QTest::mouseClick(in<QPushButton>(labels.get(), "printButton"), Qt::LeftButton);
            // A failure here leaves the lambda alone and not the test; openModal() then closes the
            // dialog itself.
            QVERIFY(!labels->isVisible()); // the dialog closes itself
        });
        QVERIFY(ran);

        // The bar code is on the clipboard whether or not the template is there.
        QCOMPARE(QGuiApplication::clipboard()->text(), shown);
        QCOMPARE(form->focusWidget(), input());
        QCOMPARE(fake.errors, QStringList());
        // The folder is temporary and its name is not known before the test runs, so the rows
        // carry {folder} and it is filled in here.
        const QStringList expectedWarnings =
            warning.isEmpty()
                ? QStringList()
                : QStringList{QString(warning).replace(QStringLiteral("{folder}"), folder())};
        // The whole list is compared, so a second message, such as the explanation after a missing
        // file, would fail as well.
        QCOMPARE(fake.warnings, expectedWarnings);
        if (opened.isEmpty()) {
            QVERIFY(fake.opened.empty());
        } else {
            // Guards the index below: when this fails the test returns before it reads opened[0].
            QCOMPARE(fake.opened.size(), size_t(1));
            QCOMPARE(fake.opened[0].target, opened);
            QCOMPARE(fake.opened[0].verb, QStringLiteral("open"));
            QCOMPARE(fake.opened[0].workingFolder, folder()); // no final "/"
        }
        // The choices stay for the next showing.
        QCOMPARE(labels->labelSize(), size);
        QCOMPARE(labels->explain(), explain);
    }

    // A listed template that is missing is offered back (the application
    // runs the set-up step); put back, it opens, otherwise nothing does.
    void missingTemplateOfferedBack_data() {
        QTest::addColumn<bool>("putBack");
        QTest::newRow("put back") << true;
        QTest::newRow("not put back") << false;
    }
    void missingTemplateOfferedBack() {
        QFETCH(bool, putBack);
        QVERIFY(QFile::remove(folder() + QStringLiteral("/qf197.rtf")));
        QStringList offered;
        // This callback stands in for the offer. Its result tells the dialog whether the template
        // is back: true lets it open the file, false leaves the matter there. The lambda refers to
        // locals, so it must not be called after this test.
        labels->offerRestore = [&](const QString& missing) {
            offered << missing;
            if (putBack)
                touch(folder() + QStringLiteral("/qf197.rtf"));
            return putBack;
        };
        make(QStringLiteral("Label 42"));
        labels->setLabelSize(6);
        labels->setExplain(false);
        QVERIFY(openModal("labelsButton", labels.get(), [&] {
            QTest::mouseClick(in<QPushButton>(labels.get(), "printButton"), Qt::LeftButton);
        }));
        // Offered once, with the first two lines of the warning from printLabels but without its
        // hint about the set-up command.
        QCOMPARE(offered, QStringList{QStringLiteral("The label template qf197.rtf is missing "
                                                     "from the folder\n") +
                                      folder()});
        // With the callback installed no warning is given, not even when the template is not put
        // back.
        QCOMPARE(fake.warnings, QStringList());
        QCOMPARE(fake.opened.size(), size_t(putBack ? 1 : 0));
        if (putBack)
            QCOMPARE(fake.opened[0].target, QStringLiteral("qf197.rtf"));
        QVERIFY(!labels->isVisible());
    }

    void returnLeavesClipboard() {
        make(QStringLiteral("Label 42"));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QVERIFY(openModal("labelsButton", labels.get(), [&] {
            // The Print button holds the focus while Return is clicked, so a dialog that acted on
            // the focused button would be noticed.
            in<QPushButton>(labels.get(), "printButton")->setFocus();
            QTest::mouseClick(in<QPushButton>(labels.get(), "returnButton"), Qt::LeftButton);
            QVERIFY(!labels->isVisible());
        }));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(form->focusWidget(), input());
        QVERIFY(fake.opened.empty());
        QVERIFY(fake.warnings.isEmpty());
        // Leaving through Return keeps the bar code, so it can still be copied or printed.
        QVERIFY(form->hasBarCode());
    }
};

// Most tests replace the save dialog by the chooseFile callback and look at the file that was
// written. The tests of the real save dialog leave the callback unset and answer the dialog from a
// timer.
class ExportDialogTest : public DialogsFixture {
    Q_OBJECT

    int chooserCalls = 0;
    // The filter index the dialog passed in at each request, before the callback changed it; this
    // is what a user would have seen preselected.
    QList<int> offeredFilters;

    // Chooses path with filter index whenever the save dialog would ask.
    void chooseWith(const QString& path, int filterIndex) {
        // The index goes both ways: it comes in as the filter on offer and goes out as the one
        // picked, counted from 1. An empty path would mean cancel. Path and filter are captured by
        // value because the callback outlives this call.
        convert->chooseFile = [this, path, filterIndex](int& index) {
            ++chooserCalls;
            offeredFilters << index;
            index = filterIndex;
            return path;
        };
    }
    QString file(const QString& name) const { return docs->path() + QLatin1Char('/') + name; }
    void saveAs() {
        // The click returns after the save is finished or refused, so files and messages can be
        // checked at once.
        QTest::mouseClick(in<QPushButton>(convert.get(), "saveAsButton"), Qt::LeftButton);
    }

    // The export's inputs as the main window's options define them: the
    // font string without any checksum report, the face's family and
    // lettering, the line of the shipping codes.
    ExportInput expectedInput(int dpi) {
        // Works the inputs out again from the visible controls, independently of the dialog, so
        // that the two can be compared. It needs a made bar code.
        const QString box = w<QLineEdit>("fontStringEdit")->text();
        ExportInput in;
        // Keeps the text up to and including the first "~", the stop character, which cuts off the
        // checksum report. Without a "~", indexOf() gives -1 and the result is empty.
        in.fontString = box.left(box.indexOf(QLatin1Char('~')) + 1).toStdU32String();
        const bool hr = w<QCheckBox>("humanReadableBox")->isChecked();
        const bool ab =
            w<QRadioButton>("SubsetA")->isChecked() || w<QRadioButton>("SubsetB")->isChecked();
        // The same character has a different value in the two families, so the family has to be
        // known before the symbols are worked out.
        for (const char32_t c : in.fontString)
            in.symbols.push_back(std::uint8_t(SymbolValueOf(c, ab ? Family::AB : Family::C)));
        const bool shipping =
            w<QRadioButton>("SCC14")->isChecked() || w<QRadioButton>("SSCC18")->isChecked();
        in.family = ab ? Family::AB : Family::C;
        // Lettering in the face itself exists for the subsets A, B and C. The shipping codes get a
        // separate line instead, so lettering and humanReadableLine are never both set.
        in.lettering = hr && (ab || w<QRadioButton>("SubsetC")->isChecked());
        in.height = 'd';
        for (char letter : {'a', 'b', 'c', 'd', 'e', 'f'})
            if (w<QRadioButton>(QByteArray("height") + char(letter - 'a' + 'A'))->isChecked())
                in.height = letter;
        // toInt() gives 0 for text that is not a number, so this function suits rows with a valid
        // Width.
        in.widthPoints = w<QComboBox>("widthBox")->currentText().toInt();
        in.dpi = dpi;
        in.humanReadableLine = hr && shipping;
        if (in.humanReadableLine)
            in.humanReadableText = form->madeBarCode()->humanReadableText;
        return in;
    }

private slots:
    void initTestCase() {
#ifdef TAVIMO_HAVE_FONTS
        registerBarCodeFaces();
#endif
    }
    void init() {
        setUpWindows();
        // The test object is shared by all its tests, so the counters of the previous one have to
        // be cleared.
        chooserCalls = 0;
        offeredFilters.clear();
    }
    void cleanup() {
        tearDownWindows();
    }

    void controls() {
        QCOMPARE(convert->windowTitle(), QStringLiteral("Convert to bmp, gif, jpg, or png"));
        QCOMPARE(convert->minimumSize(), convert->maximumSize());
        QDialog* d = convert.get();
        QCOMPARE(in<QGroupBox>(d, "resolutionGroup")->title(),
                 QStringLiteral(" Bitmap Resolution "));
        QCOMPARE(in<QGroupBox>(d, "resolutionGroup")->toolTip(),
                 QStringLiteral("Set the resolution of the graphic you are about to make"));
        QCOMPARE(in<QRadioButton>(d, "dpi300")->text(), QStringLiteral("300 dpi"));
        QCOMPARE(in<QRadioButton>(d, "dpi300")->toolTip(), QStringLiteral("Set to 300 dpi"));
        QCOMPARE(in<QRadioButton>(d, "dpi600")->text(), QStringLiteral("600 dpi"));
        QCOMPARE(in<QRadioButton>(d, "dpi600")->toolTip(), QStringLiteral("Set to 600 dpi"));
        QCOMPARE(in<QRadioButton>(d, "dpi900")->text(), QStringLiteral("900 dpi"));
        QCOMPARE(in<QRadioButton>(d, "dpi1200")->text(), QStringLiteral("1200 dpi"));
        QVERIFY(in<QRadioButton>(d, "dpi600")->isChecked());
        QCOMPARE(in<QPushButton>(d, "exitButton")->text(), QStringLiteral("E&xit"));
        QVERIFY(!in<QPushButton>(d, "exitButton")->toolTip().isEmpty());
        QCOMPARE(in<QPushButton>(d, "saveAsButton")->text(), QStringLiteral("&Save As"));
        QCOMPARE(in<QPushButton>(d, "saveAsButton")->toolTip(),
                 QStringLiteral("Save your bar code as a bmp, gif, or jpg file with the file name "
                                "of your choice."));
        QCOMPARE(convert->resolution(), 600);
        // Filters count from 1 in the order bmp, gif, jpg, png, pdf, svg, eps, so 2 is GIF.
        QCOMPARE(convert->filterIndex(), 2);
        // The save dialog is built when the first picture is saved.
        QVERIFY(!convert->findChild<QFileDialog*>(QStringLiteral("saveDialog")));
    }

    void settingsAccessors_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("filter");
        // Filters 1 to 7 are kept, while 0 and 9 become 4. Resolutions other than the four on
        // offer become 300, however large: 2400 is not rounded to the nearest one, 1200.
        QTest::addColumn<int>("keptFilter");
        QTest::newRow("300 bmp") << 300 << 300 << "dpi300" << 1 << 1;
        QTest::newRow("900 jpg") << 900 << 900 << "dpi900" << 3 << 3;
        QTest::newRow("1200 png") << 1200 << 1200 << "dpi1200" << 4 << 4;
        QTest::newRow("600 gif") << 600 << 600 << "dpi600" << 2 << 2;
        QTest::newRow("other values") << 72 << 300 << "dpi300" << 0 << 4;
        QTest::newRow("large values") << 2400 << 300 << "dpi300" << 9 << 4;
        QTest::newRow("300 pdf") << 300 << 300 << "dpi300" << 5 << 5;
        QTest::newRow("600 eps") << 600 << 600 << "dpi600" << 7 << 7;
    }

    void settingsAccessors() {
        QFETCH(int, dpi);
        QFETCH(int, selected);
        QFETCH(QString, button);
        QFETCH(int, filter);
        QFETCH(int, keptFilter);
        convert->setResolution(dpi);
        QCOMPARE(convert->resolution(), selected);
        // The button is checked as well as the number, because the button is what the user sees.
        QVERIFY(convert->findChild<QRadioButton*>(button)->isChecked());
        convert->setFilterIndex(filter);
        QCOMPARE(convert->filterIndex(), keptFilter);
    }

    // The picture has the size the layout gives for the options and the
    // resolution, drawn afresh at each save.
    void pictureSize_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("height");
        QTest::addColumn<int>("dpi");
        QTest::newRow("B 300") << "SubsetB"
                               << "Bar Code"
                               << "heightD" << 300;
        QTest::newRow("B 600") << "SubsetB"
                               << "Bar Code"
                               << "heightD" << 600;
        QTest::newRow("B 900") << "SubsetB"
                               << "Bar Code"
                               << "heightD" << 900;
        QTest::newRow("B 1200") << "SubsetB"
                                << "Bar Code"
                                << "heightD" << 1200;
        QTest::newRow("B height A 600") << "SubsetB"
                                        << "Bar Code"
                                        << "heightA" << 600;
        QTest::newRow("SSCC-18 hr 300") << "SSCC18"
                                        << "01234567890123456"
                                        << "heightD" << 300;
        QTest::newRow("SCC-14 hr height A 900") << "SCC14"
                                                << "1234567890123"
                                                << "heightA" << 900;
    }

    void pictureSize() {
        QFETCH(QString, mode);
        QFETCH(QString, data);
        QFETCH(QString, height);
        QFETCH(int, dpi);
        // The height is chosen before Make, so the bar code is made with the options the picture
        // is compared against.
        w<QRadioButton>(height.toLatin1())->setChecked(true);
        make(data, mode.toLatin1());
        convert->setResolution(dpi);
        // BMP keeps each pixel exactly, so the size and the white corners can be checked without
        // allowing for compression.
        chooseWith(file(QStringLiteral("size.bmp")), 1);
        convert->show();
        saveAs();
        QCOMPARE(fake.errors, QStringList());
        QImage picture(file(QStringLiteral("size.bmp")));
        QVERIFY(!picture.isNull());
        const ExportLayout layout = layoutExport(expectedInput(dpi));
        // The expected size comes from the same layout function as the picture, but with inputs
        // read from the controls. A difference therefore means that the dialog passed on other
        // inputs.
        QCOMPARE(picture.size(), QSize(layout.width, layout.height));
        // make() switches human readable on by default, and in these rows the modes other than
        // Subset B are shipping codes, which carry the separate line.
        QCOMPARE(convert->exportInput().humanReadableLine, mode != QLatin1String("SubsetB"));
        QVERIFY(convert->exportInput().fontString == expectedInput(dpi).fontString);
        QVERIFY(convert->exportInput().symbols == expectedInput(dpi).symbols);
        // White margins around black bars.
        QCOMPARE(picture.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(picture.pixelColor(picture.width() - 1, picture.height() - 1), QColor(Qt::white));
    }

    // The export reads the made bar code, never the font string box: text
    // typed over the box after a Make changes nothing in the picture.
    void typedBoxIsNotExported() {
        // Adds the checksum report to the text box, so that the first comparison also shows that
        // the report does not reach the export.
        w<QCheckBox>("showChecksumBox")->setChecked(true);
        make(QStringLiteral("Bar Code"));
        const ExportInput made = convert->exportInput();
        QCOMPARE(QString::fromStdU32String(made.fontString),
                 QString::fromStdU32String(form->madeBarCode()->fontString));
        QCOMPARE(made.family, Family::AB);
        // "}" is the start character of the C family. If the export read the box, both its symbols
        // and its family would change.
        w<QLineEdit>("fontStringEdit")->setText(QStringLiteral("}typed~ over"));
        const ExportInput after = convert->exportInput();
        QVERIFY(after.fontString == made.fontString);
        QVERIFY(after.symbols == form->madeBarCode()->symbols);
        QCOMPARE(after.family, Family::AB);
    }

#ifdef TAVIMO_ENCODE_PATH
    // The dialog's picture and tavimo-encode's of the same bar code are the
    // same file, byte for byte; neither holds the checksum report.
    void sameAsBatchEncoder_data() {
        QTest::addColumn<QString>("mode");
        // The command line has its own names for the modes, for example AUTO for AutoSense.
        QTest::addColumn<QString>("cliMode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("humanReadable");
        QTest::addColumn<QString>("height");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("width");
        QTest::addColumn<bool>("checksum");
        QTest::newRow("B hr 300 D 18") << "SubsetB"
                                       << "B"
                                       << "Bar Code" << true << "heightD" << 300 << "18" << false;
        QTest::newRow("B checksum report")
            << "SubsetB"
            << "B"
            << "Bar Code" << false << "heightB" << 600 << "22" << true;
        QTest::newRow("C hr height A 1200")
            << "SubsetC"
            << "C"
            << "123456" << true << "heightA" << 1200 << "20" << false;
        QTest::newRow("SSCC-18 line 300")
            << "SSCC18"
            << "SSCC18"
            << "01234567890123456" << true << "heightD" << 300 << "22" << true;
        QTest::newRow("SCC-14 line height A 900")
            << "SCC14"
            << "SCC14"
            << "1234567890123" << true << "heightA" << 900 << "24" << false;
        QTest::newRow("AutoSense F 600")
            << "AutoSense"
            << "AUTO"
            << "AB123456cd" << false << "heightF" << 600 << "48" << false;
    }

    void sameAsBatchEncoder() {
        QFETCH(QString, mode);
        QFETCH(QString, cliMode);
        QFETCH(QString, data);
        QFETCH(bool, humanReadable);
        QFETCH(QString, height);
        QFETCH(int, dpi);
        QFETCH(QString, width);
        QFETCH(bool, checksum);
        w<QRadioButton>(height.toLatin1())->setChecked(true);
        w<QComboBox>("widthBox")->setEditText(width);
        w<QCheckBox>("showChecksumBox")->setChecked(checksum);
        make(data, mode.toLatin1(), humanReadable);
        // Checks that something really follows the stop character in the box. Otherwise this row
        // would not prove that the report stays out of the picture.
        if (checksum)
            QVERIFY(w<QLineEdit>("fontStringEdit")->text().size() >
                    w<QLineEdit>("fontStringEdit")->text().indexOf(QLatin1Char('~')) + 1);
        convert->setResolution(dpi);
        chooseWith(file(QStringLiteral("dialog.png")), 4);
        convert->show();
        saveAs();
        QCOMPARE(fake.errors, QStringList());

        // The height argument is the last letter of the button's name, so "heightD" gives D.
        QStringList args{QStringLiteral("--mode"),       cliMode,
                         QStringLiteral("--resolution"), QString::number(dpi),
                         QStringLiteral("--height"),     height.right(1),
                         QStringLiteral("--width"),      width,
                         QStringLiteral("--export"),     file(QStringLiteral("cli.png"))};
        if (humanReadable)
            args << QStringLiteral("--human-readable");
        if (checksum)
            args << QStringLiteral("--show-checksum");
        // "--" ends the options, so data that starts with a dash would still be taken as data.
        args << QStringLiteral("--") << data;
        QProcess cli;
        cli.start(QStringLiteral(TAVIMO_ENCODE_PATH), args);
        // Also false if the program could not be started, so a missing encoder shows up here and
        // not as a wrong exit code.
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        QFile dialogFile(file(QStringLiteral("dialog.png")));
        QFile cliFile(file(QStringLiteral("cli.png")));
        QVERIFY(dialogFile.open(QIODevice::ReadOnly));
        QVERIFY(cliFile.open(QIODevice::ReadOnly));
        const QByteArray dialogBytes = dialogFile.readAll();
        // Two empty files would also be equal; this makes sure there is a picture to compare.
        QVERIFY(dialogBytes.size() > 100);
        QVERIFY(dialogBytes == cliFile.readAll());
    }

    // PDF, SVG and EPS from the dialog's format list: the file decodes once
    // rasterised (poppler, librsvg, Ghostscript), and is tavimo-encode's file
    // of the same bar code byte for byte.
    void vectorFiles_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("cliMode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("humanReadable");
        QTest::addColumn<int>("filter");
        // What a reader should return, which is more than the data for the shipping codes: 00, the
        // 17 digits and the check digit 0 make the 20 digits of the first row.
        QTest::addColumn<QString>("decoded");
        QTest::newRow("SSCC-18 line PDF")
            << "SSCC18"
            << "SSCC18"
            << "01234567890123456" << true << 5 << "00012345678901234560";
        QTest::newRow("B lettering SVG") << "SubsetB"
                                         << "B"
                                         << "Bar Code" << true << 6 << "Bar Code";
        QTest::newRow("C EPS") << "SubsetC"
                               << "C"
                               << "123456" << false << 7 << "123456";
    }

    void vectorFiles() {
        QFETCH(QString, mode);
        QFETCH(QString, cliMode);
        QFETCH(QString, data);
        QFETCH(bool, humanReadable);
        QFETCH(int, filter);
        QFETCH(QString, decoded);
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (zbarimg.isEmpty())
            QSKIP("zbarimg is not installed");
        make(data, mode.toLatin1(), humanReadable);
        convert->setResolution(300);
        // The name has no extension, so the one the file gets comes from the filter.
        chooseWith(file(QStringLiteral("dialog")), filter);
        convert->show();
        saveAs();
        QCOMPARE(fake.errors, QStringList());
        // Saving with a vector format keeps its filter for the next save, as with the pictures.
        QCOMPARE(convert->filterIndex(), filter);
        const QString suffix = QString::fromLatin1(exportFilterSuffix(filter).data());
        const QString written = file(QStringLiteral("dialog.") + suffix);
        QFile dialogFile(written);
        QVERIFY(dialogFile.open(QIODevice::ReadOnly));
        const QByteArray dialogBytes = dialogFile.readAll();

        // The same bar code from the batch encoder.
        QStringList args{QStringLiteral("--mode"),       cliMode,
                         QStringLiteral("--resolution"), QStringLiteral("300"),
                         QStringLiteral("--export"),     file(QStringLiteral("cli.") + suffix)};
        if (humanReadable)
            args << QStringLiteral("--human-readable");
        args << QStringLiteral("--") << data;
        QProcess cli;
        cli.start(QStringLiteral(TAVIMO_ENCODE_PATH), args);
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        QFile cliFile(file(QStringLiteral("cli.") + suffix));
        QVERIFY(cliFile.open(QIODevice::ReadOnly));
        // Both files could agree by being nearly empty, so a minimum size is asked for first.
        QVERIFY(dialogBytes.size() > 500);
        QVERIFY(dialogBytes == cliFile.readAll());

        // Rasterised at 300 dpi and read back.
        const QString png = file(QStringLiteral("raster.png"));
        QProcess raster;
        // Each tool is told to leave its result in raster.png. pdftoppm gets the name without the
        // extension because it adds .png itself, and -singlefile keeps it from adding a page
        // number.
        if (filter == 5)
            raster.start(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                          QStringLiteral("-singlefile"), written, file(QStringLiteral("raster"))});
        else if (filter == 6)
            raster.start(QStringLiteral("rsvg-convert"),
                         {QStringLiteral("--dpi-x"), QStringLiteral("300"),
                          QStringLiteral("--dpi-y"), QStringLiteral("300"), QStringLiteral("-o"),
                          png, written});
        else
            raster.start(QStringLiteral("gs"),
                         {QStringLiteral("-q"), QStringLiteral("-dSAFER"),
                          QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                          QStringLiteral("-dEPSCrop"), QStringLiteral("-sDEVICE=pnggray"),
                          QStringLiteral("-r300"), QStringLiteral("-sOutputFile=") + png, written});
        QVERIFY(raster.waitForFinished(30000));
        QCOMPARE(raster.exitCode(), 0);
        QProcess zbar;
        // --raw leaves out the name of the symbology in front of the data and -q the summary, so
        // the output is the decoded text and a line end, which trimmed() removes.
        zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        QVERIFY(zbar.waitForFinished(30000));
        QCOMPARE(zbar.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), decoded);
    }
#endif

    void extensionFollowsFilter_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("format");
        // The saved filter follows the file that was written and not the filter that was chosen:
        // main.png saved under the GIF filter leaves 4, PNG, for the next time.
        QTest::addColumn<int>("savedFilter"); // the filter offered at the next save
        QTest::newRow("no extension, GIF")
            << "picture" << 2 << "picture.gif" << QByteArray("gif") << 2;
        // A typed extension of a format written here wins over the filter.
        QTest::newRow("png name, GIF filter")
            << "main.png" << 2 << "main.png" << QByteArray("png") << 4;
        QTest::newRow("png name, JPG") << "x.png" << 3 << "x.png" << QByteArray("png") << 4;
        // The last extension counts, so a.b.gif is a GIF and the "b" belongs to the name.
        QTest::newRow("two dots, BMP") << "a.b.gif" << 1 << "a.b.gif" << QByteArray("gif") << 2;
        QTest::newRow("upper case, PNG") << "X.GIF" << 4 << "X.GIF" << QByteArray("gif") << 2;
        // Both spellings of the JPEG extension are known. The typed one is kept, and the filter
        // becomes 3 as it would for .jpg.
        QTest::newRow("jpeg name, BMP") << "y.jpeg" << 1 << "y.jpeg" << QByteArray("jpeg") << 3;
        // Any other extension is replaced by the filter's.
        QTest::newRow("txt name, PNG") << "z.txt" << 4 << "z.png" << QByteArray("png") << 4;
        // A name that starts with its only dot has no extension. ".png" is the whole name of a
        // hidden file, so the filter's .bmp is added to it.
        QTest::newRow("hidden png, BMP") << ".png" << 1 << ".png.bmp" << QByteArray("bmp") << 1;
    }

    void extensionFollowsFilter() {
        QFETCH(QString, chosen);
        QFETCH(int, filter);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        QFETCH(int, savedFilter);
        make(QStringLiteral("Bar Code"));
        convert->setResolution(300);
        chooseWith(file(chosen), filter);
        convert->show();
        saveAs();
        QCOMPARE(fake.errors, QStringList());
        QVERIFY(QFile::exists(file(written)));
        // Where the name was completed or changed, no second file may be left under the name as it
        // was typed.
        if (chosen != written)
            QVERIFY(!QFile::exists(file(chosen)));
        QImageReader reader(file(written));
        // Looks at the bytes of the file and not at its name, which is the point of the test: the
        // contents must agree with the extension.
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), format);
        QCOMPARE(convert->filterIndex(), savedFilter);
        // The name is remembered as it was chosen, before the extension was settled.
        QCOMPARE(convert->lastFileName(), file(chosen));
    }

    // Through the Export button: the dialog stays open after each save, and
    // the filter chosen at one save is offered at the next.
    void savesTwiceWhileOpen() {
        make(QStringLiteral("Bar Code"));
        convert->setResolution(300);
        // The two saves happen inside the dialog's modal loop, as they would for a user, and Exit
        // is what ends it.
        QVERIFY(openModal("exportButton", convert.get(), [&] {
            chooseWith(file(QStringLiteral("first")), 2);
            saveAs();
            QVERIFY(convert->isVisible());
            chooseWith(file(QStringLiteral("second")), 4);
            saveAs();
            QVERIFY(convert->isVisible());
            QTest::mouseClick(in<QPushButton>(convert.get(), "exitButton"), Qt::LeftButton);
            QVERIFY(!convert->isVisible());
        }));
        QCOMPARE(fake.errors, QStringList());
        QVERIFY(QFile::exists(file(QStringLiteral("first.gif"))));
        QVERIFY(QFile::exists(file(QStringLiteral("second.png"))));
        // The first 2 is the default and the second the choice of the first save. The 4 chosen at
        // the second save was never offered, but it is the index now kept.
        QCOMPARE(offeredFilters, QList<int>({2, 2}));
        QCOMPARE(convert->filterIndex(), 4);
        // Exit closes the dialog as a cancel, even though two files have been written.
        QCOMPARE(convert->result(), int(QDialog::Rejected));
    }

    // The real save dialog: the documents folder and the GIF filter at first,
    // then the name and filter chosen last.
    void saveDialogRemembersChoice() {
        make(QStringLiteral("Bar Code"));
        convert->setResolution(300);
        convert->show();
        QString folderOffered;
        QString filterOffered;
        QStringList filesOffered;
        const auto answer = [&](const std::function<void(QFileDialog*)>& act) {
            // Armed before saveAs(), which does not return while the file dialog is open. act is
            // copied into the lambda, the other names are taken by reference; they last until
            // saveAs() returns.
            QTimer::singleShot(0, this, [&, act] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                QCOMPARE(dialog->objectName(), QStringLiteral("saveDialog"));
                // What the dialog offers is recorded before act changes it.
                folderOffered = dialog->directory().absolutePath();
                filterOffered = dialog->selectedNameFilter();
                filesOffered = dialog->selectedFiles();
                act(dialog);
            });
            saveAs();
        };
        answer([&](QFileDialog* dialog) {
            dialog->selectNameFilter(QStringLiteral("Windows JPG file (*.jpg)"));
            dialog->selectFile(file(QStringLiteral("real")));
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its own accept()
        });
        QCOMPARE(folderOffered, QDir(docs->path()).absolutePath());
        QCOMPARE(filterOffered, QStringLiteral("Windows GIF file (*.gif)"));
        auto* save = convert->findChild<QFileDialog*>(QStringLiteral("saveDialog"));
        QVERIFY(save);
        // The suffix still belongs to GIF, the filter on opening, although the JPG filter was
        // selected from code. This is how the name comes to be real.gif below.
        QCOMPARE(save->defaultSuffix(), QStringLiteral("gif"));
        QCOMPARE(save->nameFilters(),
                 QStringList({"Windows BMP file (*.bmp)", "Windows GIF file (*.gif)",
                              "Windows JPG file (*.jpg)", "Windows PNG file (*.png)",
                              "PDF file (*.pdf)", "SVG file (*.svg)", "EPS file (*.eps)"}));
        QCOMPARE(fake.errors, QStringList());
        // The dialog adds its default suffix; the filter then decides.
        QCOMPARE(convert->lastFileName(), file(QStringLiteral("real.gif")));
        QVERIFY(QFile::exists(file(QStringLiteral("real.jpg"))));
        QCOMPARE(convert->filterIndex(), 3);

        // The second showing is there to look at what is offered; rejecting it must not write a
        // file.
        answer([](QFileDialog* dialog) { dialog->reject(); });
        QCOMPARE(filterOffered, QStringLiteral("Windows JPG file (*.jpg)"));
        // The name chosen last, in its folder (the dialog may show it with the
        // filter's extension).
        QCOMPARE(filesOffered.size(), 1);
        // Folder and base name are compared separately, so that the check holds with and without
        // an extension.
        QCOMPARE(QFileInfo(filesOffered[0]).absolutePath(), QDir(docs->path()).absolutePath());
        QCOMPARE(QFileInfo(filesOffered[0]).completeBaseName(), QStringLiteral("real"));
        // One file from the first save and none from the rejected second one; real.gif was never
        // created.
        QCOMPARE(QDir(docs->path()).entryList(QDir::Files), QStringList{"real.jpg"});
        QVERIFY(convert->isVisible());
    }

    void cancelWritesNothing() {
        make(QStringLiteral("Bar Code"));
        convert->setFilterIndex(3);
        convert->chooseFile = [this](int& index) {
            ++chooserCalls;
            index = 1; // a filter picked before cancelling is not kept
            // An empty name is how the callback reports a cancel.
            return QString();
        };
        convert->show();
        saveAs();
        QCOMPARE(chooserCalls, 1);
        QCOMPARE(fake.errors, QStringList());
        QCOMPARE(QDir(docs->path()).entryList(QDir::Files), QStringList());
        // Still the index set before the cancel, not the 1 written by the callback.
        QCOMPARE(convert->filterIndex(), 3);
        QVERIFY(convert->isVisible());
    }

    void unwritableFile() {
        make(QStringLiteral("Bar Code"));
        // A plain file where the folder should be: not even root can write there.
        touch(file(QStringLiteral("blocker")));
        // The name is completed before the file is opened, so the message has to show picture.gif,
        // the file that could not be written.
        chooseWith(file(QStringLiteral("blocker/picture")), 2);
        convert->show();
        saveAs();
        QCOMPARE(fake.errors.size(), 1);
        QVERIFY2(fake.errors[0].contains(file(QStringLiteral("blocker/picture.gif"))),
                 qPrintable(fake.errors[0]));
        // The dialog stays open after a failure, so the user can try another place.
        QVERIFY(convert->isVisible());
    }

    // Refusals that come before the file is asked for.
    void refusedBeforeChoosingFile_data() {
        QTest::addColumn<QString>("width");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("width no number") << "2x" << 600 << "'2x' is not a valid whole number";
        // 990 points pass the limit of 9999, but at 1200 dpi they are 990 · 1200 / 72 = 16500
        // pixels, so it is the size of the picture that is refused.
        QTest::newRow("picture too large") << "990" << 1200 << "this program can";
        // The largest 32-bit int still reads as a whole number. It has to be stopped by the limit
        // on points, before sizes are worked out from it.
        QTest::newRow("width too large") << "2147483647" << 300 << "more than the 9999 points";
    }

    void refusedBeforeChoosingFile() {
        QFETCH(QString, width);
        QFETCH(int, dpi);
        QFETCH(QString, errorPart);
        // Made with a good Width, so the refusal is about the Width and not about a missing bar
        // code.
        make(QStringLiteral("Bar Code"));
        w<QComboBox>("widthBox")->setEditText(width);
        fake.errors.clear(); // the Width box's own reaction may have complained
        convert->setResolution(dpi);
        chooseWith(file(QStringLiteral("never")), 2);
        convert->show();
        saveAs();
        // The user is not asked for a name that could not be used.
        QCOMPARE(chooserCalls, 0);
        QCOMPARE(fake.errors.size(), 1);
        QVERIFY2(fake.errors[0].contains(errorPart), qPrintable(fake.errors[0]));
        QCOMPARE(QDir(docs->path()).entryList(QDir::Files), QStringList());
        QVERIFY(convert->isVisible());
    }

    // The exported pictures are bar codes a scanner reads back.
    // Save As over files that exist: the name is settled with the chosen
    // format's extension first, and only that file is asked about and
    // replaced; a No asks for the file again (here: cancelled).
    void overwriteAsksAboutTheWrittenFile_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("asked"); // the questions' files
        QTest::addColumn<QString>("written");   // empty: nothing written
        const char* suffixes[] = {"bmp", "gif", "jpg", "png", "pdf", "svg", "eps"};
        constexpr int kFormats = int(std::size(suffixes));
        // A format added to the export without being added here fails at this point, and does not
        // go untested.
        QCOMPARE(kFormats, int(kExportFilters.size()));
        for (int f = 1; f <= kFormats; ++f) {
            const QString same = QLatin1String(suffixes[f - 1]);
            // The next format in the list, with the last one wrapping round: for f = 1 it is gif,
            // for f = 7 it is 7 % 7 = 0, bmp.
            const QString other = QLatin1String(suffixes[f % kFormats]);
            const QString label = QStringLiteral("label.") + same;
            const QString labelOther = QStringLiteral("label.") + other;
            const char* s = suffixes[f - 1];
            QTest::addRow("%s: same extension, yes", s)
                << f << "label" << QStringList{label} << QList<bool>{true} << QStringList{label}
                << label;
            QTest::addRow("%s: same extension, no", s)
                << f << "label" << QStringList{label} << QList<bool>{false} << QStringList{label}
                << QString();
            // A typed extension of another format written here wins: that
            // file is the one asked about and written.
            QTest::addRow("%s: other extension typed, only it exists", s)
                << f << labelOther << QStringList{labelOther} << QList<bool>{true}
                << QStringList{labelOther} << labelOther;
            // No question is expected: the file that exists has the filter's extension, but the
            // typed extension decides and that file is new.
            QTest::addRow("%s: other extension typed, only the filter's exists", s)
                << f << labelOther << QStringList{label} << QList<bool>{} << QStringList{}
                << labelOther;
            QTest::addRow("%s: other extension typed, both exist, yes", s)
                << f << labelOther << QStringList{label, labelOther} << QList<bool>{true}
                << QStringList{labelOther} << labelOther;
            QTest::addRow("%s: other extension typed, both exist, no", s)
                << f << labelOther << QStringList{label, labelOther} << QList<bool>{false}
                << QStringList{labelOther} << QString();
            // The file of the other format is no obstacle, since a name without an extension gets
            // the filter's.
            QTest::addRow("%s: nothing there", s) << f << "label" << QStringList{labelOther}
                                                  << QList<bool>{} << QStringList{} << label;
            // The file that exists is called just ".bmp" or the like. It must not be mistaken for
            // the target, which is ".hidden" with the extension added.
            QTest::addRow("%s: hidden name", s)
                << f << ".hidden" << QStringList{QStringLiteral(".") + same} << QList<bool>{}
                << QStringList{} << QStringLiteral(".hidden.") + same;
        }
    }

    void overwriteAsksAboutTheWrittenFile() {
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QStringList, existing);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, asked);
        QFETCH(QString, written);
        make(QStringLiteral("Bar Code"));
        convert->setResolution(300);
        // A text that no export could produce, so a file that was replaced can be told from one
        // that was left alone.
        const QByteArray old = "old contents";
        for (const QString& name : existing) {
            QFile f(file(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        fake.questions.clear();
        fake.answers = answers;
        fake.answerYes = false;
        // The name on the first request, a cancel on any later one.
        convert->chooseFile = [&](int& index) {
            ++chooserCalls;
            index = filter;
            return chooserCalls == 1 ? file(typed) : QString();
        };
        convert->show();
        saveAs();
        QCOMPARE(fake.errors, QStringList());
        QStringList expectedQuestions;
        for (const QString& name : asked)
            expectedQuestions << file(name) + QStringLiteral(" already exists.\nDo you want to "
                                                             "replace it?");
        // The exact list shows that one question at most was asked, that it named the file to be
        // written and not the name as typed.
        QCOMPARE(fake.questions, expectedQuestions);
        // After a No the name is asked for a second time, and the empty answer then cancels. A
        // finished save asks once.
        QCOMPARE(chooserCalls, written.isEmpty() ? 2 : 1);
        // Every file that was there and is not the written one is untouched.
        for (const QString& name : existing) {
            if (name == written)
                continue;
            QFile f(file(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(f.readAll() == old, qPrintable(name));
        }
        // Hidden files are included, or the rows with ".hidden" would see neither the old file nor
        // the new one.
        QStringList files = QDir(docs->path()).entryList(QDir::Files | QDir::Hidden);
        if (!written.isEmpty()) {
            QFile f(file(written));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(written));
            const QByteArray now = f.readAll();
            QVERIFY2(now.size() > 100 && now != old, qPrintable(written));
            files.removeOne(written);
        }
        // With the written file taken out of both lists, the rest must be the same: nothing else
        // was created and nothing was deleted. An empty name removes nothing, which covers the
        // cancelled rows.
        QStringList before = existing;
        before.removeOne(written);
        // The folder listing and the row's list have their own orders, so both are sorted before
        // they are compared.
        files.sort();
        before.sort();
        QCOMPARE(files, before);
    }

    // The real save dialog: the format chosen in it gives a typed name its
    // extension, it asks nothing itself, and the question names that file.
    void saveDialogTakesTheChosenFormatsExtension() {
        make(QStringLiteral("Bar Code"));
        convert->setResolution(300);
        convert->show();
        // Both names exist. A save that used the suffix of the opening filter would replace
        // label.gif instead, which the end of the test would notice.
        for (const char* name : {"label.png", "label.gif"}) {
            QFile f(file(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        fake.questions.clear();
        fake.answerYes = true;
        QStringList dialogsSeen;
        // Runs inside the event loop of the file dialog, so it has to be scheduled before saveAs()
        // blocks there.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Qt's own question is switched off, because it would come before the final extension
            // is known and could name the wrong file.
            QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
            // An object name inside Qt's own file dialog; a native dialog has no such child, and
            // the check below would fail.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            // As a user picks it: the list's activation.
            types->setCurrentIndex(3);
            emit types->activated(3);
            emit types->textActivated(types->currentText());
            QCOMPARE(dialog->defaultSuffix(), QStringLiteral("png"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QStringLiteral("label"));
            // Any box other than the file dialog would be a question of its own.
            QTimer::singleShot(0, this, [&] {
                if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    dialogsSeen << box->metaObject()->className();
                    box->reject();
                }
            });
            static_cast<QDialog*>(dialog)->accept();
        });
        saveAs();
        QCOMPARE(fake.errors, QStringList());
        // One question, from the program itself, and it names the PNG file although "label" was
        // typed.
        QCOMPARE(fake.questions,
                 QStringList{file(QStringLiteral("label.png")) +
                             QStringLiteral(" already exists.\nDo you want to replace it?")});
        QCOMPARE(convert->filterIndex(), 4);
        QImageReader reader(file(QStringLiteral("label.png")));
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), QByteArray("png"));
        QFile gif(file(QStringLiteral("label.gif")));
        QVERIFY(gif.open(QIODevice::ReadOnly));
        QCOMPARE(gif.readAll(), QByteArray("old"));
        // Looks for a message box in particular, since the timer may also find the file dialog
        // itself before it has gone.
        QVERIFY(!dialogsSeen.contains(QStringLiteral("QMessageBox")));
    }

    void decodes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("decoded");
        // For the shipping codes the text read back has the prefix and the check digit around the
        // data: 01, 1234567890123 and 1 give 0112345678901231.
        const struct {
            const char* name;
            const char* mode;
            const char* data;
            const char* decoded;
        } codes[] = {
            {"A", "SubsetA", "CODE 128-A", "CODE 128-A"},
            {"B", "SubsetB", "Bar Code 128", "Bar Code 128"},
            {"C", "SubsetC", "12345678", "12345678"},
            {"AutoSense", "AutoSense", "AB123456cd", "AB123456cd"},
            {"SCC-14 hr", "SCC14", "1234567890123", "0112345678901231"},
            {"SSCC-18 hr", "SSCC18", "01234567890123456", "00012345678901234560"},
        };
        const char* formats[] = {"bmp", "gif", "jpg", "png"};
        for (const auto& c : codes) {
            // The array counts from 0 and the filters from 1, hence f + 1 below. Six codes in four
            // formats give 24 rows.
            for (int f = 0; f < 4; ++f) {
                QTest::addRow("%s %s", c.name, formats[f])
                    << c.mode << c.data << f + 1 << QString::fromLatin1(c.decoded);
            }
        }
    }

    void decodes() {
#ifndef TAVIMO_HAVE_FONTS
        // Without the faces the text would be drawn in some ordinary font, and there would be no
        // bars to read.
        QSKIP("the bar code faces are not built");
#endif
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (zbarimg.isEmpty())
            QSKIP("zbarimg is not installed");
        QFETCH(QString, mode);
        QFETCH(QString, data);
        QFETCH(int, filter);
        QFETCH(QString, decoded);
        make(data, mode.toLatin1());
        convert->setResolution(300);
        chooseWith(file(QStringLiteral("code")), filter);
        convert->show();
        saveAs();
        QCOMPARE(fake.errors, QStringList());
        // The same function that settles the extension for a given filter, so the test does not
        // repeat the rule in order to find the file.
        const QString written = QString::fromStdString(
            exportFileName(file(QStringLiteral("code")).toStdString(), filter));
        QProcess zbar;
        zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), written});
        QVERIFY(zbar.waitForFinished(30000));
        QCOMPARE(zbar.exitCode(), 0);
        // The program ends its output with a line break, which is no part of the data.
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), decoded);
    }
};

// Refusals of the two commands before any Make, and the dialogs' places.
class OpeningTest : public DialogsFixture {
    Q_OBJECT

private slots:
    void init() { setUpWindows(); }
    void cleanup() { tearDownWindows(); }

    void refusedBeforeMake_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("Labels") << "labelsButton"
                                << "Error: Click the \"Make\" button before printing labels";
        QTest::newRow("Export")
            << "exportButton"
            << "Error: Click the \"Make\" button before trying to export a graphic";
    }

    void refusedBeforeMake() {
        QFETCH(QString, button);
        QFETCH(QString, message);
        // A bar code made and then discarded by an option change counts as none.
        make(QStringLiteral("Bar Code"));
        // Choosing another mode discards the bar code, which the next line confirms before the
        // refusal is tried.
        w<QRadioButton>("SubsetA")->setChecked(true);
        QVERIFY(!form->hasBarCode());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // The two pointers have different types, and the conditional operator needs a common one,
        // hence the casts.
        QDialog* dialog = button == QLatin1String("labelsButton")
                              ? static_cast<QDialog*>(labels.get())
                              : static_cast<QDialog*>(convert.get());
        // False means that the dialog never became the active modal window, which is the refusal
        // wanted here. The empty function is thus never called.
        QVERIFY(!openModal(button.toLatin1(), dialog, [] {}));
        QCOMPARE(preview()->toPlainText(), message);
        QVERIFY(w<QLineEdit>("fontStringEdit")->text().isEmpty());
        // Exactly one beep, so neither Make nor the change of mode may beep.
        QCOMPARE(fake.beeps, 1);
        QCOMPARE(form->focusWidget(), input());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(fake.opened.empty());
    }

    // No caption is clipped at its fixed place in either dialog.
    void captionsFit() {
        for (QDialog* dialog :
             {static_cast<QDialog*>(labels.get()), static_cast<QDialog*>(convert.get())}) {
            dialog->show();
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
                // Buttons of a window inside the dialog, for instance a child dialog, have their
                // own layout and are skipped, as are buttons without a caption.
                if (b->text().isEmpty() || b->window() != dialog)
                    continue;
                // The "&" marks the shortcut letter and is not drawn, so it is removed before
                // measuring.
                const int text = b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&'));
                // Adds 8 pixels to the text, and 20 more if there is an icon: a text of 50 pixels
                // needs 58, or 78 with an icon. Radio buttons and check boxes need 17 more than
                // their text instead.
                int needed = text + (b->icon().isNull() ? 0 : 16 + 4) + 8;
                if (qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b))
                    needed = 13 + 4 + text;
                QVERIFY2(needed <= b->width(), qPrintable(b->objectName()));
                // right() is the last pixel inside the widget, so in a parent 200 pixels wide 199
                // still fits and 200 does not.
                QVERIFY2(b->geometry().right() < b->parentWidget()->width(),
                         qPrintable(b->objectName()));
            }
            for (QLabel* l : dialog->findChildren<QLabel*>()) {
                if (l->window() != dialog)
                    continue;
                QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(),
                         qPrintable(l->objectName()));
                QVERIFY2(l->geometry().right() < l->parentWidget()->width(),
                         qPrintable(l->objectName()));
            }
            // Titles are measured with a margin of 16 pixels, since they do not start at the edge
            // of the frame.
            for (QGroupBox* g : dialog->findChildren<QGroupBox*>())
                QVERIFY2(g->fontMetrics().horizontalAdvance(g->title()) + 16 <= g->width(),
                         qPrintable(g->objectName()));
            dialog->close();
        }
    }

    void placement_data() {
        QTest::addColumn<bool>("labelDialog");
        // The distance between the top left corners of the two frames, not a place on the screen.
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("labels") << true << QPoint(135, 25);
        QTest::newRow("export") << false << QPoint(160, 180);
    }

    void placement() {
        QFETCH(bool, labelDialog);
        QFETCH(QPoint, offset);
        QDialog* dialog = labelDialog ? static_cast<QDialog*>(labels.get())
                                      : static_cast<QDialog*>(convert.get());
        // Moved away from where setUpWindows() put it, so the dialog has to follow the window.
        // With the window at (70, 30) the label dialog belongs at (205, 55).
        form->move(70, 30);
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QCOMPARE(dialog->frameGeometry().topLeft(), form->frameGeometry().topLeft() + offset);
        // Moved away, it comes back when it becomes active again, here after
        // another program's window had the focus.
        dialog->move(400, 400);
        form->move(20, 10);
        // Another window has to take the activation first, because a dialog that is already active
        // would not become active again.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // Both have moved since the first check. With the window at (20, 10) the label dialog must
        // go from (400, 400) to (155, 35).
        QCOMPARE(dialog->frameGeometry().topLeft(), form->frameGeometry().topLeft() + offset);
        dialog->close();
    }
};

int main(int argc, char** argv) {
    TavimoApplication app(argc, argv);
    int failed = 0;
    {
        // Each test object has its own block, so its fake platform and windows are gone before the
        // next one is created.
        OpeningTest opening;
        failed += QTest::qExec(&opening, argc, argv);
    }
    {
        LabelDialogTest labels;
        failed += QTest::qExec(&labels, argc, argv);
    }
    {
        ExportDialogTest exports;
        failed += QTest::qExec(&exports, argc, argv);
    }
    // The sum of the failures of the three runs, so one failing group is enough for a result other
    // than 0, and the later groups still run.
    return failed;
}

#include "dialogs_test.moc"
