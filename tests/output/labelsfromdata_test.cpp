// The "Labels from Data" dialog driven through its controls, with the desktop
// replaced by a FakePlatform: the preview against the PDF of tavimo-labels,
// the saved PDF byte for byte, a print through the print dialog to a PDF
// file, every label read back with zbarimg, and the records that fail.
#include "application.h"
#include "fakeplatform.h"
#include "labelrun.h"
#include "labelsfromdatadialog.h"
#include "mainwindow.h"
#include "placement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>

#ifdef TAVIMO_HAVE_FONTS
#include "barcodefaces.h"
#endif

using namespace tavimo;

namespace {

// A CSV of 36 records: numbers for subset C, and one (line 34) that subset C
// refuses. On a sheet of 30 labels that is two pages, the bad record's place
// on the second.
constexpr int kRecords = 36;
constexpr int kBadLine = 34; // the record's line in the file, the header being line 1

QString codeOf(int record) {
    return QStringLiteral("%1").arg(100000 + record * 37, 6, 10, QLatin1Char('0'));
}

QByteArray ordersCsv() {
    QByteArray csv = "sku,lot,name\n";
    for (int r = 1; r <= kRecords; ++r) {
        const QString sku = r + 1 == kBadLine ? QStringLiteral("12A4") : codeOf(r);
        csv += QStringLiteral("%1,L%2,Item %2\n").arg(sku).arg(r).toUtf8();
    }
    return csv;
}

// The data every good label holds.
QStringList goodCodes() {
    QStringList codes;
    for (int r = 1; r <= kRecords; ++r)
        if (r + 1 != kBadLine)
            codes << codeOf(r);
    codes.sort();
    return codes;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a program; its standard output, and its exit code in code.
QByteArray run(const QString& program, const QStringList& args, int* code = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        qFatal("%s did not finish", qPrintable(program));
    if (code)
        *code = p.exitCode();
    return p.readAllStandardOutput();
}

// Every bar code on every page of a PDF, read by zbarimg from pdftoppm's
// pictures at dpi, sorted.
QStringList decodePdf(const QString& pdf, int dpi) {
    QTemporaryDir pages;
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
         QStringLiteral("-png"), pdf, pages.path() + QStringLiteral("/page")});
    QStringList files;
    for (const QString& f :
         QDir(pages.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        files << pages.path() + QLatin1Char('/') + f;
    if (files.isEmpty())
        return {};
    QStringList codes =
        QString::fromUtf8(run(QStringLiteral("zbarimg"),
                              QStringList{QStringLiteral("-q"), QStringLiteral("--raw")} + files))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

// One page of a PDF as pdftoppm draws it at dpi.
QImage pdfPage(const QString& pdf, int page, double dpi) {
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/p");
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
         QString::number(page + 1), QStringLiteral("-l"), QString::number(page + 1),
         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, base});
    return QImage(base + QStringLiteral(".png"));
}

// The bounding box of the dark pixels inside each rect.
std::vector<QRect> darkBoxes(const QImage& image, const std::vector<QRect>& rects) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    std::vector<QRect> boxes;
    for (const QRect& r : rects) {
        QRect box;
        const QRect area = r & gray.rect();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const uchar* line = gray.constScanLine(y);
            for (int x = area.left(); x <= area.right(); ++x)
                if (line[x] < 128)
                    box |= QRect(x, y, 1, 1);
        }
        boxes.push_back(box);
    }
    return boxes;
}

// A sheet's labels as rects at dpi: columns x rows labels of width x height
// inches, the first at (x0, y0), dx and dy apart (inches).
std::vector<QRect> labelRects(double dpi, int columns, int rows, double x0, double y0, double dx,
                              double dy, double width, double height) {
    std::vector<QRect> rects;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col)
            rects.emplace_back(int((x0 + col * dx) * dpi), int((y0 + row * dy) * dpi),
                               int(width * dpi), int(height * dpi));
    return rects;
}

// How many labels hold ink on the preview, where every label's ink on the
// preview must stand where it stands on the printed page (within 2 pixels
// each side); the first label that does not is named in fault.
int labelsInkedAlike(const QImage& preview, const QImage& printed, const std::vector<QRect>& rects,
                     QString& fault) {
    const std::vector<QRect> a = darkBoxes(preview, rects);
    const std::vector<QRect> b = darkBoxes(printed, rects);
    int labels = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (a[i].isNull() != b[i].isNull()) {
            fault = QStringLiteral("label %1 inked on one picture only").arg(i);
            return labels;
        }
        if (a[i].isNull())
            continue;
        ++labels;
        if (std::abs(a[i].left() - b[i].left()) > 2 || std::abs(a[i].top() - b[i].top()) > 2 ||
            std::abs(a[i].right() - b[i].right()) > 2 ||
            std::abs(a[i].bottom() - b[i].bottom()) > 2) {
            fault = QStringLiteral("label %1 moved").arg(i);
            return labels;
        }
    }
    return labels;
}

// The bar codes of one page of a PDF (from 0), sorted.
QStringList decodePage(const QString& pdf, int page) {
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/p");
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"), QStringLiteral("-f"),
         QString::number(page + 1), QStringLiteral("-l"), QString::number(page + 1),
         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, base});
    QStringList codes = QString::fromUtf8(run(QStringLiteral("zbarimg"),
                                              {QStringLiteral("-q"), QStringLiteral("--raw"),
                                               base + QStringLiteral(".png")}))
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

