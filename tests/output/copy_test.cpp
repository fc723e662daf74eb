// The Copy command: its refusal, the warning dialog and what the clipboard
// receives in every format.
#include "application.h"
#include "clipboard.h"
#include "formdriver.h"
#include "preview.h"
#include "clipboardwarningdialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#ifdef TAVIMO_HAVE_FONTS
#include "barcodefaces.h"
#endif

using namespace tavimo;

namespace {

// Watches for the warning dialog while a command runs, and closes it the way
// it is told to.
class DialogWatcher {
public:
    enum class Close { OkButton, CloseBox, EnterKey };

    // Must be constructed before the command starts. The click blocks inside the modal dialog's
    // own event loop, and the timer keeps firing there, which is how the dialog gets closed. The
    // connection ends with the watcher because its sender is a member.
    DialogWatcher(QDialog* dialog, Close how, bool tick) : dialog(dialog) {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, how, tick] {
            // Ticks before the dialog opens, after it has closed, or under another modal window do
            // nothing.
            if (QApplication::activeModalWidget() != this->dialog)
                return;
            // Counts the ticks that found the dialog open. This equals the number of showings
            // because the same tick also closes the dialog.
            ++shown;
            // Read before the dialog is closed, so copy() can tell whether the command had already
            // written to the clipboard.
            clipboardWhileShown = QGuiApplication::clipboard()->text();
            // The click goes near the left end at mid-height. A click in the centre could miss the
            // box and its text if the widget is wider than both.
            auto* box = this->dialog->findChild<QCheckBox*>(QStringLiteral("dontShowAgainBox"));
            if (tick)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            switch (how) {
            case Close::OkButton:
                QTest::mouseClick(this->dialog->findChild<QPushButton*>(QStringLiteral("okButton")),
                                  Qt::LeftButton);
                break;
            case Close::CloseBox:
                this->dialog->close();
                break;
            case Close::EnterKey:
                QTest::keyClick(this->dialog, Qt::Key_Return);
                break;
            }
        });
        timer.start();
    }

    int shown = 0;
    QString clipboardWhileShown;

private:
    // Not owned; the dialog has to outlive the watcher.
    QDialog* dialog;
    QTimer timer;
};

// Builds a string from character codes, so that expected bar code text with codes above 126 does
// not depend on the encoding of the source. For example, codes({123, 194}) is "{" followed by
// U+00C2.
QString codes(std::initializer_list<int> list) {
    QString s;
    for (int c : list)
        s += QChar(c);
    return s;
}

} // namespace

class CopyTest : public QObject {
    Q_OBJECT

    test::FormDriver d;
    // Owned here, while the main window holds a plain pointer to it. Whoever replaces this dialog
    // must also set windows.clipboardWarning again.
    std::unique_ptr<ClipboardWarningDialog> warning;
    // Stays true once a copy has been seen too early, so a single check after several copies
    // covers them all. init() resets it.
    bool copiedEarly = false;

    QClipboard* clipboard() { return QGuiApplication::clipboard(); }

    // The data box is the window's focus, and the application's once the
    // window is active again after the dialog.
    bool dataHasFocus() {
        // Works in two stages. The window remembers its focus widget even while inactive, so that
        // is checked first. QApplication::focusWidget() is null while no window of the program is
        // active, so the window is activated before the second check.
        QWidget* data = d.w("dataEdit");
        if (d.form->focusWidget() != data)
            return false;
        d.form->activateWindow();
        return QTest::qWaitForWindowActive(d.form.get()) && QApplication::focusWidget() == data;
    }

    // Copies and reports how often the warning dialog was shown.
    int copy(DialogWatcher::Close how = DialogWatcher::Close::OkButton, bool tick = false) {
        // A known text goes in first, so a refused copy can be told from one that happened to
        // write the same bar code again.
        clipboard()->setText(QStringLiteral("before"));
        DialogWatcher watcher(warning.get(), how, tick);
        // Returns after the whole command has run, including the dialog, so the watcher's counts
        // are final on the next line.
        d.click("copyButton");
        // Nothing is copied while the warning is up.
        if (watcher.shown)
            copiedEarly |= watcher.clipboardWhileShown != QLatin1String("before");
        return watcher.shown;
    }

private slots:
    void initTestCase() {
#ifdef TAVIMO_HAVE_FONTS
        registerBarCodeFaces();
#endif
    }

