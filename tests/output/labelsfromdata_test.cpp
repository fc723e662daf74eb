// The "Labels from Data" dialog driven through its controls, with the desktop
// replaced by a FakePlatform: the preview against the PDF of tavimo-labels,
// the saved PDF byte for byte, a print through the print dialog to a PDF
// file, every label read back with zbarimg, and the records that fail.
#include "application.h"
#include "fakeplatform.h"
#include "labelrun.h"
#include "placement.h"
#include "mainwindow.h"
#include "tlabelsfromdata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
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

#include <algorithm>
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

} // namespace

class LabelsFromDataTest : public QObject {
    Q_OBJECT

    FakePlatform fake;
    QTemporaryDir scratch;
    std::unique_ptr<MainWindow> form;
    std::unique_ptr<TLabelsFromData> dialog;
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

    // The sheet of that name, chosen as a user does: searched and clicked.
    void chooseSheet(const QString& search, const QString& name) {
        QTest::keyClicks(in<QLineEdit>("ProductSearch"), search);
        QListWidget* list = in<QListWidget>("ProductList");
        QListWidgetItem* found = nullptr;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == name)
                found = list->item(i);
        QVERIFY2(found, qPrintable(QStringLiteral("no sheet %1 in the list").arg(name)));
        list->scrollToItem(found);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found).center());
        QCOMPARE(dialog->choices().product, name);
        in<QLineEdit>("ProductSearch")->clear();
    }

    // The choices of these tests: sheet Avery 5160, the CSV through Browse,
    // bar code {sku}, a text line {name}, subset C with its line.
    void chooseOrders() {
        chooseSheet(QStringLiteral("5160"), QStringLiteral("Avery 5160"));
        if (QTest::currentTestFailed())
            return;
        dialog->chooseCsvFile = [this] { return csv; };
        QTest::mouseClick(in<QPushButton>("BrowseCsv"), Qt::LeftButton);
        QVERIFY(in<QRadioButton>("DataCsv")->isChecked());
        auto* table = in<QTableWidget>("CsvTable");
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("sku"));
        QCOMPARE(table->item(0, 0)->text(), codeOf(1));
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("Item 2"));
        auto* code = in<QComboBox>("BarCodeField");
        QCOMPARE(code->currentText(), QStringLiteral("{sku}")); // the first field
        QVERIFY(code->findText(QStringLiteral("{lot}")) >= 0);
        in<QComboBox>("TextLine1")->setCurrentText(QStringLiteral("{name}"));
        in<QCheckBox>("FollowWindow")->setChecked(false);
        QVERIFY(in<QComboBox>("Mode")->isEnabled());
        in<QComboBox>("Mode")->setCurrentText(QStringLiteral("Subset C"));
        in<QCheckBox>("HumanReadable")->setChecked(true);
        dialog->refreshPreview();
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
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
        dialog = std::make_unique<TLabelsFromData>(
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
            QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
            QCOMPARE(dialog->parentWidget(), form.get());
            // At its offset from the main window's frame, kept on the screen.
            const QRect placed(form->frameGeometry().topLeft() + QPoint(40, 30),
                               dialog->frameGeometry().size());
            QCOMPARE(dialog->frameGeometry().topLeft(), keptOnScreen(placed, Keep::Whole));
            for (const char* name :
                 {"ProductSearch",  "ProductList",   "ProductInfo",  "DataCsv",
                  "DataSequence",   "DataBarCode",   "CsvFile",      "BrowseCsv",
                  "CsvTable",       "SequenceFirst", "SequenceStep", "SequenceCount",
                  "SequenceDigits", "BarCodeCount",  "BarCodeField", "TextLine1",
                  "TextLine2",      "TextLine3",     "FollowWindow", "Mode",
                  "HumanReadable",  "UccEan",        "NoQuotes",     "Copies",
                  "FirstPosition",  "PreviewArea",   "PreviewPage",  "PagePrevious",
                  "PageNumber",     "PageNext",      "Zoom",         "FailureList",
                  "Progress",       "CancelRun",     "HelpLabels",   "SavePdf",
                  "PrintSheets",    "CloseLabels"})
                in(name);
            // Eight sheets of the label dialog at least, each with its size.
            QVERIFY(in<QListWidget>("ProductList")->count() >= 8);
            QVERIFY(in<QLabel>("ProductInfo")->text().contains(QStringLiteral("on a sheet")));
            QVERIFY(in<QCheckBox>("FollowWindow")->isChecked());
            QCOMPARE(in<QComboBox>("Mode")->currentText(), QStringLiteral("SSCC-18"));
            QVERIFY(!in<QComboBox>("Mode")->isEnabled());
            // F1 opens this dialog's help page.
            QTest::keyClick(dialog.get(), Qt::Key_F1);
            QCOMPARE(fake.opened.size(), std::size_t(1));
            QCOMPARE(fake.opened[0].target, TLabelsFromData::helpPage());
            QVERIFY(QFile::exists(TLabelsFromData::helpPage()));
            QTest::mouseClick(in<QPushButton>("CloseLabels"), Qt::LeftButton);
        });
        QVERIFY(ran);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(QApplication::focusWidget(),
                 form->findChild<QWidget*>(QStringLiteral("dataEdit")));
    }

    // The preview is the PDF's page: per label, the dark pixels of the
    // preview stand where pdftoppm draws those of tavimo-labels' PDF at the
    // same resolution.
    void previewIsThePdfPage() {
        dialog->show();
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        in<QComboBox>("Zoom")->setCurrentText(QStringLiteral("200%"));
        QCOMPARE(dialog->run()->pageCount(), 2);
        QCOMPARE(in<QLabel>("PageNumber")->text(), QStringLiteral("Page 1 of 2"));
        const double dpi = dialog->previewDpi();
        const QString pdf = batchPdf();
        for (int page = 0; page < 2; ++page) {
            if (page == 1)
                QTest::mouseClick(in<QToolButton>("PageNext"), Qt::LeftButton);
            QCOMPARE(dialog->currentPage(), page);
            const QImage preview = in<QLabel>("PreviewPage")->pixmap().toImage();
            const QImage printed = pdfPage(pdf, page, dpi);
            QVERIFY(!printed.isNull());
            QVERIFY(std::abs(preview.width() - printed.width()) <= 1);
            QVERIFY(std::abs(preview.height() - printed.height()) <= 1);
            // Avery 5160: 3 across and 10 down, 2.625 x 1 in, from (0.1875, 0.5) in.
            std::vector<QRect> rects;
            for (int row = 0; row < 10; ++row)
                for (int col = 0; col < 3; ++col)
                    rects.emplace_back(int((0.1875 + col * 2.75) * dpi), int((0.5 + row) * dpi),
                                       int(2.625 * dpi), int(dpi));
            const std::vector<QRect> a = darkBoxes(preview, rects);
            const std::vector<QRect> b = darkBoxes(printed, rects);
            int labels = 0;
            for (std::size_t i = 0; i < rects.size(); ++i) {
                QCOMPARE(a[i].isNull(), b[i].isNull());
                if (a[i].isNull())
                    continue;
                ++labels;
                const QMargins d(a[i].left() - b[i].left(), a[i].top() - b[i].top(),
                                 a[i].right() - b[i].right(), a[i].bottom() - b[i].bottom());
                QVERIFY2(std::abs(d.left()) <= 2 && std::abs(d.top()) <= 2 &&
                             std::abs(d.right()) <= 2 && std::abs(d.bottom()) <= 2,
                         qPrintable(QStringLiteral("label %1 of page %2").arg(i).arg(page)));
            }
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
        QSignalSpy ended(dialog.get(), &TLabelsFromData::runEnded);
        QTest::mouseClick(in<QPushButton>("SavePdf"), Qt::LeftButton);
        QVERIFY(ended.wait(30000) || ended.size() == 1);
        QVERIFY(fake.warnings.isEmpty());
        const QByteArray bytes = readAll(saved);
        QVERIFY(bytes.startsWith("%PDF"));
        QCOMPARE(bytes, readAll(batchPdf()));
        QCOMPARE(decodePdf(saved, 300), goodCodes());
    }

    // Print goes through the platform's print dialog; printed to a PDF file
    // at 300 dpi, every good record's bar code reads back.
    void printsThroughThePrintDialog() {
        dialog->show();
        chooseOrders();
        if (QTest::currentTestFailed())
            return;
        // Cancelled: nothing is printed.
        QTest::mouseClick(in<QPushButton>("PrintSheets"), Qt::LeftButton);
        QCOMPARE(fake.printDialogs, 1);
        QVERIFY(!dialog->running());

        const QString printed = scratch.filePath(QStringLiteral("printed.pdf"));
        fake.printerChoice = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            printer.setResolution(300);
            return true;
        };
        QSignalSpy ended(dialog.get(), &TLabelsFromData::runEnded);
        QTest::mouseClick(in<QPushButton>("PrintSheets"), Qt::LeftButton);
        QVERIFY(dialog->running() || ended.size() == 1);
        // While it runs the window stays live and offers Cancel.
        if (dialog->running())
            QVERIFY(in<QPushButton>("CancelRun")->isVisible());
        QVERIFY(ended.size() == 1 || ended.wait(60000));
        QVERIFY2(fake.warnings.isEmpty(), qPrintable(fake.warnings.join('\n')));
        QVERIFY(!in<QPushButton>("CancelRun")->isVisible());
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
        auto* list = in<QListWidget>("FailureList");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(),
                 QStringLiteral("Line %1: Error, you can only use numbers in bar code 128 Subset C")
                     .arg(kBadLine));
        QCOMPARE(dialog->currentPage(), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QCOMPARE(dialog->currentPage(), 1);
        QCOMPARE(in<QLabel>("PageNumber")->text(), QStringLiteral("Page 2 of 2"));
    }

    // Numbers and the main window's bar code make labels too.
    void sequenceAndWindowBarCode() {
        dialog->show();
        chooseSheet(QStringLiteral("5161"), QStringLiteral("Avery 5161"));
        if (QTest::currentTestFailed())
            return;
        in<QRadioButton>("DataSequence")->setChecked(true);
        in<QLineEdit>("SequenceFirst")->setText(QStringLiteral("1000"));
        in<QSpinBox>("SequenceCount")->setValue(25);
        dialog->refreshPreview();
        QCOMPARE(in<QComboBox>("BarCodeField")->currentText(), QStringLiteral("{n}"));
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        QCOMPARE(dialog->run()->labelCount(), 25);
        QCOMPARE(dialog->run()->pageCount(), 2); // 20 a sheet

        form->findChild<QLineEdit*>(QStringLiteral("dataEdit"))
            ->setText(QStringLiteral("Lot 7"));
        dialog->hide();
        dialog->show(); // takes the window's data anew
        in<QRadioButton>("DataBarCode")->setChecked(true);
        in<QSpinBox>("BarCodeCount")->setValue(4);
        dialog->refreshPreview();
        QCOMPARE(in<QComboBox>("BarCodeField")->currentText(), QStringLiteral("{data}"));
        QVERIFY2(dialog->run(), qPrintable(dialog->previewMessage()));
        QCOMPARE(dialog->run()->labelCount(), 4);
        const QString saved = scratch.filePath(QStringLiteral("window.pdf"));
        dialog->choosePdfFile = [&] { return saved; };
        QSignalSpy ended(dialog.get(), &TLabelsFromData::runEnded);
        QTest::mouseClick(in<QPushButton>("SavePdf"), Qt::LeftButton);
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