// The number of pages pdfinfo finds in a PDF.
int pdfPages(const QString& pdf) {
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages: +([0-9]+)\n")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class LabelsFromDataTest : public QObject {
    Q_OBJECT

    FakePlatform fake;
    QTemporaryDir scratch;
    std::unique_ptr<MainWindow> form;
    std::unique_ptr<LabelsFromDataDialog> dialog;
    QString csv;

    template <class T = QWidget> T* in(const char* name) {
        T* found = dialog->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    // Clicks the main window's button and runs whileOpen inside the dialog's
    // own event loop; false when the dialog did not come up modally.
    bool openModal(const std::function<void()>& whileOpen) {
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            if (QApplication::activeModalWidget() != dialog.get())
                return;
            ran = true;
            whileOpen();
            if (dialog->isVisible())
                static_cast<QDialog*>(dialog.get())->reject();
        });
        QPushButton* button = form->findChild<QPushButton*>(QStringLiteral("labelsFromDataButton"));
        if (!button)
            qFatal("no control LabelsFromData");
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        return ran;
    }

    // Waits until the count is complete and the preview shows its page.
    void settle() {
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->counting() && !dialog->drawingPage(), 30000);
    }

    // The sheet of that name, chosen as a user does: searched and clicked.
    void chooseSheet(const QString& search, const QString& name) {
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->readingSheets(), 30000);
        QTest::keyClicks(in<QLineEdit>("productSearch"), search);
        QListWidget* list = in<QListWidget>("productList");
        QListWidgetItem* found = nullptr;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == name)
                found = list->item(i);
        QVERIFY2(found, qPrintable(QStringLiteral("no sheet %1 in the list").arg(name)));
        list->scrollToItem(found);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found).center());
        QCOMPARE(dialog->choices().product, name);
        in<QLineEdit>("productSearch")->clear();
    }

    // The choices of these tests: sheet Avery 5160, the CSV through Browse,
    // bar code {sku}, a text line {name}, subset C with its line.
    void chooseOrders() {
        chooseSheet(QStringLiteral("5160"), QStringLiteral("Avery 5160"));
        if (QTest::currentTestFailed())
            return;
        dialog->chooseCsvFile = [this] { return csv; };
        QTest::mouseClick(in<QPushButton>("browseCsvButton"), Qt::LeftButton);
        QVERIFY(in<QRadioButton>("csvDataButton")->isChecked());
        auto* table = in<QTableWidget>("csvTable");
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("sku"));
        QCOMPARE(table->item(0, 0)->text(), codeOf(1));
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("Item 2"));
        auto* code = in<QComboBox>("barCodeFieldBox");
        QCOMPARE(code->currentText(), QStringLiteral("{sku}")); // the first field
        QVERIFY(code->findText(QStringLiteral("{lot}")) >= 0);
        in<QComboBox>("textLine1Box")->setCurrentText(QStringLiteral("{name}"));
        in<QCheckBox>("followWindowBox")->setChecked(false);
        QVERIFY(in<QComboBox>("modeBox")->isEnabled());
        in<QComboBox>("modeBox")->setCurrentText(QStringLiteral("Subset C"));
        in<QCheckBox>("humanReadableBox")->setChecked(true);
        dialog->refreshPreview();
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        settle();
    }

    // The gLabels project chosen as the design, as a user does: the Design
    // choice, then the project through its button; the CSV file through
    // Browse, or none for the project's own merge.
    void chooseDesign(const QString& project, const QString& data) {
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->readingSheets(), 30000);
        QTest::mouseClick(in<QRadioButton>("designLayoutButton"), Qt::LeftButton);
        QVERIFY(in<QRadioButton>("designLayoutButton")->isChecked());
        dialog->chooseDesignFile = [project] { return project; };
        QTest::mouseClick(in<QPushButton>("browseDesignButton"), Qt::LeftButton);
        QCOMPARE(in<QLineEdit>("designFileEdit")->text(), project);
        if (!data.isEmpty()) {
            dialog->chooseCsvFile = [data] { return data; };
            QTest::mouseClick(in<QPushButton>("browseCsvButton"), Qt::LeftButton);
        } else {
            in<QLineEdit>("csvFileEdit")->clear();
        }
        dialog->refreshPreview();
    }

    // Writes the same labels with tavimo-labels and returns the file.
    QString batchPdf() {
        const QString out = scratch.filePath(QStringLiteral("batch.pdf"));
        QFile::remove(out);
        int code = -1;
        run(QStringLiteral(TAVIMO_LABELS_PATH), dialog->run()->batchArguments(out), &code);
        [&] { QCOMPARE(code, 1); }(); // one record failed
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY(scratch.isValid());
        fake.documents = scratch.path();
        fake.data = QStringLiteral(TAVIMO_BUILD_DATA_DIR);
        csv = scratch.filePath(QStringLiteral("orders.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ordersCsv());
    }

    void init() {
        fake.warnings.clear();
        fake.errors.clear();
        fake.opened.clear();
        fake.printDialogs = 0;
        fake.printerChoice = {};
        form = std::make_unique<MainWindow>();
        dialog = std::make_unique<LabelsFromDataDialog>(
            form.get(),
            SnapshotSource{[this] { return form->snapshot(); }, [this] { form->focusData(); }});
        form->windows.labelsFromData = dialog.get();
        form->move(40, 50);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->updateInfoPanel();
    }

    void cleanup() {
        dialog.reset();
        form.reset();
    }

    // The dialog comes up modally from the main window, at its place from the
    // window's frame, with its controls; the main window's mode and options
    // are taken when it follows the window.
    void opensFromTheMainWindow() {
        form->findChild<QRadioButton*>(QStringLiteral("SSCC18"))->setChecked(true);
        const bool ran = openModal([this] {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Labels from Data"));
            // Resizable, and wholly on the screen.
            QVERIFY(dialog->minimumSize() != dialog->maximumSize());
            QVERIFY(dialog->isSizeGripEnabled());
            QCOMPARE(dialog->parentWidget(), form.get());
            // At its offset from the main window's frame, kept on the screen.
            const QRect placed(form->frameGeometry().topLeft() + QPoint(40, 30),
                               dialog->frameGeometry().size());
            QCOMPARE(dialog->frameGeometry().topLeft(), keptOnScreen(placed, Keep::Whole));
            for (const char* name : {"productSearch",
                                     "productList",
                                     "productInfo",
                                     "csvDataButton",
                                     "sequenceDataButton",
                                     "barCodeDataButton",
                                     "csvFileEdit",
                                     "browseCsvButton",
                                     "csvTable",
                                     "sequenceFirstEdit",
                                     "sequenceStepBox",
                                     "sequenceCountBox",
                                     "sequenceDigitsBox",
                                     "barCodeCountBox",
                                     "barCodeFieldBox",
                                     "textLine1Box",
                                     "textLine2Box",
                                     "textLine3Box",
                                     "followWindowBox",
                                     "modeBox",
                                     "humanReadableBox",
                                     "uccEanBox",
                                     "noQuotesBox",
                                     "copiesBox",
                                     "firstPositionBox",
                                     "previewArea",
                                     "previewPage",
                                     "previousPageButton",
                                     "pageNumberLabel",
                                     "nextPageButton",
                                     "zoomBox",
                                     "failureList",
                                     "progressBar",
                                     "cancelButton",
                                     "helpButton",
                                     "saveButton",
                                     "runSummary",
                                     "delimiterBox",
                                     "headerRowBox",
                                     "outlinesBox",
                                     "textSizeBox",
                                     "textLinesNote",
                                     "sheetsFileButton",
                                     "sheetsFileLabel",
                                     "recordFromBox",
                                     "recordToBox",
                                     "moduleBox",
                                     "dpiBox",
                                     "printButton",
                                     "closeButton"})
                in(name);
            // Eight sheets of the label dialog at least, each with its size.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->readingSheets(), 30000);
            QVERIFY(in<QListWidget>("productList")->count() >= 8);
            QVERIFY(in<QLabel>("productInfo")->text().contains(QStringLiteral("on a sheet")));
            QVERIFY(in<QCheckBox>("followWindowBox")->isChecked());
            QCOMPARE(in<QComboBox>("modeBox")->currentText(), QStringLiteral("SSCC-18"));
            QVERIFY(!in<QComboBox>("modeBox")->isEnabled());
            // F1 opens this dialog's help page.
            QTest::keyClick(dialog.get(), Qt::Key_F1);
            QCOMPARE(fake.opened.size(), std::size_t(1));
            QCOMPARE(fake.opened[0].target, LabelsFromDataDialog::helpPage());
            QVERIFY(QFile::exists(LabelsFromDataDialog::helpPage()));
            QTest::mouseClick(in<QPushButton>("closeButton"), Qt::LeftButton);
        });
        QVERIFY(ran);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(QApplication::focusWidget(),
                 form->findChild<QWidget*>(QStringLiteral("dataEdit")));
    }

    // The label sheets are read in a thread of their own when the dialog
    // first opens: the window answers meanwhile and says it is reading, and
    // the list fills, with the preview, when they are read.
    void sheetsAreReadOffTheWindowsThread() {
        QSemaphore held;
        std::atomic<QThread*> readIn{nullptr};
        dialog->whileReadingSheets = [&] {
            readIn = QThread::currentThread();
            held.acquire();
        };
        const auto release = qScopeGuard([&] { held.release(); });
        QElapsedTimer shown;
        shown.start();
        dialog->show();
        QVERIFY(shown.elapsed() < 5000);
        QTRY_VERIFY(readIn.load() != nullptr);
        QVERIFY(readIn.load() != QThread::currentThread());
        // The window answers while they are read: a timer of its thread fires.
        bool answered = false;
        QTimer::singleShot(10, dialog.get(), [&] { answered = true; });
        QTRY_VERIFY(answered);
        QVERIFY(dialog->readingSheets());
        QCOMPARE(in<QListWidget>("productList")->count(), 0);
        QVERIFY2(in<QLabel>("productInfo")->text().startsWith(QStringLiteral("Reading")),
                 qPrintable(in<QLabel>("productInfo")->text()));
        QVERIFY(!dialog->run());
        QVERIFY(!in<QPushButton>("saveButton")->isEnabled());
        QSignalSpy ready(dialog.get(), &LabelsFromDataDialog::sheetsReady);
        held.release();
        QVERIFY(ready.wait(30000) || ready.size() == 1);
        QVERIFY(!dialog->readingSheets());
        QVERIFY(in<QListWidget>("productList")->count() >= 8);
        QVERIFY(in<QListWidget>("productList")->currentItem());
        QVERIFY(in<QLabel>("productInfo")->text().contains(QStringLiteral("on a sheet")));
        chooseOrders();
    }

    // The preview is the PDF's page: per label, the dark pixels of the
    // preview stand where pdftoppm draws those of tavimo-labels' PDF at the
    // same resolution.
    void previewIsThePdfPage() {
        dialog->show();
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        in<QComboBox>("zoomBox")->setCurrentText(QStringLiteral("200%"));
        settle();
        QCOMPARE(dialog->runCount().pages, 2);
        QCOMPARE(in<QLabel>("pageNumberLabel")->text(), QStringLiteral("Page 1 of 2"));
        const double dpi = dialog->previewDpi();
        const QString pdf = batchPdf();
        for (int page = 0; page < 2; ++page) {
            if (page == 1) {
                QTest::mouseClick(in<QToolButton>("nextPageButton"), Qt::LeftButton);
                settle();
            }
            QCOMPARE(dialog->currentPage(), page);
            const QImage preview = in<QLabel>("previewPage")->pixmap().toImage();
            const QImage printed = pdfPage(pdf, page, dpi);
            QVERIFY(!printed.isNull());
            QVERIFY(std::abs(preview.width() - printed.width()) <= 1);
            QVERIFY(std::abs(preview.height() - printed.height()) <= 1);
            // Avery 5160: 3 across and 10 down, 2.625 x 1 in, from (0.1875, 0.5) in.
            QString fault;
            const int labels = labelsInkedAlike(
                preview, printed, labelRects(dpi, 3, 10, 0.1875, 0.5, 2.75, 1, 2.625, 1), fault);
            QVERIFY2(fault.isEmpty(), qPrintable(fault + QStringLiteral(" of page %1").arg(page)));
            QCOMPARE(labels, page == 0 ? 30 : 5); // the bad record's place stays blank
        }
    }

    // Save as PDF writes tavimo-labels' file byte for byte, and every good
    // record's bar code reads back.
    void savesTheBatchProgramsPdf() {
        dialog->show();
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        const QString saved = scratch.filePath(QStringLiteral("saved.pdf"));
        dialog->choosePdfFile = [&] { return saved; };
        QSignalSpy ended(dialog.get(), &LabelsFromDataDialog::runEnded);
        QTest::mouseClick(in<QPushButton>("saveButton"), Qt::LeftButton);
        QVERIFY(ended.wait(30000) || ended.size() == 1);
        QVERIFY(fake.warnings.isEmpty());
        const QByteArray bytes = readAll(saved);
        QVERIFY(bytes.startsWith("%PDF"));
        QCOMPARE(bytes, readAll(batchPdf()));
        QCOMPARE(decodePdf(saved, 300), goodCodes());
        QCOMPARE(in<QLabel>("runSummary")->text(),
                 QStringLiteral("35 labels saved, 1 record left blank."));
    }

    // Print goes through the platform's print dialog; printed to a PDF file
    // at 300 dpi, every good record's bar code reads back.
    void printsThroughThePrintDialog() {
        dialog->show();
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        // Cancelled: nothing is printed.
        QTest::mouseClick(in<QPushButton>("printButton"), Qt::LeftButton);
        QCOMPARE(fake.printDialogs, 1);
        QVERIFY(!dialog->running());

        const QString printed = scratch.filePath(QStringLiteral("printed.pdf"));
        fake.printerChoice = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            printer.setResolution(300);
            return true;
        };
        QSignalSpy ended(dialog.get(), &LabelsFromDataDialog::runEnded);
        QTest::mouseClick(in<QPushButton>("printButton"), Qt::LeftButton);
        QVERIFY(dialog->running() || ended.size() == 1);
        // While it runs the window stays live and offers Cancel.
        if (dialog->running())
            QVERIFY(in<QPushButton>("cancelButton")->isVisible());
        QVERIFY(ended.size() == 1 || ended.wait(60000));
        QVERIFY2(fake.warnings.isEmpty(), qPrintable(fake.warnings.join('\n')));
        QVERIFY(!in<QPushButton>("cancelButton")->isVisible());
        const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {printed}));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages: +2\n"))),
                 qPrintable(info));
        // The sheet's own paper, US Letter.
        QVERIFY2(info.contains(QStringLiteral("612 x 792 pts")), qPrintable(info));
        QCOMPARE(decodePdf(printed, 300), goodCodes());
    }

    // A record that makes no label is listed with its line and message;
    // clicking it shows its page.
    void failingRecordIsListed() {
        dialog->show();
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        auto* list = in<QListView>("failureList");
        QCOMPARE(list->model()->rowCount(), 1);
        const QModelIndex first = list->model()->index(0, 0);
        QCOMPARE(first.data().toString(),
                 QStringLiteral("Line %1: Error, you can only use numbers in bar code 128 Subset C")
                     .arg(kBadLine));
        QCOMPARE(in<QLabel>("failuresLabel")->text(), QStringLiteral("Records that fail: 1"));
        QCOMPARE(dialog->currentPage(), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
        settle();
        QCOMPARE(dialog->currentPage(), 1);
        QCOMPARE(in<QLabel>("pageNumberLabel")->text(), QStringLiteral("Page 2 of 2"));
        // Its place is marked: the third label of the second page (record 33
        // of 36, the first page holding 30).
        QCOMPARE(dialog->markedLabel(), kBadLine - 2 - 30);
    }

    // Numbers and the main window's bar code make labels too.
    void sequenceAndWindowBarCode() {
        dialog->show();
        chooseSheet(QStringLiteral("5161"), QStringLiteral("Avery 5161"));
        if (QTest::currentTestFailed())
            return;
        in<QRadioButton>("sequenceDataButton")->setChecked(true);
        in<QLineEdit>("sequenceFirstEdit")->setText(QStringLiteral("1000"));
        in<QSpinBox>("sequenceCountBox")->setValue(25);
        dialog->refreshPreview();
        QCOMPARE(in<QComboBox>("barCodeFieldBox")->currentText(), QStringLiteral("{n}"));
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        settle();
        QCOMPARE(dialog->runCount().labels, 25);
        QCOMPARE(dialog->runCount().pages, 2); // 20 a sheet

        form->findChild<QLineEdit*>(QStringLiteral("dataEdit"))->setText(QStringLiteral("Lot 7"));
        dialog->hide();
        dialog->show(); // takes the window's data anew
        in<QRadioButton>("barCodeDataButton")->setChecked(true);
        in<QSpinBox>("barCodeCountBox")->setValue(4);
        dialog->refreshPreview();
        QCOMPARE(in<QComboBox>("barCodeFieldBox")->currentText(), QStringLiteral("{data}"));
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        settle();
        QCOMPARE(dialog->runCount().labels, 4);
        const QString saved = scratch.filePath(QStringLiteral("window.pdf"));
        dialog->choosePdfFile = [&] { return saved; };
        QSignalSpy ended(dialog.get(), &LabelsFromDataDialog::runEnded);
        QTest::mouseClick(in<QPushButton>("saveButton"), Qt::LeftButton);
        QVERIFY(ended.size() == 1 || ended.wait(30000));
        // zbarimg reports equal symbols of one picture once: each label alone.
        std::vector<QRect> rects;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                rects.emplace_back(int((0.15625 + col * 4.1875) * 300), int((0.5 + row) * 300),
                                   4 * 300, 300);
        const QImage page = pdfPage(saved, 0, 300);
        QTemporaryDir crops;
        QStringList files;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            files << crops.filePath(QStringLiteral("label%1.png").arg(i));
            QVERIFY(page.copy(rects[i]).save(files.last()));
        }
        const QStringList codes =
            QString::fromUtf8(
                run(QStringLiteral("zbarimg"),
                    QStringList{QStringLiteral("-q"), QStringLiteral("--raw")} + files))
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(codes, QStringList(4, QStringLiteral("Lot 7")));
    }
    // Print does what the print dialog says: the page range, the copies,
    // collated or not; to a PDF file it sends the vector pages (no pictures).
    void printHonoursThePrintDialog_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QList<int>>("pages"); // the run's page on each printed page
        QTest::newRow("pages 2 to 2") << 2 << 2 << 1 << true << QList<int>{1};
        QTest::newRow("pages 1 to 1, 3 copies") << 1 << 1 << 3 << true << QList<int>{0, 0, 0};
        QTest::newRow("all, 2 copies collated") << 0 << 0 << 2 << true << QList<int>{0, 1, 0, 1};
        QTest::newRow("all, 2 copies uncollated") << 0 << 0 << 2 << false << QList<int>{0, 0, 1, 1};
    }
    void printHonoursThePrintDialog() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QList<int>, pages);
        dialog->show();
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        const QString printed = scratch.filePath(QStringLiteral("range.pdf"));
        QFile::remove(printed);
        fake.printerChoice = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            if (from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(from, to);
            }
            printer.setCopyCount(copies);
            printer.setCollateCopies(collate);
            return true;
        };
        QSignalSpy ended(dialog.get(), &LabelsFromDataDialog::runEnded);
        QTest::mouseClick(in<QPushButton>("printButton"), Qt::LeftButton);
        QVERIFY(ended.size() == 1 || ended.wait(60000));
        QVERIFY2(fake.warnings.isEmpty(), qPrintable(fake.warnings.join('\n')));
        QCOMPARE(pdfPages(printed), int(pages.size()));
        const QString batch = batchPdf();
        for (int i = 0; i < int(pages.size()); ++i)
            QCOMPARE(decodePage(printed, i), decodePage(batch, pages[i]));
        // Vector pages: no picture in the file.
        const QStringList images =
            QString::fromUtf8(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), printed}))
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(images.size(), 2); // the list's two heading lines
    }

    // Print to one of the system's printers sends the vector pages: the
    // chosen pages once, in a temporary PDF handed to the printer's queue
    // with lp (copies and their collation as lp's options), the file
    // removed after; a queue that refuses the job is reported.
    void printsToAPrinterQueue_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QString>("refusal");     // the queue's answer; empty: taken
        QTest::addColumn<QStringList>("options"); // lp's between the queue and the file
        QTest::addColumn<QList<int>>("pages");    // the run's page on each page sent
        const QStringList tail{"-t", "Labels", "-o", "media=Letter"};
        QTest::newRow("all pages")
            << 0 << 0 << 1 << true << QString()
            << QStringList{"-n", "1"} + tail + QStringList{"-o", "print-scaling=none"}
            << QList<int>{0, 1};
        QTest::newRow("page 2, 3 copies collated")
            << 2 << 2 << 3 << true << QString()
            << QStringList{"-n", "3", "-o", "collate=true"} + tail +
                   QStringList{"-o", "print-scaling=none"}
            << QList<int>{1};
        QTest::newRow("2 copies uncollated") << 0 << 0 << 2 << false << QString()
                                             << QStringList{"-n", "2", "-o", "collate=false"} +
                                                    tail + QStringList{"-o", "print-scaling=none"}
                                             << QList<int>{0, 1};
        QTest::newRow("the queue refuses")
            << 0 << 0 << 1 << true
            << "The printer Office did not take the job: lp: The printer or class does not exist."
            << QStringList{"-n", "1"} + tail + QStringList{"-o", "print-scaling=none"}
            << QList<int>{0, 1};
    }
    void printsToAPrinterQueue() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QString, refusal);
        QFETCH(QStringList, options);
        QFETCH(QList<int>, pages);
        dialog->show();
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        fake.queue = QStringLiteral("Office");
        fake.printJobs.clear();
        fake.printFailure = refusal;
        const auto restore = qScopeGuard([this] {
            fake.queue.clear();
            fake.printFailure.clear();
        });
        fake.printerChoice = [&](QPrinter& printer) {
            if (from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(from, to);
            }
            printer.setCopyCount(copies);
            printer.setCollateCopies(collate);
            return true;
        };
        QSignalSpy ended(dialog.get(), &LabelsFromDataDialog::runEnded);
        QTest::mouseClick(in<QPushButton>("printButton"), Qt::LeftButton);
        QVERIFY(ended.size() == 1 || ended.wait(60000));
        QCOMPARE(fake.printJobs.size(), std::size_t(1));
        const SentPrintJob& sent = fake.printJobs[0];
        // lp -d Office ... -- FILE, an argument list.
        QCOMPARE(sent.command.mid(0, 3), (QStringList{"lp", "-d", "Office"}));
        QCOMPARE(sent.command.mid(3, sent.command.size() - 5), options);
        QCOMPARE(sent.command.at(sent.command.size() - 2), QStringLiteral("--"));
        QCOMPARE(sent.command.last(), sent.job.file);
        // The temporary file and its folder are gone.
        QVERIFY(!QFile::exists(sent.job.file));
        QVERIFY(!QFileInfo::exists(QFileInfo(sent.job.file).absolutePath()));
        // The vector pages, those chosen, once.
        const QString got = scratch.filePath(QStringLiteral("sent.pdf"));
        {
            QFile f(got);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(sent.pdf);
        }
        QVERIFY(sent.pdf.startsWith("%PDF"));
        QCOMPARE(pdfPages(got), int(pages.size()));
        const QString batch = batchPdf();
        for (int i = 0; i < int(pages.size()); ++i)
            QCOMPARE(decodePage(got, i), decodePage(batch, pages[i]));
        const QStringList images =
            QString::fromUtf8(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), got}))
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(images.size(), 2); // the list's two heading lines: no picture
        if (refusal.isEmpty()) {
            QVERIFY2(fake.warnings.isEmpty(), qPrintable(fake.warnings.join('\n')));
            QVERIFY2(in<QLabel>("runSummary")->text().contains(QStringLiteral("printed")),
                     qPrintable(in<QLabel>("runSummary")->text()));
        } else {
            QCOMPARE(fake.warnings, QStringList{refusal});
            QCOMPARE(in<QLabel>("runSummary")->text(), QString());
        }
    }

    // Save as PDF settles the name (".pdf" added) before it asks about an
    // existing file, and asks about the file it writes.
    void saveAsksBeforeReplacing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("written");
        QTest::newRow("no extension, existing, No") << "keep" << true << false << true << false;
        QTest::newRow("no extension, existing, Yes") << "keep" << true << true << true << true;
        QTest::newRow("with extension, existing, No")
            << "keep.pdf" << true << false << true << false;
        QTest::newRow("new file") << "fresh" << false << true << false << true;
    }
    void saveAsksBeforeReplacing() {
        QFETCH(QString, typed);
        QFETCH(bool, exists);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, written);
        dialog->show();
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        QTemporaryDir folder;
        const QString target = folder.filePath(QFileInfo(typed).completeBaseName() + ".pdf");
        if (exists) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        fake.questions.clear();
        fake.answers = {answer};
        dialog->choosePdfFile = [&] { return folder.filePath(typed); };
        QSignalSpy ended(dialog.get(), &LabelsFromDataDialog::runEnded);
        QTest::mouseClick(in<QPushButton>("saveButton"), Qt::LeftButton);
        if (written)
            QVERIFY(ended.size() == 1 || ended.wait(30000));
        QCOMPARE(fake.questions.size(), asked ? 1 : 0);
        if (asked)
            QVERIFY2(fake.questions[0].contains(QDir::toNativeSeparators(target)),
                     qPrintable(fake.questions[0]));
        QCOMPARE(readAll(target).startsWith("%PDF"), written);
        if (exists && !written)
            QCOMPARE(readAll(target), QByteArray("old"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), exists || written ? 1 : 0);
    }

    // A print to a PDF file that is cancelled leaves no file, or the old
    // one as it was, and no temporary file; one to a printer sends nothing
    // and leaves no temporary file either.
    void cancelledPrintLeavesNoFile_data() {
        QTest::addColumn<bool>("oldFile");
        QTest::addColumn<QString>("queue"); // empty: to a PDF file
        QTest::newRow("no file before") << false << QString();
        QTest::newRow("an old file") << true << QString();
        QTest::newRow("to a printer") << false << QStringLiteral("Office");
    }
    void cancelledPrintLeavesNoFile() {
        QFETCH(bool, oldFile);
        QFETCH(QString, queue);
        fake.queue = queue;
        fake.printJobs.clear();
        const auto restore = qScopeGuard([this] { fake.queue.clear(); });
        const auto printFolders = [] {
            return QDir(QDir::tempPath())
                .entryList({QStringLiteral("tavimo-print-*")}, QDir::Dirs | QDir::Hidden);
        };
        const QStringList foldersBefore = printFolders();
        dialog->show();
        chooseSheet(QStringLiteral("5160"), QStringLiteral("Avery 5160"));
        if (QTest::currentTestFailed())
            return;
        in<QRadioButton>("sequenceDataButton")->setChecked(true);
        in<QSpinBox>("sequenceCountBox")->setValue(1000000);
        dialog->refreshPreview();
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        QTemporaryDir folder;
        const QString printed = folder.filePath(QStringLiteral("cancelled.pdf"));
        if (oldFile) {
            QFile f(printed);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        fake.printerChoice = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            return true;
        };
        QSignalSpy ended(dialog.get(), &LabelsFromDataDialog::runEnded);
        QTest::mouseClick(in<QPushButton>("printButton"), Qt::LeftButton);
        QVERIFY(dialog->running());
        QTest::qWait(300); // some pages written
        QTest::mouseClick(in<QPushButton>("cancelButton"), Qt::LeftButton);
        QVERIFY(ended.size() == 1 || ended.wait(30000));
        QVERIFY(fake.warnings.isEmpty());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), oldFile ? 1 : 0);
        if (oldFile)
            QCOMPARE(readAll(printed), QByteArray("old"));
        QCOMPARE(in<QLabel>("runSummary")->text(),
                 QStringLiteral("Cancelled: nothing was printed."));
        QCOMPARE(fake.printJobs.size(), std::size_t(0));
        QCOMPARE(printFolders(), foldersBefore);
    }

    // A typed first number keeps its zeros, in the labels and the choices.
    void firstNumberKeepsItsZeros() {
        dialog->show();
        chooseSheet(QStringLiteral("5160"), QStringLiteral("Avery 5160"));
        if (QTest::currentTestFailed())
            return;
        in<QRadioButton>("sequenceDataButton")->setChecked(true);
        in<QLineEdit>("sequenceFirstEdit")->setText(QStringLiteral("000100"));
        in<QSpinBox>("sequenceCountBox")->setValue(3);
        dialog->refreshPreview();
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        QCOMPARE(dialog->choices().sequenceFirst, QStringLiteral("000100"));
        const QString saved = scratch.filePath(QStringLiteral("zeros.pdf"));
        QFile::remove(saved);
        dialog->choosePdfFile = [&] { return saved; };
        QSignalSpy ended(dialog.get(), &LabelsFromDataDialog::runEnded);
        QTest::mouseClick(in<QPushButton>("saveButton"), Qt::LeftButton);
        QVERIFY(ended.size() == 1 || ended.wait(30000));
        QCOMPARE(decodePdf(saved, 300),
                 (QStringList{QStringLiteral("000100"), QStringLiteral("000101"),
                              QStringLiteral("000102")}));
    }

    // A text line without braces is printed as written, even where it looks
    // like a field's number; lines in braces are fields.
    void constantTextLines() {
        dialog->show();
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        in<QComboBox>("textLine2Box")->setCurrentText(QStringLiteral("Fragile"));
        in<QComboBox>("textLine3Box")->setCurrentText(QStringLiteral("2"));
        dialog->refreshPreview();
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        QVERIFY(in<QLabel>("textLinesNote")->text().contains(QStringLiteral("as written")));
        const QString saved = scratch.filePath(QStringLiteral("constant.pdf"));
        QFile::remove(saved);
        dialog->choosePdfFile = [&] { return saved; };
        QSignalSpy ended(dialog.get(), &LabelsFromDataDialog::runEnded);
        QTest::mouseClick(in<QPushButton>("saveButton"), Qt::LeftButton);
        QVERIFY(ended.size() == 1 || ended.wait(30000));
        QVERIFY2(fake.warnings.isEmpty(), qPrintable(fake.warnings.join('\n')));
        const QString text = QString::fromUtf8(run(
            QStringLiteral("pdftotext"), {QStringLiteral("-layout"), saved, QStringLiteral("-")}));
        QCOMPARE(text.count(QStringLiteral("Fragile")), kRecords - 1);
        QCOMPARE(text.count(QStringLiteral("Item 2 ")) + text.count(QStringLiteral("Item 2\n")), 1);
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("(^|\\s)2(\\s|$)"))));
        // The numbers of the data kind are not fields of the CSV: a text line
        // naming a CSV field is emptied when the data becomes numbers.
        in<QRadioButton>("sequenceDataButton")->setChecked(true);
        QCOMPARE(in<QComboBox>("textLine1Box")->currentText(), QString());
        QCOMPARE(in<QComboBox>("textLine2Box")->currentText(), QStringLiteral("Fragile"));
        QCOMPARE(in<QComboBox>("barCodeFieldBox")->currentText(), QStringLiteral("{n}"));
    }

    // The first messages name the box and say what to do.
    void firstMessages_data() {
        QTest::addColumn<QByteArray>("content"); // of the CSV file; "-" for no file chosen
        QTest::addColumn<QString>("message");
        QTest::newRow("no file chosen") << QByteArray("-") << "CSV file: choose the file";
        QTest::newRow("empty file") << QByteArray() << "is empty.";
        QTest::newRow("binary file")
            << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "is not a text file.";
        QTest::newRow("header only")
            << QByteArray("sku,lot\n") << "CSV file: the file has no records, only its header row.";
    }
    void firstMessages() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        dialog->show();
        chooseSheet(QStringLiteral("5160"), QStringLiteral("Avery 5160"));
        if (QTest::currentTestFailed())
            return;
        const QString file = scratch.filePath(QStringLiteral("first.csv"));
        QFile::remove(file);
        if (content != "-") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        if (content == "-") {
            in<QLineEdit>("csvFileEdit")->clear();
            in<QRadioButton>("csvDataButton")->setChecked(true);
            dialog->refreshPreview();
        } else {
            dialog->chooseCsvFile = [&] { return file; };
            QTest::mouseClick(in<QPushButton>("browseCsvButton"), Qt::LeftButton);
        }
        settle();
        QVERIFY2(dialog->previewMessage().contains(message), qPrintable(dialog->previewMessage()));
        QVERIFY(in<QLabel>("previewPage")->text().contains(message));
        QVERIFY(!in<QPushButton>("saveButton")->isEnabled());
        QCOMPARE(dialog->runCount().labels, 0);
    }

    // Return in a box of the dialog presses no button: no file dialog
    // opens (the design project's box opened its chooser), nothing is saved
    // or printed, and the dialog stays open.
    void returnInABoxPressesNoButton_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("design");
        QTest::newRow("design project") << "designFileEdit" << true;
        QTest::newRow("CSV file") << "csvFileEdit" << false;
        QTest::newRow("sheet search") << "productSearch" << false;
        QTest::newRow("first number") << "sequenceFirstEdit" << false;
        QTest::newRow("bar code field") << "barCodeFieldBox" << false;
        QTest::newRow("text line 1") << "textLine1Box" << false;
        QTest::newRow("copies") << "copiesBox" << false;
    }
    void returnInABoxPressesNoButton() {
        QFETCH(QString, box);
        QFETCH(bool, design);
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        if (design)
            QTest::mouseClick(in<QRadioButton>("designLayoutButton"), Qt::LeftButton);
        QStringList asked;
        dialog->chooseCsvFile = [&] {
            asked << "CSV";
            return QString();
        };
        dialog->choosePdfFile = [&] {
            asked << "PDF";
            return QString();
        };
        dialog->chooseSheetsFile = [&] {
            asked << "sheets";
            return QString();
        };
        dialog->chooseDesignFile = [&] {
            asked << "design";
            return QString();
        };
        QWidget* target = dialog->findChild<QWidget*>(box);
        QVERIFY(target);
        QVERIFY(target->isEnabled());
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
        QCoreApplication::processEvents();
        QCOMPARE(asked, QStringList());
        QCOMPARE(fake.printDialogs, 0);
        QVERIFY(!dialog->running());
        QVERIFY(dialog->isVisible());
    }

    // Tab leaves the CSV table for the next control.
    void tabLeavesTheCsvTable() {
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        auto* table = in<QTableWidget>("csvTable");
        table->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(table));
        QTest::keyClick(table, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != table);
    }
    // A record range prints those records alone, their lines as in the file.
    void recordRange_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("labels");
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("pages");
        QTest::newRow("all") << 0 << 0 << kRecords - 1 << 1 << 2;
        QTest::newRow("31 to the last") << 31 << 0 << 5 << 1 << 1;
        QTest::newRow("1 to 10") << 1 << 10 << 10 << 0 << 1;
        QTest::newRow("30 to 33") << 30 << 33 << 3 << 1 << 1;
    }
    void recordRange() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, labels);
        QFETCH(int, failures);
        QFETCH(int, pages);
        dialog->show();
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        in<QSpinBox>("recordFromBox")->setValue(from);
        in<QSpinBox>("recordToBox")->setValue(to);
        dialog->refreshPreview();
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        settle();
        QCOMPARE(dialog->runCount().labels, qint64(labels));
        QCOMPARE(dialog->runCount().failures, qint64(failures));
        QCOMPARE(dialog->runCount().pages, pages);
        if (failures > 0)
            QVERIFY(in<QListView>("failureList")
                        ->model()
                        ->index(0, 0)
                        .data()
                        .toString()
                        .startsWith(QStringLiteral("Line %1:").arg(kBadLine)));
    }

    // The list of failures names each record's line in the file, past empty
    // lines and fields over two lines, and its label's page and place, with
    // copies and a later first label; clicking the last shows its page.
    void failureListKeepsLinesAndPlaces_data() {
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("firstLabel");
        QTest::newRow("one copy") << 1 << 1;
        QTest::newRow("two copies") << 2 << 1;
        QTest::newRow("three copies from label 7") << 3 << 7;
    }
    void failureListKeepsLinesAndPlaces() {
        QFETCH(int, copies);
        QFETCH(int, firstLabel);
        // 80 records: every seventh from the third fails in subset C, every
        // fifth has a name over two lines, an empty line before every
        // eleventh.
        QByteArray data = "sku,name\n";
        int line = 2;
        QList<qint64> lines;
        QList<QPair<int, int>> places;
        for (int r = 0; r < 80; ++r) {
            if (r % 11 == 10) {
                data += "\n";
                ++line;
            }
            const bool fails = r % 7 == 3;
            data += fails ? QByteArray("12AB") : QByteArray::number(100000 + r);
            data += r % 5 == 4 ? QByteArray(",\"Item\nmore\"\n") : QByteArray(",Item\n");
            if (fails) {
                lines << line;
                const int slot = firstLabel - 1 + r * copies;
                places << qMakePair(slot / 30, slot % 30);
            }
            line += r % 5 == 4 ? 2 : 1;
        }
        const QString file = scratch.filePath(QStringLiteral("spread.csv"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(data);
        }
        dialog->show();
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        dialog->chooseCsvFile = [&] { return file; };
        QTest::mouseClick(in<QPushButton>("browseCsvButton"), Qt::LeftButton);
        in<QComboBox>("barCodeFieldBox")->setCurrentText(QStringLiteral("{sku}"));
        in<QComboBox>("textLine1Box")->setCurrentText(QStringLiteral("{name}"));
        in<QSpinBox>("copiesBox")->setValue(copies);
        in<QSpinBox>("firstPositionBox")->setValue(firstLabel);
        dialog->refreshPreview();
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        settle();
        auto* list = in<QListView>("failureList");
        QCOMPARE(list->model()->rowCount(), int(lines.size()));
        for (int i = 0; i < int(lines.size()); ++i) {
            const QModelIndex row = list->model()->index(i, 0);
            QCOMPARE(row.data().toString(),
                     QStringLiteral("Line %1: Error, you can only use numbers in bar code 128 "
                                    "Subset C")
                         .arg(lines[i]));
            QCOMPARE(row.data(Qt::UserRole).toInt(), places[i].first);
            QCOMPARE(row.data(Qt::UserRole + 1).toInt(), places[i].second);
        }
        const QModelIndex last = list->model()->index(int(lines.size()) - 1, 0);
        list->scrollTo(last);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(last).center());
        settle();
        QCOMPARE(dialog->currentPage(), places.last().first);
        QCOMPARE(dialog->markedLabel(), places.last().second);
    }

    // A range that ends before it starts is refused, naming its box.
    void backwardRangeRefused() {
        dialog->show();
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        in<QSpinBox>("recordFromBox")->setValue(10);
        in<QSpinBox>("recordToBox")->setValue(5);
        dialog->refreshPreview();
        QVERIFY(!dialog->run());
        QVERIFY2(dialog->previewMessage().startsWith(QStringLiteral("Records: ")),
                 qPrintable(dialog->previewMessage()));
    }
    // A gLabels template file of the user's adds its sheets, listed first,
    // and the labels go on them; a file that cannot be read says so.
    void sheetsFromTheUsersFile() {
        dialog->show();
        const QString file = scratch.filePath(QStringLiteral("mine.xml"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<?xml version=\"1.0\"?>\n"
                    "<Glabels-templates xmlns=\"http://glabels.org/xmlns/3.0/\">\n"
                    "  <Template brand=\"Acme\" part=\"Q-6\" size=\"A4\" "
                    "_description=\"Six big\">\n"
                    "    <Label-rectangle id=\"0\" width=\"90mm\" height=\"80mm\" "
                    "round=\"0\">\n"
                    "      <Layout nx=\"2\" ny=\"3\" x0=\"10mm\" y0=\"20mm\" dx=\"100mm\" "
                    "dy=\"90mm\"/>\n"
                    "    </Label-rectangle>\n"
                    "  </Template>\n"
                    "</Glabels-templates>\n");
        }
        dialog->chooseSheetsFile = [&] { return file; };
        QTest::mouseClick(in<QPushButton>("sheetsFileButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->readingSheets(), 30000); // read in a thread
        QCOMPARE(in<QListWidget>("productList")->item(0)->data(Qt::UserRole).toString(),
                 QStringLiteral("Acme Q-6"));
        QVERIFY(in<QLabel>("sheetsFileLabel")->text().contains(QStringLiteral("mine.xml")));
        chooseSheet(QStringLiteral("Q-6"), QStringLiteral("Acme Q-6"));
        if (QTest::currentTestFailed())
            return;
        in<QRadioButton>("sequenceDataButton")->setChecked(true);
        in<QSpinBox>("sequenceCountBox")->setValue(8);
        dialog->refreshPreview();
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        settle();
        QCOMPARE(dialog->runCount().pages, 2);
        QCOMPARE(dialog->choices().sheetsFile, file);

        const QString broken = scratch.filePath(QStringLiteral("broken.xml"));
        {
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<Glabels-templates><Template");
        }
        dialog->chooseSheetsFile = [&] { return broken; };
        QTest::mouseClick(in<QPushButton>("sheetsFileButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->readingSheets(), 30000); // read in a thread
        QVERIFY2(in<QLabel>("sheetsFileLabel")->text().startsWith(QStringLiteral("Sheets file: ")),
                 qPrintable(in<QLabel>("sheetsFileLabel")->text()));
        QVERIFY(in<QListWidget>("productList")->count() >= 8); // the others remain
    }
    // A gLabels project as the design: the sheet and the labels are the
    // project's (the controls it decides disabled, with a note), the preview
    // shows the page, the failing record is listed, and Save writes the very
    // file tavimo-labels --design writes for the same project and data.
    void designSavesTheCommandLinesPdf_data() {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("data"); // empty: the project's merge
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("paper"); // pdfinfo's page size
        QTest::addColumn<QString>("summary");
        const QString designs = QStringLiteral(TAVIMO_DESIGNS_DIR "/");
        QTest::newRow("text, two bar codes, one turned; its CSV")
            << designs + "products.glabels" << designs + "products.csv" << 0 << "612 x 792 pts"
            << "6 labels saved.";
        QTest::newRow("round labels, no header row")
            << designs + "coasters.glabels" << designs + "coasters.csv" << 0 << ""
            << "5 labels saved.";
        QTest::newRow("the project's own merge, tab separated")
            << designs + "shipping.glabels" << QString() << 0 << ""
            << "3 labels saved.";
        QTest::newRow("a record that fails")
            << designs + "products.glabels" << QStringLiteral("bad-products") << 1
            << "612 x 792 pts"
            << "2 labels saved, 1 record left blank.";
    }
    void designSavesTheCommandLinesPdf() {
        QFETCH(QString, project);
        QFETCH(QString, data);
        QFETCH(int, failures);
        QFETCH(QString, paper);
        QFETCH(QString, summary);
        if (data == QStringLiteral("bad-products")) {
            // Ω is in no Code 128 character set: that record's label stays blank.
            data = scratch.filePath(QStringLiteral("bad-products.csv"));
            QFile f(data);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("sku,name,lot\nABC-1001,Blue widget,1234\nABC-\xce\xa9,Omega,5678\n"
                    "ABC-1003,Green thing,9012\n");
        }
        dialog->show();
        chooseDesign(project, data);
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        settle();
        // The design decides the sheet and the labels' content.
        QVERIFY(!in<QListWidget>("productList")->isEnabled());
        QVERIFY(!in("contentGroup")->isEnabled());
        QVERIFY(!in<QComboBox>("modeBox")->isEnabled());
        QVERIFY(in<QSpinBox>("copiesBox")->isEnabled());
        QVERIFY(in<QLabel>("designNote")->isVisible());
        QVERIFY2(
            in<QLabel>("productInfo")->text().startsWith(QStringLiteral("The design's sheet: ")),
            qPrintable(in<QLabel>("productInfo")->text()));
        // The preview shows the first page.
        QVERIFY(dialog->run());
        QVERIFY(!in<QLabel>("previewPage")->pixmap().isNull());
        QCOMPARE(in<QListView>("failureList")->model()->rowCount(), failures);
        QCOMPARE(dialog->runCount().failures, qint64(failures));
        if (failures > 0)
            QVERIFY2(
                in<QListView>("failureList")
                    ->model()
                    ->index(0, 0)
                    .data()
                    .toString()
                    .startsWith(QStringLiteral("Line 3: ")),
                qPrintable(in<QListView>("failureList")->model()->index(0, 0).data().toString()));

        const QString saved = scratch.filePath(QStringLiteral("design.pdf"));
        QFile::remove(saved);
        dialog->choosePdfFile = [&] { return saved; };
        QSignalSpy ended(dialog.get(), &LabelsFromDataDialog::runEnded);
        QTest::mouseClick(in<QPushButton>("saveButton"), Qt::LeftButton);
        QVERIFY(ended.size() == 1 || ended.wait(30000));
        QVERIFY2(fake.warnings.isEmpty(), qPrintable(fake.warnings.join('\n')));
        const QByteArray bytes = readAll(saved);
        QVERIFY(bytes.startsWith("%PDF"));
        QCOMPARE(in<QLabel>("runSummary")->text(), summary);

        // The command line's own file, from its own arguments.
        const QString out = scratch.filePath(QStringLiteral("design-batch.pdf"));
        QFile::remove(out);
        QStringList args{QStringLiteral("--design"), project};
        if (!data.isEmpty())
            args << QStringLiteral("--data") << data;
        args << QStringLiteral("-o") << out;
        int code = -1;
        run(QStringLiteral(TAVIMO_LABELS_PATH), args, &code);
        QCOMPARE(code, failures > 0 ? 1 : 0);
        QCOMPARE(bytes, readAll(out));
        if (!paper.isEmpty()) {
            const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {saved}));
            QVERIFY2(info.contains(paper), qPrintable(info));
        }
    }

    // The preview of a design lays out the page shown alone (the records
    // before it read, not drawn), and shows it as the command line's PDF
    // has it: with copies and a first label, a record's copies run onto the
    // second page.
    void designPreviewIsThePdfPage() {
        const QString project = QStringLiteral(TAVIMO_DESIGNS_DIR "/products.glabels");
        const QString data = QStringLiteral(TAVIMO_DESIGNS_DIR "/products.csv");
        dialog->show();
        in<QSpinBox>("copiesBox")->setValue(7);
        in<QSpinBox>("firstPositionBox")->setValue(3);
        chooseDesign(project, data);
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        in<QComboBox>("zoomBox")->setCurrentText(QStringLiteral("200%"));
        settle();
        QCOMPARE(dialog->runCount().pages, 2);
        QTest::mouseClick(in<QToolButton>("nextPageButton"), Qt::LeftButton);
        settle();
        QCOMPARE(dialog->currentPage(), 1);
        const double dpi = dialog->previewDpi();
        const QString pdf = scratch.filePath(QStringLiteral("design-copies.pdf"));
        QFile::remove(pdf);
        int code = -1;
        run(QStringLiteral(TAVIMO_LABELS_PATH),
            {QStringLiteral("--design"), project, QStringLiteral("--data"), data,
             QStringLiteral("--copies"), QStringLiteral("7"), QStringLiteral("--first-position"),
             QStringLiteral("3"), QStringLiteral("-o"), pdf},
            &code);
        QCOMPARE(code, 0);
        const QImage preview = in<QLabel>("previewPage")->pixmap().toImage();
        const QImage printed = pdfPage(pdf, 1, dpi);
        QVERIFY(!printed.isNull());
        QVERIFY(std::abs(preview.width() - printed.width()) <= 1);
        QVERIFY(std::abs(preview.height() - printed.height()) <= 1);
        // The project's Avery 5160: 3 across from 0.15625 in, 2.78125 in
        // apart; 10 down from 0.5 in, 1 in apart; 2.625 x 1 in.
        QString fault;
        const int labels = labelsInkedAlike(
            preview, printed, labelRects(dpi, 3, 10, 0.15625, 0.5, 2.78125, 1, 2.625, 1), fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(labels, 6 * 7 + 2 - 30); // from the third place, 42 labels
    }

    // Print with a design goes through the same renderer: printed to a PDF
    // file, its pages are the command line's, on the project's paper, and
    // both bar codes of every label read back.
    void designPrints() {
        const QString project = QStringLiteral(TAVIMO_DESIGNS_DIR "/products.glabels");
        const QString data = QStringLiteral(TAVIMO_DESIGNS_DIR "/products.csv");
        dialog->show();
        chooseDesign(project, data);
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        settle();
        const QString printed = scratch.filePath(QStringLiteral("design-printed.pdf"));
        QFile::remove(printed);
        fake.printerChoice = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            return true;
        };
        QSignalSpy ended(dialog.get(), &LabelsFromDataDialog::runEnded);
        QTest::mouseClick(in<QPushButton>("printButton"), Qt::LeftButton);
        QCOMPARE(fake.printDialogs, 1);
        QVERIFY(ended.size() == 1 || ended.wait(60000));
        QVERIFY2(fake.warnings.isEmpty(), qPrintable(fake.warnings.join('\n')));
        const QString out = scratch.filePath(QStringLiteral("design-print-batch.pdf"));
        QFile::remove(out);
        int code = -1;
        run(QStringLiteral(TAVIMO_LABELS_PATH),
            {QStringLiteral("--design"), project, QStringLiteral("--data"), data,
             QStringLiteral("-o"), out},
            &code);
        QCOMPARE(code, 0);
        QCOMPARE(readAll(printed), readAll(out));
        // The six records' skus and lots, the lots' bar codes turned.
        QCOMPARE(decodePdf(printed, 300).join(QLatin1Char(' ')),
                 QStringLiteral("1234 2468 3456 5678 7890 9012 ABC-1001 ABC-1002 QRS-3005 "
                                "QRS-3006 XYZ-2003 XYZ-2004"));
    }

    // A bar code that gets a module below 0.25 mm in its box is drawn, with
    // the warning the command line gives, beside the design.
    void designWarnsOfASmallModule() {
        QFile original(QStringLiteral(TAVIMO_DESIGNS_DIR "/products.glabels"));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QByteArray text = original.readAll();
        QVERIFY(text.contains("x=\"6pt\" y=\"38pt\" w=\"110pt\""));
        text.replace("x=\"6pt\" y=\"38pt\" w=\"110pt\"", "x=\"6pt\" y=\"38pt\" w=\"50pt\"");
        const QString project = scratch.filePath(QStringLiteral("narrow.glabels"));
        QFile f(project);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        dialog->show();
        chooseDesign(project, QStringLiteral(TAVIMO_DESIGNS_DIR "/products.csv"));
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        settle();
        const QString note = in<QLabel>("designNote")->text();
        QVERIFY2(note.endsWith(QStringLiteral("\nWarning: object 4 (barcode): its bar code gets a "
                                              "module of 0.13 mm, below 0.25 mm")),
                 qPrintable(note));
        QCOMPARE(dialog->runCount().failures, qint64(0));
        QVERIFY(in<QPushButton>("saveButton")->isEnabled());
    }

    // A project the renderer cannot draw is refused in the dialog naming the
    // object and what it is, as the command line refuses it; nothing to save.
    void designThatCannotBeDrawn() {
        QFile original(QStringLiteral(TAVIMO_DESIGNS_DIR "/products.glabels"));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QByteArray text = original.readAll();
        QVERIFY(text.contains("style=\"Code128\""));
        text.replace("backend=\"gnu-barcode\" style=\"Code128\"",
                     "backend=\"qrencode\" style=\"QRcode\"");
        const QString project = scratch.filePath(QStringLiteral("qr.glabels"));
        QFile f(project);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        const QString data = QStringLiteral(TAVIMO_DESIGNS_DIR "/products.csv");
        dialog->show();
        chooseDesign(project, data);
        QVERIFY(!dialog->run());
        const QString message = dialog->previewMessage();
        QVERIFY2(message.startsWith(QStringLiteral("Design: ")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("QRcode")) &&
                     message.contains(QStringLiteral("object")),
                 qPrintable(message));
        QVERIFY(!in<QPushButton>("saveButton")->isEnabled());
        QVERIFY(!in<QPushButton>("printButton")->isEnabled());
        settle();
        QCOMPARE(in<QLabel>("previewPage")->text(), message);
        // The command line refuses it with the same words.
        QProcess cli;
        cli.start(QStringLiteral(TAVIMO_LABELS_PATH),
                  {QStringLiteral("--design"), project, QStringLiteral("--data"), data,
                   QStringLiteral("-o"), scratch.filePath(QStringLiteral("qr.pdf"))});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 2);
        const QString refused = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(refused.contains(message.mid(int(qstrlen("Design: ")))), qPrintable(refused));
    }

    // The command line's choices in the dialog: Save writes the file
    // tavimo-labels writes with the same options, byte for byte.
    void savesWithTheCommandLinesChoices_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<double>("value");
        QTest::newRow("outlines") << "outlinesBox" << 1.0;
        QTest::newRow("module 0.3 mm") << "moduleBox" << 0.3;
        QTest::newRow("300 dpi") << "dpiBox" << 300.0;
        QTest::newRow("text size 10") << "textSizeBox" << 10.0;
    }
    void savesWithTheCommandLinesChoices() {
        QFETCH(QString, control);
        QFETCH(double, value);
        dialog->show();
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        QWidget* w = in(control.toLatin1().constData());
        if (auto* check = qobject_cast<QCheckBox*>(w))
            check->setChecked(value != 0);
        else if (auto* spin = qobject_cast<QSpinBox*>(w))
            spin->setValue(int(value));
        else if (auto* real = qobject_cast<QDoubleSpinBox*>(w))
            real->setValue(value);
        else
            QFAIL("not a control of a choice");
        dialog->refreshPreview();
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        const QString saved = scratch.filePath(QStringLiteral("choices.pdf"));
        QFile::remove(saved);
        dialog->choosePdfFile = [&] { return saved; };
        QSignalSpy ended(dialog.get(), &LabelsFromDataDialog::runEnded);
        QTest::mouseClick(in<QPushButton>("saveButton"), Qt::LeftButton);
        QVERIFY(ended.size() == 1 || ended.wait(30000));
        QVERIFY2(fake.warnings.isEmpty(), qPrintable(fake.warnings.join('\n')));
        const QByteArray bytes = readAll(saved);
        QVERIFY(bytes.startsWith("%PDF"));
        QCOMPARE(bytes, readAll(batchPdf()));
        QCOMPARE(decodePdf(saved, 300), goodCodes());
    }
};

int main(int argc, char** argv) {
    TavimoApplication app(argc, argv);
#ifdef TAVIMO_HAVE_FONTS
    registerBarCodeFaces();
#endif
    LabelsFromDataTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "labelsfromdata_test.moc"