    // Gives each test a new window and a new, unticked dialog, so a ticked "don't show again" box
    // cannot leak into the next test.
    void init() {
        d.open();
        copiedEarly = false;
        warning = std::make_unique<ClipboardWarningDialog>(d.form.get());
        d.form->windows.clipboardWarning = warning.get();
        clipboard()->setText(QStringLiteral("before"));
    }

    void cleanup() {
        // The dialog goes before the form it was constructed with. In the other order the
        // unique_ptr could be left with a dialog that the form had already deleted.
        warning.reset();
        d.form.reset();
    }

    // A Width that is no number after a Make leaves the bar code as it was
    // made: Copy copies it, never an empty preview.
    void copyAfterABadWidth() {
        d.setData(QStringLiteral("Bar Code"));
        d.make();
        // Kept from before the bad Width is typed, because the copy at the end is compared with
        // this text and not with whatever the preview shows by then.
        const QString made = d.preview()->toPlainText();
        QVERIFY(!made.isEmpty());
        auto* width = d.w<QComboBox>("widthBox");
        width->setFocus();
        // With the old number selected, the typed letters replace it instead of being added to it.
        width->lineEdit()->selectAll();
        QTest::keyClicks(width->lineEdit(), QStringLiteral("ab"));
        // Two keys are sent but exactly one message is expected, and it quotes the whole "ab".
        QCOMPARE(d.fake.errors, QStringList{QStringLiteral("'ab' is not a valid whole number")});
        QVERIFY(d.form->hasBarCode());
        QCOMPARE(copy(), 1);
        QCOMPARE(clipboard()->text(), made);
    }

    // A Width below 1 is refused as the export refuses it: no warning, the
    // clipboard as it was, a message that names the Width.
    void unusableWidthRefused_data() {
        QTest::addColumn<QString>("width");
        // True where Copy must refuse. The limit lies between 0 and 1, so 1 is the smallest Width
        // that is still copied.
        QTest::addColumn<bool>("refused");
        QTest::newRow("-5") << "-5" << true;
        QTest::newRow("-22") << "-22" << true;
        QTest::newRow("0") << "0" << true;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("22") << "22" << false;
    }
    void unusableWidthRefused() {
        QFETCH(QString, width);
        QFETCH(bool, refused);
        // The Width is in place before Make, so the test also shows that Make itself accepts such
        // a Width and that the refusal belongs to Copy.
        d.w<QComboBox>("widthBox")->setEditText(width);
        d.setData(QStringLiteral("Bar Code"));
        d.make();
        QVERIFY(d.form->hasBarCode());
        // Messages from setting the Width or from Make are dropped, so the list checked below
        // holds what Copy reported.
        d.fake.errors.clear();
        QCOMPARE(copy(), refused ? 0 : 1);
        if (refused) {
            QCOMPARE(d.fake.errors,
                     QStringList{QStringLiteral("The Width %1 is too small to copy the bar code. "
                                                "Choose a larger Width.")
                                     .arg(width)});
            // The text that copy() put there before clicking.
            QCOMPARE(clipboard()->text(), QStringLiteral("before"));
        } else {
            QCOMPARE(d.fake.errors, QStringList());
            QCOMPARE(clipboard()->text(), d.preview()->toPlainText());
        }
        // A refusal does not discard the bar code, so choosing a larger Width is enough to copy
        // it.
        QVERIFY(d.form->hasBarCode());
    }

