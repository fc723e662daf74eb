#include "labelrun.h"

#include "usererror.h"

#include <tavimo/modes.h>

#include <tavimo/labels/records.h>
#include <tavimo/labels/render.h>
#include <tavimo/labels/run.h>
#include <tavimo/labels/sheets.h>

#include <QFile>
#include <QPainter>
#include <QPrinter>

#include <cairo.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tavimo {

namespace {

QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A file opened for reading, closed when it goes.
class InputFile {
public:
    explicit InputFile(const QString& path) {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw UserError(QStringLiteral("The data file %1 cannot be read: %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    ~InputFile() { ::close(fd); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    int fd = -1;
};

// The main window's data on every label: one field, "data", count times.
class RepeatedRecord : public labels::RecordSource {
public:
    RepeatedRecord(std::string data, int count) : data(std::move(data)), count(count) {}
    const std::vector<std::string>& fieldNames() const override { return names; }
    bool next(labels::Record& record) override {
        if (made >= count)
            return false;
        record.line = std::size_t(++made);
        record.fields.assign(1, data);
        record.error.clear();
        return true;
    }

private:
    std::vector<std::string> names{"data"};
    std::string data;
    int count;
    int made = 0;
};

// The sequence of the dialog: first, first + step, ..., zero-padded.
labels::Sequence sequenceOf(const LabelsFromDataChoices& c) {
    labels::Sequence s;
    s.start = c.sequenceFirst;
    s.count = c.sequenceCount;
    s.step = c.sequenceStep;
    s.width = std::max(1, c.sequenceDigits);
    return s;
}

QString sequenceText(const labels::Sequence& s) {
    return QStringLiteral("%1:%2:%3")
        .arg(s.start, s.width, 10, QLatin1Char('0'))
        .arg(s.count)
        .arg(s.step);
}

// A QImage of size whose pixels Cairo draws into, white to start with.
struct CairoImage {
    QImage image;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;

    explicit CairoImage(QSize size) : image(size, QImage::Format_RGB32) {
        if (image.isNull())
            throw UserError(QStringLiteral("There is not enough memory for a page of %1 x %2 dots")
                                .arg(size.width())
                                .arg(size.height()));
        image.fill(Qt::white);
        surface =
            cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_RGB24, image.width(),
                                                image.height(), int(image.bytesPerLine()));
        cr = cairo_create(surface);
    }
    ~CairoImage() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    CairoImage(const CairoImage&) = delete;
    CairoImage& operator=(const CairoImage&) = delete;

    // Draws page at dpi, its row top at the image's first row.
    void draw(const labels::PageDrawing& page, double dpi, int top) {
        cairo_save(cr);
        cairo_translate(cr, 0, -top);
        cairo_scale(cr, dpi / labels::kPointsPerInch, dpi / labels::kPointsPerInch);
        labels::drawPage(cr, page);
        cairo_restore(cr);
        cairo_surface_flush(surface);
    }
};

QSize pageDots(const labels::PageDrawing& page, double dpi) {
    return QSize(int(std::ceil(page.width * dpi / labels::kPointsPerInch - 1e-6)),
                 int(std::ceil(page.height * dpi / labels::kPointsPerInch - 1e-6)));
}

} // namespace

CsvHead readCsvHead(const QString& path, int rows) {
    InputFile file(path);
    CsvHead head;
    try {
        std::unique_ptr<labels::RecordSource> source =
            labels::openCsv(file.fd, path.toStdString(), labels::CsvOptions());
        for (const std::string& name : source->fieldNames())
            head.fields << fromUtf8(name);
        labels::Record record;
        while (int(head.rows.size()) < rows && source->next(record)) {
            QStringList row;
            for (const std::string& f : record.fields)
                row << fromUtf8(f);
            head.rows.push_back(row);
        }
    } catch (const labels::LabelsError& e) {
        throw UserError(QString::fromUtf8(e.what()));
    }
    return head;
}

QStringList dataFields(const LabelsFromDataChoices& choices, const CsvHead& csv) {
    switch (choices.data) {
    case LabelDataKind::Csv:
        return csv.fields;
    case LabelDataKind::Sequence:
        return {QStringLiteral("n")};
    case LabelDataKind::BarCode:
        return {QStringLiteral("data")};
    }
    return {};
}

LabelsFromDataChoices effectiveChoices(const LabelsFromDataChoices& choices,
                                       const BarCodeSnapshot& window) {
    LabelsFromDataChoices c = choices;
    if (c.followWindow) {
        c.mode = window.options.mode;
        c.uccEan = window.options.uccEan;
        c.noQuotes = window.options.noQuotes;
        c.humanReadable = window.humanReadable;
    }
    return c;
}

struct LabelRun::Impl {
    labels::Product product;
    LabelsFromDataChoices choices; // with the mode and options in effect
    std::string windowData;        // the main window's data, for LabelDataKind::BarCode
    std::vector<labels::PageDrawing> pages;
    std::vector<LabelFailure> failures;
    int labelCount = 0;

