// The main window driven through its real widgets, found by object name.
#include "application.h"
#include "formdriver.h"
#include "preview.h"
#include "mainwindow.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

#ifdef TAVIMO_HAVE_FONTS
#include "barcodefaces.h"
#endif

using namespace tavimo;

// Drives the main window through its widgets and compares what a user would see: captions,
// visibility, focus, the font string box and the formatted runs of the preview. Qt Test runs
// init() and cleanup() around every data row, so each row works on a newly opened form in its
// startup state. A slot whose name ends in _data fills the table that the slot of the same name
// reads with QFETCH. Most tests choose a mode, set data and options, call make(), then change one
// thing and check whether the bar code is kept, redrawn or discarded. The mode comes first because
// changing it discards a made bar code.
class MainWindowTest : public QObject, public test::FormDriver {
    Q_OBJECT

    void check(const char* name, bool on) { set(name, on); }
    // Turns a radio button on; the one chosen before is released by the group's exclusivity, so no
    // test ever has to turn a radio button off.
    void choose(const char* radio) { set(radio, true); }
    // Types like a user, one key at a time and without Enter, so the form sees every text on the
    // way: "30" arrives as an empty field, then "3", then "30". Tests that need a single change
    // use setEditText or setCurrentIndex instead.
    void typeWidth(const QString& text) {
        auto* box = w<QComboBox>("widthBox");
        box->setFocus();
        // Delete removes the whole old width only because all of it is selected; otherwise the new
        // digits would mix with the old ones.
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(box->lineEdit(), text);
    }
    QString out() { return w<QLineEdit>("fontStringEdit")->text(); }
    std::vector<PreviewRun> runs() { return previewRuns(preview()->document()); }
    // Builds an expected font string from character codes, one QChar for each number, so that
    // codes above 127 such as 206 or 228 do not depend on the encoding of the source. For example,
    // {124, 66} gives "|B".
    static QString codes(const std::vector<int>& c) {
        QString s;
        for (int code : c)
            s += QChar(code);
        return s;
    }
    // Expected run for text sized in points, with -1 in the last member. The qreal conversion is
    // written out because a braced list does not accept an int variable for a floating-point
    // member.
    static PreviewRun pt(const QString& text, const QString& family, int points) {
        return {text, family, qreal(points), -1};
    }

private slots:
    void initTestCase() {
#ifdef TAVIMO_HAVE_FONTS
        // Runs once before the first test, so the faces are registered before any form is opened.
        registerBarCodeFaces();
#endif
    }

    void init() {
        // helpAndWebAddress counts the openings from zero, so entries of an earlier row must not
        // be left here.
        fake.opened.clear();
        open();
    }

    void cleanup() {
        // Destroys the window, so no check mark, text or bar code is carried into the next row.
        form.reset();
    }