    void dialogContents() {
        QCOMPARE(warning->windowTitle(), QStringLiteral("Clip Board Warning"));
        const QStringList expected = {
            QStringLiteral("Note!"),
            QStringLiteral("We copy both the bar code font and data to the"),
            QStringLiteral("clip board, but not all other applications"),
            QStringLiteral("support pasting font information. Once you paste"),
            QStringLiteral("this bar code into your application, if you do not"),
            QStringLiteral("see a bar code (you only see the data) you will"),
            QStringLiteral("need to highlight the bar code data and then"),
            QStringLiteral("select one of our bar code 128 fonts for it."),
        };
        QStringList texts;
        // Shown so that the labels have their final positions and the frame geometry is real
        // before both are compared.
        warning->show();
        QList<QLabel*> labels = warning->findChildren<QLabel*>();
        // findChildren returns the labels in the order of the object tree. Sorting by y gives the
        // order in which they are read.
        std::sort(labels.begin(), labels.end(),
                  [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
        for (QLabel* l : labels)
            texts << l->text();
        QCOMPARE(texts, expected);
        QVERIFY(labels.first()->font().bold());
        // fontInfo() compares the sizes really used, after font matching, and not merely the
        // requested ones.
        QVERIFY(labels.first()->fontInfo().pointSizeF() > labels.last()->fontInfo().pointSizeF());
        auto* box = warning->findChild<QCheckBox*>(QStringLiteral("dontShowAgainBox"));
        QCOMPARE(box->text(), QStringLiteral("Don't show this warning box again"));
        QVERIFY(!box->isChecked());
        QVERIFY(box->y() > labels.last()->y());
        auto* ok = warning->findChild<QPushButton*>(QStringLiteral("okButton"));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        // The default button is what Return presses in a QDialog; the watcher's EnterKey way of
        // closing relies on this.
        QVERIFY(ok->isDefault());
        // Fixed border, centred over the main window.
        QCOMPARE(warning->minimumSize(), warning->maximumSize());
        // Halving odd sizes can shift a centre by a pixel. One pixel off in both x and y gives a
        // length of 2 and still passes.
        QVERIFY((warning->frameGeometry().center() - d.form->frameGeometry().center())
                    .manhattanLength() <= 2);
        warning->hide();
    }

    // No Make comes first, so Copy has nothing to copy. The refusal is written into the preview
    // with a beep and opens no dialog, hence the 0 from copy().
    void refusedBeforeMake() {
        QCOMPARE(copy(), 0);
        QCOMPARE(d.preview()->toPlainText(),
                 QStringLiteral("Error: Click the \"Make\" button before copying to clip board"));
        // The message needs a text face; in a bar code face it would show as bars.
        QCOMPARE(d.preview()->font().family(), QStringLiteral("Arial"));
        QCOMPARE(d.preview()->font().pointSize(), 12);
        QCOMPARE(d.fake.beeps, 1);
        QCOMPARE(clipboard()->text(), QStringLiteral("before"));
        QVERIFY(dataHasFocus());
    }

    void warningOnlyUntilSwitchedOff_data() {
        // The way of closing travels as an int, which QtTest can store and print without
        // registering the enum as a metatype. The test casts it back.
        QTest::addColumn<int>("how");
        QTest::newRow("OK button") << int(DialogWatcher::Close::OkButton);
        QTest::newRow("close box") << int(DialogWatcher::Close::CloseBox);
        QTest::newRow("Enter key") << int(DialogWatcher::Close::EnterKey);
    }
    void warningOnlyUntilSwitchedOff() {
        QFETCH(int, how);
        const auto close = DialogWatcher::Close(how);
        d.make();
        QVERIFY(d.form->hasBarCode());
        // The warning comes first; the copy happens however it is closed.
        QCOMPARE(copy(close), 1);
        QCOMPARE(clipboard()->text(), d.preview()->toPlainText());
        QVERIFY(dataHasFocus());
        // Shown again until the box is ticked.
        QCOMPARE(copy(close, true), 1);
        QCOMPARE(clipboard()->text(), d.preview()->toPlainText());
        // From then on the copy goes without it, for this window's life.
        QCOMPARE(copy(close), 0);
        QCOMPARE(clipboard()->text(), d.preview()->toPlainText());
        QVERIFY(dataHasFocus());
        // A new warning dialog (a new run) starts unticked.
        warning = std::make_unique<ClipboardWarningDialog>(d.form.get());
        // The assignment above has just deleted the old dialog, so the window's plain pointer must
        // be moved to the new one before the next copy.
        d.form->windows.clipboardWarning = warning.get();
        QCOMPARE(copy(close), 1);
        // Covers all the copies made above, since the flag is never cleared between them.
        QVERIFY(!copiedEarly);
    }

    void clipboardFormats_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("humanReadable");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("faces");
        // RTF measures type in half points, so Width 22 is expected as 44. The second entry
        // belongs to the human readable line, which has its own smaller size.
        QTest::addColumn<QList<int>>("halfPoints");
        QTest::addColumn<QByteArrayList>("rtfGroups");

        // The codes are start 124, "Bar", 228 for the space, "Code", check character 60, stop 126
        // and two spaces. The check follows Code 128: 104 + 34·1 + 65·2 + 82·3 + 0·4 + 35·5 + 79·6
        // + 68·7 + 69·8 = 2191, which leaves 28 modulo 103, and 28 + 32 = 60.
        QTest::newRow("subset B, 22")
            << "SubsetB"
            << "Bar Code" << true << "22"
            << QStringList{codes({124, 66, 97, 114, 228, 67, 111, 100, 101, 60, 126, 32, 32})}
            << QStringList{"StrivaneABhr d"} << QList<int>{44}
            << QByteArrayList{"{\\f0\\fs44 |Bar\\u228\\'e4Code<~  }"};
        // Braces appear in two roles. The start character 123 is itself a brace and is escaped as
        // \{, while the braces of the data are drawn as 194 and 196. In \'c48 the escape takes two
        // hex digits, so the 8 is the check character.
        QTest::newRow("subset A, bars only, 36")
            << "SubsetA"
            << "{A}" << false << "36" << QStringList{codes({123, 194, 65, 196, 56, 126, 32, 32})}
            << QStringList{"StrivaneAB d"} << QList<int>{72}
            << QByteArrayList{"{\\f0\\fs72 \\{\\u194\\'c2A\\u196\\'c48~  }"};
        // Digits are packed in pairs: 33 stands for 00, 34 for 01, 56 for 23 and 93 for 60. The
        // human readable line starts with a space, so its RTF group has two: the first ends the
        // \fs12 control word, the second is text.
        QTest::newRow("SSCC-18 human readable")
            << "SSCC18"
            << "01234567890123456" << true << "22"
            << QStringList{codes({125, 206, 33, 34, 56, 78, 100, 122, 34, 56, 78, 93, 200, 126, 32,
                                  32}),
                           " (00) 01234567890123456 0"}
            << QStringList{"StrivaneC d", "Arial"} << QList<int>{44, 12}
            << QByteArrayList{"{\\f0\\fs44 \\}\\u206\\'ce!\"8Ndz\"8N]\\u200\\'c8~  }",
                              "{\\f1\\fs12  (00) 01234567890123456 0}"};
        // Pairs up to 89 continue from 33, as 78 does with 111, but 90 is drawn as 194. The human
        // readable line grows with the Width: 28 half points here against 12 at Width 22.
        QTest::newRow("SCC-14 human readable, 48")
            << "SCC14"
            << "1234567890123" << true << "48"
            << QStringList{codes({125, 206, 34, 45, 67, 89, 111, 194, 45, 64, 107, 126, 32, 32}),
                           " (01) 1 23 45678 90123 1"}
            << QStringList{"StrivaneC d", "Arial"} << QList<int>{96, 28}
            << QByteArrayList{"{\\f0\\fs96 \\}\\u206\\'ce\"-CYo\\u194\\'c2-@k~  }",
                              "{\\f1\\fs28  (01) 1 23 45678 90123 1}"};
    }
    void clipboardFormats() {
        QFETCH(QString, mode);
        QFETCH(QString, data);
        QFETCH(bool, humanReadable);
        QFETCH(QString, width);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, faces);
        QFETCH(QList<int>, halfPoints);
        QFETCH(QByteArrayList, rtfGroups);

        d.set(mode.toLatin1(), true);
        d.set("humanReadableBox", humanReadable);
        d.w<QComboBox>("widthBox")->setCurrentText(width);
        d.setData(data);
        d.make();
        QVERIFY(d.form->hasBarCode());
        QCOMPARE(copy(), 1);

        const QMimeData* mime = clipboard()->mimeData();
        for (const char* type : {"text/plain", "text/html", "text/rtf", "application/rtf"})
            QVERIFY2(mime->formats().contains(QLatin1String(type)), type);
        // The plain text joins the lines with a bare line feed and ends without one.
        QCOMPARE(mime->text(), lines.join(QLatin1Char('\n')));

        // The RTF: font table, one group per line with face and half points,
        // paragraph ends between lines, the characters as \uN with their
        // code page 1252 byte, braces and backslashes escaped.
        const QByteArray rtf = mime->data(QStringLiteral("text/rtf"));
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
        QVERIFY(rtf.endsWith('}'));
        QCOMPARE(mime->data(QStringLiteral("application/rtf")), rtf);
        // Builds the table in the order of the faces, so that \f0 is the bar code face and \f1 the
        // face of the human readable line. The closing brace added in the check means that no
        // further font may follow.
        QByteArray table = "{\\fonttbl";
        for (qsizetype i = 0; i < faces.size(); ++i)
            table +=
                "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + faces[i].toLatin1() + ";}";
        QVERIFY2(rtf.contains(table + '}'), rtf.constData());
        // Paragraph ends stand between lines, not after the last: one line has none, two lines
        // have one.
        QCOMPARE(rtf.count("\\par\n"), lines.size() - 1);
        for (const QByteArray& group : rtfGroups)
            QVERIFY2(rtf.contains(group), group.constData());