    labels::RunOptions options(int dpi) const {
        labels::RunOptions o;
        o.barcode = choices.barCodeField.toStdString();
        for (const QString& line : choices.textLines)
            o.text.push_back(line.toStdString());
        o.encoder.mode = choices.mode;
        o.encoder.uccEan = choices.uccEan;
        o.encoder.noQuotes = choices.noQuotes;
        o.humanReadable = choices.humanReadable;
        o.copies = choices.copies;
        o.firstPosition = choices.firstPosition;
        o.style.dpi = dpi;
        return o;
    }

    // Runs the labels through, page by page, laid out for dpi (0: any
    // module). eachPage returns false to stop.
    void run(int dpi, const std::function<void(const labels::RecordError&, int page)>& failed,
             const std::function<bool(const labels::PageDrawing&)>& eachPage) const {
        std::unique_ptr<InputFile> file;
        std::unique_ptr<labels::RecordSource> source;
        try {
            switch (choices.data) {
            case LabelDataKind::Csv:
                if (choices.csvFile.isEmpty())
                    throw UserError(QStringLiteral("Choose the CSV file of the labels."));
                file = std::make_unique<InputFile>(choices.csvFile);
                source =
                    labels::openCsv(file->fd, choices.csvFile.toStdString(), labels::CsvOptions());
                break;
            case LabelDataKind::Sequence:
                source = labels::openSequence(sequenceOf(choices));
                break;
            case LabelDataKind::BarCode:
                source = std::make_unique<RepeatedRecord>(windowData, choices.sequenceCount);
                break;
            }
            labels::LabelRun run(product, *source, options(dpi));
            int page = 0;
            run.onError = [&](const labels::RecordError& e) {
                if (failed)
                    failed(e, page);
                return true;
            };
            labels::PageDrawing drawing;
            while (run.nextPage(drawing)) {
                if (!eachPage(drawing))
                    return;
                ++page;
            }
        } catch (const labels::LabelsError& e) {
            throw UserError(QString::fromUtf8(e.what()));
        }
    }
};

LabelRun::LabelRun(const labels::Product& product, const LabelsFromDataChoices& choices,
                   const BarCodeSnapshot& window)
    : d(std::make_unique<Impl>()) {
    d->product = product;
    d->choices = effectiveChoices(choices, window);
    d->windowData = window.data.toStdString();
    if (d->choices.barCodeField.trimmed().isEmpty())
        throw UserError(QStringLiteral("Choose the field or template of the bar code."));
    d->run(
        0,
        [this](const labels::RecordError& e, int page) {
            d->failures.push_back({qint64(e.line), fromUtf8(e.message), page, -1});
        },
        [this](const labels::PageDrawing& page) {
            for (const labels::LabelDrawing& label : page.labels)
                d->labelCount += label.blank ? 0 : 1;
            d->pages.push_back(page);
            return true;
        });
}

LabelRun::~LabelRun() = default;

int LabelRun::pageCount() const {
    return int(d->pages.size());
}

int LabelRun::labelCount() const {
    return d->labelCount;
}

const std::vector<LabelFailure>& LabelRun::failures() const {
    return d->failures;
}

QImage LabelRun::renderPage(int page, double dpi) const {
    if (page < 0 || page >= pageCount())
        return QImage();
    const labels::PageDrawing& drawing = d->pages[std::size_t(page)];
    CairoImage image(pageDots(drawing, dpi));
    image.draw(drawing, dpi, 0);
    return image.image;
}

bool LabelRun::writePdf(const QString& path, const RunProgress& progress,
                        const std::atomic<bool>& cancel) const {
    try {
        labels::PdfWriter writer(QFile::encodeName(path).toStdString());
        const int total = pageCount();
        for (int i = 0; i < total; ++i) {
            if (cancel)
                return false; // the writer removes its unfinished file
            writer.addPage(d->pages[std::size_t(i)]);
            if (progress)
                progress(i + 1, total);
        }
        writer.finish();
    } catch (const labels::LabelsError& e) {
        throw UserError(QString::fromUtf8(e.what()));
    }
    return true;
}

bool LabelRun::print(QPrinter& printer, const RunProgress& progress,
                     const std::atomic<bool>& cancel) const {
    // The labels laid out again for the printer's dots, so that every module
    // is a whole number of them, and each page drawn by the label module in
    // bands at that resolution.
    const int dpi = printer.resolution();
    constexpr int kBandRows = 256;
    QPainter painter;
    if (!painter.begin(&printer))
        throw UserError(QStringLiteral("The printer could not be started"));
    const int total = pageCount();
    int done = 0;
    bool stopped = false;
    d->run(dpi, {}, [&](const labels::PageDrawing& page) {
        if (cancel) {
            stopped = true;
            return false;
        }
        if (done > 0 && !printer.newPage()) {
            stopped = true;
            return false;
        }
        const QSize dots = pageDots(page, dpi);
        for (int top = 0; top < dots.height(); top += kBandRows) {
            CairoImage band(QSize(dots.width(), std::min(kBandRows, dots.height() - top)));
            band.draw(page, dpi, top);
            painter.drawImage(QPoint(0, top),
                              band.image.convertToFormat(QImage::Format_Grayscale8));
        }
        ++done;
        if (progress)
            progress(done, std::max(done, total));
        return printer.printerState() != QPrinter::Error;
    });
    if (stopped || cancel) {
        printer.abort();
        painter.end();
        if (cancel)
            return false;
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw UserError(QStringLiteral("The printer could not finish the labels"));
    return true;
}

QStringList LabelRun::batchArguments(const QString& output) const {
    const LabelsFromDataChoices& c = d->choices;
    QStringList args{QStringLiteral("--sheet"), fromUtf8(d->product.name())};
    switch (c.data) {
    case LabelDataKind::Csv:
        args << QStringLiteral("--data") << c.csvFile;
        break;
    case LabelDataKind::Sequence:
        args << QStringLiteral("--sequence") << sequenceText(sequenceOf(c));
        break;
    case LabelDataKind::BarCode:
        break; // the main window's data has no file to name
    }
    args << QStringLiteral("--barcode") << c.barCodeField;
    for (const QString& line : c.textLines)
        args << QStringLiteral("--text") << line;
    const std::string_view mode = InfoOf(c.mode).name;
    args << QStringLiteral("--mode") << QString::fromLatin1(mode.data(), qsizetype(mode.size()));
    if (c.uccEan)
        args << QStringLiteral("--ucc-ean");
    if (c.humanReadable)
        args << QStringLiteral("--human-readable");
    if (c.copies != 1)
        args << QStringLiteral("--copies") << QString::number(c.copies);
    if (c.firstPosition != 1)
        args << QStringLiteral("--first-position") << QString::number(c.firstPosition);
    args << QStringLiteral("--output") << output;
    return args;
}

} // namespace tavimo