    // Pins the defaults that the other tests build on: subset B, the data "Bar Code", width 22,
    // height D and human readable text. This is why many of them call make() without setting
    // anything first; a changed default would break their expected strings as well.
    void initialState() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Zidi v ivo rada 128"));
        QCOMPARE(form->size(), QSize(477, 398));
        QCOMPARE(w<QLabel>("modeInfo")->text(),
                 QStringLiteral("128 Subset B:  standard ASCII (A-Z, a-z, 0-9)"));
        QCOMPARE(w<QLabel>("textInfo")->text(), QStringLiteral("With text below the bar code"));
        QVERIFY(w("specialCharacterBox")->isVisible());
        QVERIFY(w("insertButton")->isVisible());
        QVERIFY(!w("fnc1Caption")->isVisible());
        QCOMPARE(w<QLineEdit>("dataEdit")->text(), QStringLiteral("Bar Code"));
        QCOMPARE(w<QComboBox>("widthBox")->currentText(), QStringLiteral("22"));
        QCOMPARE(w<QComboBox>("widthBox")->count(), 10);
        QCOMPARE(w<QComboBox>("specialCharacterBox")->count(), 34);
        QCOMPARE(w<QComboBox>("specialCharacterBox")->currentText(), QStringLiteral("FNC1"));
        QCOMPARE(w("makeButton")->toolTip(),
                 QStringLiteral("Create a bar code from the data you entered above"));
        QCOMPARE(w("makeButton")->geometry(), QRect(0, 190, 73, 30));
        QCOMPARE(w("preview")->geometry(), QRect(0, 290, 477, 70));
        QCOMPARE(form->BarCodeFontName(), QStringLiteral("StrivaneABhr d"));
        QVERIFY(!form->hasBarCode());
        QCOMPARE(preview()->font().pixelSize(), 10);
        // No caption is clipped at its fixed place: check marks and radio
        // buttons need their mark, its spacing and the text; the other
        // buttons their picture, the text and a margin.
        for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
            // Hidden buttons are skipped, so this checks only the layout of the startup mode.
            if (b->text().isEmpty() || !b->isVisible())
                continue;
            // The '&' only marks the shortcut letter and is not drawn, so it must not count
            // towards the width.
            const int text = b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&'));
            // A caption 40 pixels wide needs 48 pixels in a plain button and 68 with a picture.
            // For a radio button or check box the sum is replaced below by 13 + 4 + 40 = 57.
            int needed = text + (b->icon().isNull() ? 0 : 16 + 4) + 8;
            if (qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b))
                needed = 13 + 4 + text;
            QVERIFY2(needed <= b->width(),
                     qPrintable(b->objectName() + QLatin1Char(' ') + QString::number(needed)));
            // The mode buttons stand clear of their group's frame line.
            if (b->parentWidget()->objectName() == QLatin1String("modeGroup"))
                QVERIFY2(b->geometry().right() < b->parentWidget()->width() - 3,
                         qPrintable(b->objectName()));
            // right() is the last pixel column inside the button, so being less than the parent's
            // width means the button lies wholly within it.
            QVERIFY2(b->geometry().right() < b->parentWidget()->width(),
                     qPrintable(b->objectName()));
        }
    }

    void infoPanel_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("ucc");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("visible"); // uccEanBox humanReadableBox insertButton specialCharacterBox fnc1Caption
        QTest::newRow("A") << "SubsetA" << false << "128 Subset A:  A-Z, 0-9, + control characters"
                           << "11110";
        QTest::newRow("A ucc") << "SubsetA" << true
                               << "EAN 128 Subset A:  A-Z, 0-9, + control characters"
                               << "11110";
        QTest::newRow("B ucc") << "SubsetB" << true
                               << "EAN 128 Subset B:  standard ASCII (A-Z, a-z, 0-9)"
                               << "11110";
        QTest::newRow("C") << "SubsetC" << false << "128 Subset C:  high density numeric (00-99)"
                           << "11110";
        QTest::newRow("C ucc") << "SubsetC" << true
                               << "EAN 128 Subset C:  high density numeric (00-99)"
                               << "11110";
        // The EAN check mark is set in this row, yet the caption has no "EAN" prefix: the shipping
        // modes ignore it and hide its box.
        QTest::newRow("SCC14") << "SCC14" << true << "Shipping Code Container 14 digit bar code"
                               << "01000";
        QTest::newRow("SSCC18") << "SSCC18" << false
                                << "Serial Shipping Code Container 18 digit bar code"
                                << "01000";
        // The hidden list and the visible FNC1 caption go together: in this mode the insert button
        // stays, but there is no choice of character.
        QTest::newRow("Auto") << "AutoSense" << true
                              << "Automatically switch between subsets based on data"
                              << "10101";
    }

    // Makes a bar code in subset B first, so that the change of mode has something to discard.
    void infoPanel() {
        QFETCH(QString, mode);
        QFETCH(bool, ucc);
        QFETCH(QString, line1);
        QFETCH(QString, visible);
        // Set before make(), because toggling this box discards a bar code by itself and would
        // hide the effect of the mode change.
        check("uccEanBox", ucc);
        make();
        QVERIFY(form->hasBarCode());
        choose(mode.toLatin1());
        QCOMPARE(w<QLabel>("modeInfo")->text(), line1);
        // The order must match the digits of the "visible" column: "01000" means that only
        // names[1], humanReadableBox, is shown.
        const char* names[] = {"uccEanBox", "humanReadableBox", "insertButton", "specialCharacterBox", "fnc1Caption"};
        for (int i = 0; i < 5; ++i)
            QVERIFY2(w(names[i])->isVisible() == (visible[i] == QLatin1Char('1')), names[i]);
        // The form starts in subset B, so choosing it again changes nothing; the row for B
        // therefore makes no claim about a discard.
        if (mode != QLatin1String("SubsetB")) { // a change of mode discards the bar code
            QVERIFY(!form->hasBarCode());
            QVERIFY(out().isEmpty());
            QVERIFY(preview()->toPlainText().isEmpty());
        }
        QVERIFY(w("dataEdit")->hasFocus());
    }

    // The check mark outlives a mode that hides its box: it is set in subset C, hidden in SSCC18
    // and still on in subset A, where the caption takes the EAN prefix again. humanReadableBox
    // behaves differently, see autoSenseClearsHumanReadable.
    void uccEanDiscardsAndStaysCheckedWhenHidden() {
        choose("SubsetC");
        setData("1234");
        make();
        QVERIFY(form->hasBarCode());
        check("uccEanBox", true);
        QVERIFY(!form->hasBarCode());
        QCOMPARE(w<QLabel>("modeInfo")->text(),
                 QStringLiteral("EAN 128 Subset C:  high density numeric (00-99)"));
        choose("SSCC18");
        QVERIFY(!w("uccEanBox")->isVisible());
        choose("SubsetA");
        QVERIFY(w("uccEanBox")->isVisible());
        QVERIFY(w<QCheckBox>("uccEanBox")->isChecked());
        QVERIFY(w<QLabel>("modeInfo")->text().startsWith(QStringLiteral("EAN 128 Subset ")));
    }

    // AutoSense does not just hide the box, it also unchecks it. Going back to subset B shows the
    // box again but does not restore the mark; the user has to set it anew.
    void autoSenseClearsHumanReadable() {
        choose("AutoSense");
        QVERIFY(!w<QCheckBox>("humanReadableBox")->isChecked());
        QVERIFY(!w("humanReadableBox")->isVisible());
        QCOMPARE(w<QLabel>("textInfo")->text(), QStringLiteral("Bar code only"));
        QVERIFY(w("fnc1Caption")->isVisible());
        QCOMPARE(w<QLabel>("fnc1Caption")->text(), QStringLiteral("FNC1"));
        choose("SubsetB");
        QVERIFY(w("humanReadableBox")->isVisible());
        QVERIFY(!w<QCheckBox>("humanReadableBox")->isChecked());
        QCOMPARE(w<QLabel>("textInfo")->text(), QStringLiteral("Bar code only"));
        check("humanReadableBox", true);
        QCOMPARE(w<QLabel>("textInfo")->text(), QStringLiteral("With text below the bar code"));
    }

    // In SCC14 the bar code is discarded when the readable text is turned off, whereas
    // restyleHumanReadable shows that subset C keeps its bar code and only changes the face.
    void shippingHumanReadableDiscards() {
        choose("SCC14");
        setData("1234567890123");
        make();
        QVERIFY(form->hasBarCode());
        check("humanReadableBox", false);
        QVERIFY(!form->hasBarCode());
        QCOMPARE(w<QLabel>("textInfo")->text(), QStringLiteral("Bar code only"));
    }

    void heightKeepsOrDiscards_data() {
        QTest::addColumn<bool>("sums");
        QTest::newRow("plain") << false;
        QTest::newRow("show checksum") << true;
    }

    // A new height keeps a plain bar code and redraws it in the new face, but discards one made
    // with the checksum report.
    void heightKeepsOrDiscards() {
        QFETCH(bool, sums);
        check("showChecksumBox", sums);
        make();
        QVERIFY(form->hasBarCode());
        const QString made = out();
        choose("heightF");
        QCOMPARE(form->hasBarCode(), !sums);
        if (!sums) {
            // make() leaves two blanks after the font string in the preview and a redraw leaves
            // them out, so the run equals the text of the box exactly.
            QCOMPARE(runs(), (std::vector<PreviewRun>{pt(made, "StrivaneABhr f", 22)}));
            QCOMPARE(out(), made);
        } else {
            QVERIFY(out().isEmpty());
        }
    }

    void uncheckingShowChecksumDiscards() {
        check("showChecksumBox", true);
        make();
        // Code 128 adds the start value to each character value times its position. For "Bar Code"
        // in subset B that is 104 + 34*1 + 65*2 + 82*3 + 0*4 + 35*5 + 79*6 + 68*7 + 69*8 = 2191.
        QVERIFY(out().contains(QStringLiteral("Sum: 2191")));
        check("showChecksumBox", false);
        QVERIFY(!form->hasBarCode());
        QVERIFY(preview()->toPlainText().isEmpty());
    }

    void widths_data() {
        QTest::addColumn<QString>("width");
        QTest::addColumn<int>("applied"); // 0: nothing happens
        QTest::newRow("1") << "1" << 0;
        QTest::newRow("17") << "17" << 0;
        QTest::newRow("30") << "30" << 30;
        QTest::newRow("36") << "36" << 36;
        QTest::newRow("200") << "200" << 200;
        // The largest Width neither crashes nor stalls the preview; a larger
        // one is refused (badWidths).
        QTest::newRow("9999") << "9999" << 9999;
    }

    // An applied width redraws the preview and sends the focus to the data. One that is too small,
    // such as 17, changes nothing and leaves the focus in the width box, so that the user can go
    // on typing.
    void widths() {
        QFETCH(QString, width);
        QFETCH(int, applied);
        make();
        const QString made = out();
        typeWidth(width);
        if (applied == 0) {
            QVERIFY(w("widthBox")->hasFocus());
            // The two blanks show that this is still the preview written by make(); a redraw would
            // have dropped them.
            QCOMPARE(runs(), (std::vector<PreviewRun>{pt(made + "  ", "StrivaneABhr d", 22)}));
        } else {
            QVERIFY(w("dataEdit")->hasFocus());
            QCOMPARE(runs(), (std::vector<PreviewRun>{pt(made, "StrivaneABhr d", applied)}));
        }
        QVERIFY(form->hasBarCode());
    }

    void badWidths_data() {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("error");
        QTest::newRow("letters") << "ab"
                                 << "'ab' is not a valid whole number";
        QTest::newRow("too long") << "99999999999"
                                  << "'99999999999' is not a valid whole number";
        QTest::newRow("too large") << "10000"
                                   << "The Width 10000 is more than the 9999 points a bar code "
                                      "can have. Choose a smaller Width.";
    }

    // The width is typed key by key, so "10000" passes through widths that can be applied, and
    // "ab" passes through "a". That is why the error is looked for among all errors, and why only
    // the start of the preview is compared.
    void badWidths() {
        QFETCH(QString, width);
        QFETCH(QString, error);
        make();
        const QString made = out();
        typeWidth(width);
        QVERIFY(fake.errors.contains(error));
        // The bar code stays as it was made, preview included; the program
        // goes on.
        QCOMPARE(out(), made);
        QVERIFY(preview()->toPlainText().startsWith(made));
        QVERIFY(form->hasBarCode());
        // Emptied so that the next check proves that make() reports the bad width itself, rather
        // than finding the message left by the typing.
        fake.errors.clear();
        make();
        QVERIFY(fake.errors.contains(error));
        QCOMPARE(out(), made);
    }

    // Typed texts and Enter add nothing to the two lists.
    void listsKeepTheirItems_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("items");
        QTest::newRow("special characters") << "specialCharacterBox"
                                            << "hello" << 34;
        QTest::newRow("width") << "widthBox"
                               << "5" << 10;
        QTest::newRow("width in range") << "widthBox"
                                        << "50" << 10;
    }

    // By default an editable QComboBox appends the typed text to its list on Enter. The unchanged
    // count and the failed search together show that nothing was added or exchanged.
    void listsKeepTheirItems() {
        QFETCH(QString, list);
        QFETCH(QString, typed);
        QFETCH(int, items);
        auto* box = w<QComboBox>(list.toLatin1().constData());
        QCOMPARE(box->count(), items);
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(box->count(), items);
        QCOMPARE(box->findText(typed), -1);
    }

    // An invisible character in a message is named, as tavimo-encode names it.
    void invisibleCharacterShownVisibly_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Tab") << QStringLiteral("A\tB") << QStringLiteral("U+0009");
        QTest::newRow("Escape") << QStringLiteral("\x1b") << QStringLiteral("U+001B");
        // C1 controls lie above ASCII, so this row fails if only codes below 32 are treated as
        // invisible.
        QTest::newRow("C1") << QString(QChar(0x85)) << QStringLiteral("U+0085");
    }
    void invisibleCharacterShownVisibly() {
        QFETCH(QString, data);
        QFETCH(QString, shown);
        choose("SubsetB");
        setData(data);
        make();
        QVERIFY(!form->hasBarCode());
        QCOMPARE(preview()->toPlainText(),
                 QStringLiteral("Error: input character \"%1\" not legal in bar code 128 subset B")
                     .arg(shown));
    }

    void failedMakeMessageStays() {
        setData("caf\u00e9");
        make();
        QVERIFY(!form->hasBarCode());
        QCOMPARE(fake.beeps, 1);
        QCOMPARE(preview()->toPlainText(),
                 QString::fromUtf8("Error: input character \"\u00e9\" not legal in bar code 128 "
                                   "subset B"));
        QCOMPARE(runs().front().family, QStringLiteral("Arial"));
        QCOMPARE(runs().front().pointSize, 12.0);
        choose("heightA");
        check("noQuotesBox", true);
        typeWidth("30");
        QVERIFY(preview()->toPlainText().startsWith(QStringLiteral("Error: input character")));
        QCOMPARE(runs().front().family, QStringLiteral("Arial"));
    }

    // A face name is "Strivane", then "AB" for subsets A and B or "C" for the other modes, then
    // "hr" for readable text, a blank and the height letter. Subset C with text at height A gives
    // "StrivaneChr a". The two shipping modes get no "hr" even when the box is checked, because
    // their text stands on a line of its own.
    void faceNames_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("hr");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("face");
        QTest::newRow("B hr D") << "SubsetB" << true << "heightD"
                                << "StrivaneABhr d";
        QTest::newRow("A bars B") << "SubsetA" << false << "heightB"
                                  << "StrivaneAB b";
        QTest::newRow("C hr A") << "SubsetC" << true << "heightA"
                                << "StrivaneChr a";
        QTest::newRow("SCC hr F") << "SCC14" << true << "heightF"
                                  << "StrivaneC f";
        QTest::newRow("SSCC hr C") << "SSCC18" << true << "heightC"
                                   << "StrivaneC c";
        QTest::newRow("Auto E") << "AutoSense" << false << "heightE"
                                << "StrivaneC e";
    }

    void faceNames() {
        QFETCH(QString, mode);
        QFETCH(bool, hr);
        QFETCH(QString, height);
        QFETCH(QString, face);
        choose(mode.toLatin1());
        // AutoSense hides this box, so a user could not set it there; the mode must be chosen
        // before this is asked.
        if (w("humanReadableBox")->isVisible())
            check("humanReadableBox", hr);
        choose(height.toLatin1());
        QCOMPARE(form->BarCodeFontName(), face);
    }

    // Each code string is a start character, the data, a check character and the stop character
    // 126. Start is 124 for B, 123 for A and 125 for C. The blank in "Bar Code" comes out as 228.
    void makeEveryMode_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("sums");
        QTest::addColumn<QString>("barTextOut");
        QTest::addColumn<QString>("face");
        QTest::newRow("B") << "SubsetB"
                           << "Bar Code" << false
                           << codes({124, 66, 97, 114, 228, 67, 111, 100, 101, 60, 126})
                           << "StrivaneABhr d";
        // The report follows from the sum: 2191 mod 103 = 28, and value 28 is drawn by the
        // character 28 + 32 = 60, '<'.
        QTest::newRow("B sums") << "SubsetB"
                                << "Bar Code" << true
                                << codes({124, 66, 97, 114, 228, 67, 111, 100, 101, 60, 126}) +
                                       "   Sum: 2191  Checksum: 28  ASCII: 60 <"
                                << "StrivaneABhr d";
        // Same data as in subset B, but the start value is one lower: the sum is 2190, 2190 mod
        // 103 = 27, and the check character is 27 + 32 = 59.
        QTest::newRow("A") << "SubsetA"
                           << "Bar Code" << false
                           << codes({123, 66, 97, 114, 228, 67, 111, 100, 101, 59, 126})
                           << "StrivaneABhr d";
        // Digits go in pairs, drawn as the pair's value plus 33: 12, 34, 56 become 45, 67, 89. The
        // sum 105 + 12*1 + 34*2 + 56*3 = 353 leaves 44, which is drawn as 77.
        QTest::newRow("C") << "SubsetC"
                           << "123456" << false << codes({125, 45, 67, 89, 77, 126})
                           << "StrivaneChr d";
        QTest::newRow("Auto") << "AutoSense"
                              << "12345678" << false << codes({125, 45, 67, 89, 111, 80, 126})
                              << "StrivaneC d";
        // 206 is FNC1, and 33 is the pair 00 that the mode puts in front. The 17 digits get a mod
        // 10 digit: 3 * 32 + 34 = 130 gives 0, so the last pair is 60, drawn as 93. The weighted
        // sum 2877 leaves 96, drawn as 200.
        QTest::newRow("SSCC18") << "SSCC18"
                                << "01234567890123456" << false
                                << codes({125, 206, 33, 34, 56, 78, 100, 122, 34, 56, 78, 93, 200,
                                          126})
                                << "StrivaneC d";
    }

    void makeEveryMode() {
        QFETCH(QString, mode);
        QFETCH(QString, data);
        QFETCH(bool, sums);
        QFETCH(QString, barTextOut);
        QFETCH(QString, face);
        choose(mode.toLatin1());
        check("showChecksumBox", sums);
        setData(data);
        make();
        QVERIFY(form->hasBarCode());
        QCOMPARE(out(), barTextOut);
        // Cuts after the stop character, because the checksum report goes into the font string box
        // but not into the preview.
        const QString fontString = barTextOut.left(barTextOut.indexOf(QChar(126)) + 1);
        if (mode == QLatin1String("SSCC18")) {
            QCOMPARE(runs(),
                     (std::vector<PreviewRun>{pt(fontString + "  ", face, 22),
                                              {"\n", {}, -1, -1},
                                              pt(" (00) 01234567890123456 0", "Arial", 6)}));
        } else {
            QCOMPARE(runs(), (std::vector<PreviewRun>{pt(fontString + "  ", face, 22)}));
        }
        QVERIFY(w("dataEdit")->hasFocus());
    }

    // The readable line grows with the Width: it has 14 points here and 6 at width 22 in
    // makeEveryMode. The three runs are the bars, the line break and this line.
    void shippingLineAtWidth48() {
        choose("SCC14");
        setData("1234567890123");
        typeWidth("48");
        make();
        const auto r = runs();
        QCOMPARE(r.size(), size_t(3));
        QCOMPARE(r[2], pt(" (01) 1 23 45678 90123 1", "Arial", 14));
        QCOMPARE(form->madeBarCode()->humanReadableText,
                 std::u32string(U" (01) 1 23 45678 90123 1"));
        // The digits of 1234567890123 in odd places add up to 29, the others to 22; 3 * 29 + 22 =
        // 109, and 1 is missing to the next ten.
        QCOMPARE(form->madeBarCode()->mod10Digit, U'1');
        // Without "Human readable" the preview holds the font string alone.
        check("humanReadableBox", false);
        // Needed again, because unchecking the box in SCC14 has just discarded the bar code.
        make();
        QCOMPARE(runs().size(), size_t(1));
    }

    // After every Make and re-style the preview is at its top-left corner:
    // the bars' tops are the first dark row of the box, under its margin.
    void previewShowsBarTops_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("data");
        QTest::newRow("subset B") << "SubsetB"
                                  << "Bar Code";
        QTest::newRow("SSCC-18 human readable") << "SSCC18"
                                                << "01234567890123456";
    }
    void previewShowsBarTops() {
        QFETCH(QString, mode);
        QFETCH(QString, data);
        auto* box = w<QComboBox>("widthBox");
        QTextEdit* view = preview();
        // Looks at the pixels really drawn, row by row from the top, and gives the first row with
        // a dark one. A blank preview gives -1, which atTop refuses because it lies above the
        // margin.
        const auto firstDarkRow = [&] {
            const QImage image = view->viewport()->grab().toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 100)
                        return y;
            return -1;
        };
        // Zero scroll bars alone would not show that bars are drawn there, so the pixels are
        // checked too. With a margin of 4, the first dark row may be 3 to 6; the slack allows for
        // rounding and for the face's own space above the bars.
        const auto atTop = [&](const QString& what) {
            QVERIFY2(view->verticalScrollBar()->value() == 0, qPrintable(what));
            QVERIFY2(view->horizontalScrollBar()->value() == 0, qPrintable(what));
            const int row = firstDarkRow();
            const int margin = int(view->document()->documentMargin());
            QVERIFY2(row >= margin - 1 && row <= margin + 2,
                     qPrintable(QStringLiteral("%1: first dark row %2").arg(what).arg(row)));
        };
        choose(qPrintable(mode));
        setData(data);
        const char* heights[] = {"heightA", "heightB", "heightC", "heightD", "heightE", "heightF"};
        // Goes through every listed width with all six heights, 60 bar codes for each data row,
        // because the position of the bars depends on both.
        for (int i = 0; i < box->count(); ++i) {
            box->setCurrentIndex(i);
            for (const char* height : heights) {
                choose(height);
                make();
                QVERIFY(form->hasBarCode());
                atTop(QStringLiteral("Make at %1, %2").arg(box->itemText(i), height));
            }
        }
        // Re-styles: a new height, width or "Human readable", scrolled away before.
        if (mode == QLatin1String("SubsetB")) {
            box->setCurrentIndex(box->findText(QStringLiteral("48")));
            choose("heightF");
            make();
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            // Makes sure that the view really was scrolled away; if everything fitted into the
            // box, the check after the restyle would pass without proving anything.
            QVERIFY(view->verticalScrollBar()->value() > 0);
            choose("heightE");
            QVERIFY(form->hasBarCode());
            atTop(QStringLiteral("height E"));
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            box->setCurrentIndex(box->findText(QStringLiteral("36")));
            atTop(QStringLiteral("width 36"));
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            check("humanReadableBox", false);
            QVERIFY(form->hasBarCode());
            atTop(QStringLiteral("bars only"));
        }
    }

    // A bar code never wraps: one line of bars, however long the data and
    // large the Width; the box scrolls both ways, and the shipping codes'
    // line can be scrolled into view.
    void barCodeNeverWraps_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        const QString long40 = QStringLiteral("ABCDEFGHIJ abcdefghij 0123456789 KLMNOPQ");
        QTest::newRow("B, 40 characters, 22") << "SubsetB" << long40 << "22"
                                              << "heightD";
        QTest::newRow("B, Bar Code, 48") << "SubsetB"
                                         << "Bar Code"
                                         << "48"
                                         << "heightD";
        QTest::newRow("B, Bar Code, 72, F") << "SubsetB"
                                            << "Bar Code"
                                            << "72"
                                            << "heightF";
        // 60 digits make 30 pairs, so even the compact subset gives a line far longer than the
        // short samples.
        QTest::newRow("C, 60 digits, 48") << "SubsetC" << QString("0123456789").repeated(6) << "48"
                                          << "heightA";
        // addRow builds the row name from a format, so the six rows made here can be told apart by
        // height.
        for (const char* height : {"heightD", "heightE", "heightF"}) {
            QTest::addRow("SCC-14, 48, %s", height) << "SCC14"
                                                    << "1234567890123"
                                                    << "48" << height;
            QTest::addRow("SSCC-18, 48, %s", height) << "SSCC18"
                                                     << "01234567890123456"
                                                     << "48" << height;
        }
        QTest::newRow("SSCC-18, 72, F") << "SSCC18"
                                        << "01234567890123456"
                                        << "72"
                                        << "heightF";
    }
    void barCodeNeverWraps() {
        QFETCH(QString, mode);
        QFETCH(QString, data);
        QFETCH(QString, width);
        QFETCH(QString, height);
        choose(qPrintable(mode));
        choose(qPrintable(height));
        // Sets the whole width in one change, so no partial number is applied on the way as it
        // would be with typeWidth.
        w<QComboBox>("widthBox")->setEditText(width);
        setData(data);
        make();
        QVERIFY(form->hasBarCode());
        QTextEdit* view = preview();
        QTextDocument* doc = view->document();
        // QTextDocument lays itself out lazily; asking for the size forces it, and only then do
        // the line counts below mean anything.
        doc->documentLayout()->documentSize(); // laid out now
        const bool shipping = mode == QLatin1String("SCC14") || mode == QLatin1String("SSCC18");
        // The shipping modes put their readable text in a second block; the other modes have the
        // bars alone.
        QCOMPARE(doc->blockCount(), shipping ? 2 : 1);
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            QVERIFY2(b.layout()->lineCount() == 1, qPrintable(b.text()));
        // Wider than the box: it scrolls sideways instead.
        const QSizeF size = doc->size();
        if (size.width() > view->viewport()->width())
            QVERIFY(view->horizontalScrollBar()->maximum() > 0);
        // Every line can be scrolled into view, the last one included.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        // The block's rectangle and the scroll position use the same document coordinates.
        // Scrolled to 40 with a viewport 60 high, the view ends at 100, and a last line ending at
        // up to 101 passes, which allows for fractional heights.
        const QRectF last = doc->documentLayout()->blockBoundingRect(doc->lastBlock());
        const int visibleBottom = view->verticalScrollBar()->value() + view->viewport()->height();
        QVERIFY2(last.bottom() <= visibleBottom + 1,
                 qPrintable(QStringLiteral("last line ends at %1, the view at %2")
                                .arg(last.bottom())
                                .arg(visibleBottom)));
        if (shipping) {
            QCOMPARE(doc->lastBlock().text(),
                     QString::fromStdU32String(form->madeBarCode()->humanReadableText));
        }
    }

    // Only the font string changes to the face without text. The two blanks after it keep the old
    // "hr" face, so the single run of makeEveryMode becomes two.
    void restyleHumanReadable() {
        choose("SubsetC");
        setData("123456");
        make();
        check("humanReadableBox", false);
        QVERIFY(form->hasBarCode());
        const QString fs = codes({125, 45, 67, 89, 77, 126});
        QCOMPARE(runs(), (std::vector<PreviewRun>{pt(fs, "StrivaneC d", 22),
                                                  pt("  ", "StrivaneChr d", 22)}));
    }

    // With the checksum report on, the blanks change their face too, so one run remains instead of
    // the two in restyleHumanReadable.
    void restyleWithReportRefontsAll() {
        check("showChecksumBox", true);
        make();
        check("humanReadableBox", false);
        const auto r = runs();
        QCOMPARE(r.size(), size_t(1));
        QCOMPARE(r[0].family, QStringLiteral("StrivaneAB d"));
    }

    // Picking from the list is a single change, unlike typing, so exactly one redraw is checked.
    void widthThenPreviewHasNoTrailingBlanks() {
        make();
        const QString made = out();
        w<QComboBox>("widthBox")->setCurrentIndex(7); // "36"
        QCOMPARE(runs(), (std::vector<PreviewRun>{pt(made, "StrivaneABhr d", 36)}));
    }

    // The preview shows the made bar code: text typed over the font string
    // box is not drawn when a new Width redraws the preview.
    void typedBoxIsNotDrawn() {
        make();
        const QString made = out();
        w<QLineEdit>("fontStringEdit")->setText(QStringLiteral("typed over"));
        w<QComboBox>("widthBox")->setCurrentIndex(7); // "36"
        QCOMPARE(runs(), (std::vector<PreviewRun>{pt(made, "StrivaneABhr d", 36)}));
        // The made bar code keeps its own text, so the redraw does not have to read it back from a
        // box that the user can edit.
        QCOMPARE(QString::fromStdU32String(form->madeBarCode()->boxText()), made);
    }

    // The last column holds either the data expected after the insert or, when it starts with
    // "Error", the message expected in the preview with the data unchanged.
    void insert_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("result"); // the data after, or the message
        // 206 is the same FNC1 character that stands after the start in the SSCC18 string of
        // makeEveryMode.
        QTest::newRow("C FNC1") << "SubsetC"
                                << "12"
                                << "FNC1" << QString("12") + QChar(206);
        QTest::newRow("B CodeB") << "SubsetB"
                                 << "ab"
                                 << "CodeB"
                                 << "Error, not a legal character in subset B";
        // In subset A a control character is entered as a lower-case letter: Carriage Return is
        // code 13, and 13 + 96 = 109 is 'm'.
        QTest::newRow("A CR") << "SubsetA"
                              << "AB"
                              << "Carriage Return"
                              << "ABm";
        // Accepted without a message, yet the data stays as it is; this row is the reason for the
        // test on result != data below.
        QTest::newRow("A Ctrl-M") << "SubsetA"
                                  << "AB"
                                  << "Ctrl-M"
                                  << "AB";
        QTest::newRow("A Cx") << "SubsetA"
                              << "AB"
                              << "Cx"
                              << "Error, not a legal character in subset A";
        QTest::newRow("A empty") << "SubsetA"
                                 << "AB"
                                 << ""
                                 << "Error, not a legal character in subset A";
        // AutoSense inserts FNC1 whatever the hidden list holds, so "CodeB", an error in subset B,
        // is no error here.
        QTest::newRow("Auto CodeB") << "AutoSense"
                                    << "ab"
                                    << "CodeB" << QString("ab") + QChar(206);
        // The items are matched with their case: "FNC1" is accepted in the first row, "fnc1" is
        // not.
        QTest::newRow("C fnc1") << "SubsetC"
                                << "12"
                                << "fnc1"
                                << "Error, not a legal character in subset C";
    }

    // Every press of the insert button discards the bar code and turns the preview back to Arial
    // 12, whether the item is legal or not. make() comes first so that there is something to
    // discard.
    void insert() {
        QFETCH(QString, mode);
        QFETCH(QString, data);
        QFETCH(QString, item);
        QFETCH(QString, result);
        choose(mode.toLatin1());
        setData(data);
        make();
        w<QComboBox>("specialCharacterBox")->setEditText(item);
        auto* input = w<QLineEdit>("dataEdit");
        // Shows that the character goes to the end and not to the caret: "12" with the caret after
        // the 1 still gives "12" followed by FNC1, and the caret ends up at 3.
        input->setCursorPosition(1); // the caret in the middle
        click("insertButton");
        QVERIFY(!form->hasBarCode());
        QVERIFY(out().isEmpty());
        // An empty preview has no runs to ask, so the font of the widget itself is checked as
        // well.
        QCOMPARE(runs().empty() ? QStringLiteral("Arial") : runs().front().family,
                 QStringLiteral("Arial"));
        QCOMPARE(preview()->font().family(), QStringLiteral("Arial"));
        QCOMPARE(preview()->font().pointSize(), 12);
        if (result.startsWith(QStringLiteral("Error"))) {
            QCOMPARE(preview()->toPlainText(), result);
            QCOMPARE(input->text(), data);
            QCOMPARE(fake.beeps, 1);
        } else {
            QVERIFY(preview()->toPlainText().isEmpty());
            QCOMPARE(input->text(), result);
            if (result != data) {
                QCOMPARE(input->cursorPosition(), int(result.size()));
                QVERIFY(!input->hasSelectedText());
            }
        }
        QVERIFY(input->hasFocus());
    }

    // Three key presses but two openings: F1 works from the data and from the width box, while
    // Shift+F1 is not taken for help.
    void helpAndWebAddress() {
        QTest::keyClick(w("dataEdit"), Qt::Key_F1, Qt::ShiftModifier);
        QTest::keyClick(w("dataEdit"), Qt::Key_F1);
        QTest::keyClick(w("widthBox"), Qt::Key_F1);
        QCOMPARE(fake.opened.size(), size_t(2));
        QVERIFY(fake.opened[0].target.endsWith(QStringLiteral("help/tavimo.htm")));
        QCOMPARE(fake.opened[0].verb, QStringLiteral("open"));
        // Only a left click opens the web address.
        QTest::mouseClick(w("webAddress"), Qt::RightButton);
        QTest::mouseClick(w("webAddress"), Qt::MiddleButton);
        QCOMPARE(fake.opened.size(), size_t(2));
        QTest::mouseClick(w("webAddress"), Qt::LeftButton);
        QCOMPARE(fake.opened.size(), size_t(3));
        QCOMPARE(fake.opened.back().target, MainWindow::kProductPage);
        QVERIFY(MainWindow::kProductPage.startsWith(QStringLiteral("https://")));
        click("controlsButton");
        // This ending differs from that of the F1 page, so one page cannot pass for the other.
        QVERIFY(fake.opened.back().target.endsWith(QStringLiteral("help/tavimohlp/tavimo.htm")));
    }
};

// The application object must exist before any widget is created. qExec returns the number of
// failed tests, so the exit code is zero only when all have passed.
int main(int argc, char** argv) {
    TavimoApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "mainwindow_test.moc"