        // The HTML carries the same faces and sizes: read back, it gives the
        // preview's runs.
        QTextDocument html;
        html.setHtml(mime->html());
        const auto expected = previewRuns(d.preview()->document());
        const auto got = previewRuns(&html);
        // Must hold before the loop, which indexes both lists by the size of one of them.
        QCOMPARE(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].text, expected[i].text);
            // A line break run carries no face or size worth comparing.
            if (got[i].text == QLatin1String("\n"))
                continue;
            QCOMPARE(got[i].family, expected[i].family);
            QCOMPARE(got[i].pointSize, expected[i].pointSize);
        }
        // The first size is even in each row, so halving it loses nothing: 44 half points are
        // written as 22pt.
        QVERIFY(mime->html().contains(QStringLiteral("font-family:'%1'; font-size:%2pt")
                                          .arg(faces[0])
                                          .arg(halfPoints[0] / 2)));
        // The whole preview is selected; the focus is back in the data box.
        QCOMPARE(d.preview()->textCursor().selectedText().size(),
                 d.preview()->toPlainText().size());
        QVERIFY(dataHasFocus());
    }

    // The formats built from runs: pixel sizes (the preview before any Make)
    // at 96 dpi, halves kept, and characters RTF must escape.
    void formatsFromRuns() {
        // The last two numbers of a run are its point size and its pixel size, with -1 for the one
        // not set. The first run has pixels alone, the last has points alone.
        const std::vector<PreviewRun> runs = {
            {QStringLiteral("a{b}\\c"), QStringLiteral("MS Sans Serif"), -1, 10},
            {QStringLiteral("\n"), {}, -1, -1},
            {QStringLiteral("<&>") + QChar(0x20AC), QStringLiteral("Arial"), 7.5, -1},
        };
        // At 96 dpi a pixel is 72/96 of a point, so 10 pixels are 7.5 points.
        QCOMPARE(runPoints(runs[0]), 7.5);
        QCOMPARE(previewPlainText(runs), QStringLiteral("a{b}\\c\n<&>") + QChar(0x20AC));
        const QByteArray rtf = previewRtf(runs);
        QVERIFY(rtf.contains("{\\f0\\fs15 a\\{b\\}\\\\c}\\par\n{\\f1\\fs15 <&>\\u8364?}"));
        const QString html = previewHtml(runs);
        QVERIFY(html.contains(QStringLiteral(
            "<span style=\"font-family:'MS Sans Serif'; font-size:7.5pt\">a{b}\\c</span>")));
        // The euro sign is written as a numeric reference, so the fragment stays ASCII, and the
        // markup characters of the text are escaped.
        QVERIFY(html.contains(QStringLiteral("&lt;&amp;&gt;&#8364;</span>")));
    }
};

int main(int argc, char** argv) {
    // The application object has to exist before the test object, whose members work with widgets.
    TavimoApplication app(argc, argv);
    CopyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "copy_test.moc"
