#include "labelrun.h"

#include "platform.h"
#include "usererror.h"

#include <tavimo/modes.h>

#include <tavimo/labels/design.h>
#include <tavimo/labels/records.h>
#include <tavimo/labels/render.h>
#include <tavimo/labels/run.h>
#include <tavimo/labels/sheets.h>

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QRegularExpression>

#include <cairo.h>
#include <chrono>
#include <climits>
#include <unordered_map>
#include <cmath>
#include <optional>

namespace tavimo {

namespace {

QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The most failures count() hands over at once (a page's more).
constexpr std::size_t kFailureBatch = 2048;

// How much of a CSV file is looked at to tell text from other files.
constexpr qint64 kSniffBytes = 64 * 1024;

// Refuses a CSV file that is empty or holds NUL bytes (a picture, a
// spreadsheet's own file): its "records" would make pages of blank labels.
void checkCsvFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("CSV file: %1 cannot be read: %2")
                            .arg(path, file.errorString()));
    const QByteArray start = file.read(kSniffBytes);
    if (start.isEmpty())
        throw UserError(QStringLiteral("CSV file: %1 is empty.").arg(path));
    if (start.contains('\0'))
        throw UserError(
            QStringLiteral("CSV file: %1 is not a text file. Choose a CSV file saved as text.")
                .arg(path));
}

labels::CsvOptions csvOptions(const LabelsFromDataChoices& c) {
    labels::CsvOptions o;
    o.delimiter = c.csvDelimiter;
    o.header = c.csvHeader;
    return o;
}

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

// A design without a merge: its one label, from a record of no fields.
class OneRecord : public labels::RecordSource {
public:
    const std::vector<std::string>& fieldNames() const override { return names; }
    bool next(labels::Record& record) override {
        if (done)
            return false;
        done = true;
        record = labels::Record{};
        record.line = 1;
        return true;
    }

private:
    std::vector<std::string> names;
    bool done = false;
};

// The records as the dialog hands them to the label module: the first
// `skip` read and passed over (they go on pages before the one wanted), the
// text lines that are constant added as fields of their own, and the end
// reached early when the run is cancelled.
class DialogRecords : public labels::RecordSource {
public:
    // limit: how many records after the skipped ones; negative for all.
    DialogRecords(labels::RecordSource& inner, std::vector<std::string> constants,
                  qint64 skip, qint64 limit, const std::atomic<bool>* cancel)
        : inner(inner), constants(std::move(constants)), skip(skip), limit(limit),
          cancel(cancel) {
        names = inner.fieldNames();
        width = names.size();
        for (std::size_t i = 0; i < this->constants.size(); ++i)
            names.push_back(constantName(i));
    }
    static std::string constantName(std::size_t i) {
        return "\x1f" "constant" + std::to_string(i);
    }
    const std::vector<std::string>& fieldNames() const override { return names; }
    bool next(labels::Record& record) override {
        for (; skip > 0; --skip)
            if (stopped() || !inner.next(record))
                return false;
        if (limit == 0 || stopped() || !inner.next(record))
            return false;
        if (limit > 0)
            --limit;
        if (!constants.empty()) {
            record.fields.resize(std::max(record.fields.size(), width + constants.size()));
            for (std::size_t i = 0; i < constants.size(); ++i)
                record.fields[width + i] = constants[i];
        }
        return true;
    }

private:
    bool stopped() const { return cancel && cancel->load(std::memory_order_relaxed); }

    labels::RecordSource& inner;
    std::vector<std::string> constants;
    std::vector<std::string> names;
    std::size_t width = 0;
    qint64 skip;
    qint64 limit;
    const std::atomic<bool>* cancel;
};

// A text line without braces is printed as written: the dialog's rule,
// shown beside the text lines, is that fields are named in braces.
bool isConstant(const QString& line) {
    return !line.contains(QLatin1Char('{')) && !line.contains(QLatin1Char('}'));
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

    // Draws a page at dpi (drawPage draws it in points), its row top at the
    // image's first row.
    void draw(const std::function<void(cairo_t*)>& drawPage, double dpi, int top) {
        cairo_save(cr);
        cairo_translate(cr, 0, -top);
        cairo_scale(cr, dpi / labels::kPointsPerInch, dpi / labels::kPointsPerInch);
        drawPage(cr);
        cairo_restore(cr);
        cairo_surface_flush(surface);
    }
};

QSize pageDots(double width, double height, double dpi) {
    return QSize(int(std::ceil(width * dpi / labels::kPointsPerInch - 1e-6)),
                 int(std::ceil(height * dpi / labels::kPointsPerInch - 1e-6)));
}

int goodLabels(const labels::PageDrawing& page) {
    int n = 0;
    for (const labels::LabelDrawing& label : page.labels)
        n += label.blank ? 0 : 1;
    return n;
}

int goodLabels(const labels::DesignPage& page) {
    int n = 0;
    for (const auto& label : page.labels)
        n += label ? 1 : 0;
    return n;
}

} // namespace

CsvHead readCsvHead(const QString& path, int rows, const LabelsFromDataChoices& choices) {
    checkCsvFile(path);
    CsvHead head;
    try {
        std::unique_ptr<labels::RecordSource> source =
            labels::openCsvFile(QFile::encodeName(path).toStdString(), csvOptions(choices));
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
        throw UserError(QStringLiteral("CSV file: ") + QString::fromUtf8(e.what()));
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

QStringList templateFields(const QString& text) {
    QStringList fields;
    static const QRegularExpression field(QStringLiteral("\\{([^{}]*)\\}"));
    QString plain = text;
    plain.replace(QStringLiteral("{{"), QStringLiteral("  "));
    plain.replace(QStringLiteral("}}"), QStringLiteral("  "));
    for (const QRegularExpressionMatch& m : field.globalMatch(plain))
        fields << m.captured(1);
    return fields;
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
    labels::Sequence sequence;
    int perSheet = 1;
    // The gLabels project drawn in the place of the fixed layout, when the
    // choices take one.
    std::optional<labels::Design> design;
    // The resolution Save lays the labels out for (0: any); a print takes
    // the printer's own.
    int saveDpi() const { return std::max(0, choices.dpi); }

    // The records, the label module's run over them (the fixed layout's or
    // the design's), the page it made last, and how many pages of that run
    // come before the page wanted.
    struct Stream {
        std::unique_ptr<labels::RecordSource> base;
        std::unique_ptr<DialogRecords> records;
        std::unique_ptr<labels::LabelRun> run;
        std::unique_ptr<labels::DesignRun> designRun;
        labels::PageDrawing page;
        labels::DesignPage designPage;
        int discard = 0;

        bool step() { return run ? run->nextPage(page) : designRun->nextPage(designPage); }
        bool next() {
            for (; discard > 0; --discard)
                if (!step())
                    return false;
            return step();
        }
        double width() const { return run ? page.width : designPage.width; }
        double height() const { return run ? page.height : designPage.height; }
        QSize dots(double dpi) const { return pageDots(width(), height(), dpi); }
        int good() const { return run ? goodLabels(page) : goodLabels(designPage); }
        void draw(cairo_t* cr) const {
            if (run)
                labels::drawPage(cr, page);
            else
                designRun->drawPage(cr, designPage);
        }
        std::size_t recordCount() const { return run ? run->records() : designRun->records(); }
        std::size_t failureCount() const { return run ? run->failures() : designRun->failures(); }
        void setOnError(std::function<bool(const labels::RecordError&)> f) {
            if (run)
                run->onError = std::move(f);
            else
                designRun->onError = std::move(f);
        }
        // The page on writer: the fixed layout's as tavimo-labels writes it,
        // the design's as tavimo-labels --design does.
        void write(labels::PdfWriter& writer) const {
            if (run)
                writer.addPage(page);
            else
                writer.addPage(designPage.width, designPage.height,
                               [this](cairo_t* cr) { designRun->drawPage(cr, designPage); });
        }
    };

    labels::DesignOptions designOptions(int dpi) const {
        labels::DesignOptions o;
        o.copies = choices.copies;
        o.firstPosition = choices.firstPosition;
        o.outlines = choices.outlines;
        o.dpi = dpi;
        return o;
    }

    labels::RunOptions options(int dpi) const {
        labels::RunOptions o;
        o.barcode = choices.barCodeField.toStdString();
        for (int i = 0, constant = 0; i < choices.textLines.size(); ++i) {
            const QString& line = choices.textLines[i];
            if (isConstant(line) && !line.isEmpty())
                o.text.push_back("{" + DialogRecords::constantName(std::size_t(constant++)) + "}");
            else
                o.text.push_back(line.toStdString());
        }
        o.encoder.mode = choices.mode;
        o.encoder.uccEan = choices.uccEan;
        o.encoder.noQuotes = choices.noQuotes;
        o.humanReadable = choices.humanReadable;
        o.copies = choices.copies;
        o.firstPosition = choices.firstPosition;
        o.style.dpi = dpi;
        o.style.outlines = choices.outlines;
        if (choices.textSize > 0)
            o.style.textSize = choices.textSize;
        if (choices.moduleMm > 0)
            o.style.module = choices.moduleMm * labels::kPointsPerMm;
        return o;
    }

    std::vector<std::string> constants() const {
        std::vector<std::string> values;
        for (const QString& line : choices.textLines)
            if (isConstant(line) && !line.isEmpty())
                values.push_back(line.toStdString());
        return values;
    }

    std::unique_ptr<labels::RecordSource> openData() const {
        if (design && choices.data == LabelDataKind::Csv) {
            // The dialog's CSV file in the place of the project's merge, read
            // as tavimo-labels --design --data reads it; without one, the
            // project's merge, or its one label.
            if (choices.csvFile.isEmpty()) {
                std::unique_ptr<labels::RecordSource> merge = labels::openDesignMerge(*design);
                if (!merge)
                    return std::make_unique<OneRecord>();
                return merge;
            }
            labels::CsvOptions csv =
                design->merge.type.empty() ? labels::CsvOptions{} : labels::designCsvOptions(*design);
            if (choices.csvDelimiter != 0)
                csv.delimiter = choices.csvDelimiter;
            if (!choices.csvHeader)
                csv.header = false;
            return labels::openCsvFile(QFile::encodeName(choices.csvFile).toStdString(), csv);
        }
        switch (choices.data) {
        case LabelDataKind::Csv:
            return labels::openCsvFile(QFile::encodeName(choices.csvFile).toStdString(),
                                       csvOptions(choices));
        case LabelDataKind::Sequence:
            return labels::openSequence(sequence);
        case LabelDataKind::BarCode:
            return std::make_unique<RepeatedRecord>(windowData, choices.sequenceCount);
        }
        return nullptr;
    }

    // A run whose first page is `page` (from 0), laid out for dpi (0: any
    // module). The records of the pages before it are read, not encoded: a
    // record takes `copies` places whether it fails or not, so where each
    // record goes follows from its number. A record whose copies started on
    // an earlier page is started that many places before the page, on pages
    // that are then passed over.
    std::unique_ptr<Stream> open(int page, int dpi, const std::atomic<bool>* cancel) const {
        auto s = std::make_unique<Stream>();
        const qint64 first = choices.firstPosition - 1;
        const qint64 copies = std::max(1, choices.copies);
        const qint64 slot = qint64(page) * perSheet;
        qint64 skip = 0;
        labels::RunOptions o = options(dpi);
        if (slot > first) {
            skip = (slot - first) / copies;
            const qint64 used = (slot - first) % copies; // copies of that record before the page
            const qint64 onLastPage = used % perSheet;
            o.firstPosition = onLastPage == 0 ? 1 : int(perSheet - onLastPage + 1);
            s->discard = int(used / perSheet) + (onLastPage == 0 ? 0 : 1);
        }
        // The record range of a CSV file: records before it passed over,
        // and none after it.
        qint64 limit = -1;
        if (choices.data == LabelDataKind::Csv) {
            const qint64 before = std::max<qint64>(0, choices.recordFrom - 1);
            if (choices.recordTo > 0)
                limit = std::max<qint64>(0, choices.recordTo - before - skip);
            skip += before;
        }
        s->base = openData();
        if (design) {
            s->records = std::make_unique<DialogRecords>(*s->base, std::vector<std::string>{},
                                                         skip, limit, cancel);
            labels::DesignOptions options = designOptions(dpi);
            options.firstPosition = o.firstPosition;
            s->designRun =
                std::make_unique<labels::DesignRun>(*design, s->records.get(), options);
            return s;
        }
        s->records = std::make_unique<DialogRecords>(*s->base, constants(), skip, limit, cancel);
        s->run = std::make_unique<labels::LabelRun>(product, *s->records, std::move(o));
        return s;
    }

    // Runs the selected pages through sink, laid out for dpi.
    bool eachPage(const PageSelection& selection, int dpi, const std::atomic<bool>& cancel,
                  RunCount* count,
                  const std::function<void(const Stream&)>& sink) const {
        const int first = selection.from > 0 ? selection.from - 1 : 0;
        const int last = selection.to > 0 ? selection.to - 1 : INT_MAX;
        const int copies = std::max(1, selection.copies);
        const bool collate = selection.collate || copies == 1;
        for (int pass = 0; pass < (collate ? copies : 1); ++pass) {
            std::unique_ptr<Stream> s = open(first, dpi, &cancel);
            if (pass == 0 && count)
                s->setOnError([count](const labels::RecordError&) {
                    ++count->failures;
                    return true;
                });
            for (int p = first; p <= last && s->next(); ++p) {
                if (cancel)
                    return false;
                for (int k = 0; k < (collate ? 1 : copies); ++k)
                    sink(*s);
                if (pass == 0 && count) {
                    ++count->pages;
                    count->labels += s->good();
                }
            }
            if (cancel)
                return false;
            if (pass == 0 && count)
                count->records = qint64(s->recordCount());
        }
        return true;
    }

    // The selected pages as a PDF file, laid out for dpi (0: any module).
    bool writePdf(const QString& path, const PageSelection& pages, int dpi,
                  const RunProgress& progress, const std::atomic<bool>& cancel,
                  RunCount* count) const {
        try {
            // Unfinished, the writer removes its temporary file and the old
            // file stays.
            labels::PdfWriter writer(QFile::encodeName(path).toStdString());
            int done = 0;
            if (!eachPage(pages, dpi, cancel, count, [&](const Stream& page) {
                    page.write(writer);
                    if (progress)
                        progress(++done, 0);
                }))
                return false;
            if (writer.pages() == 0)
                throw UserError(QStringLiteral("There are no pages to save in that range."));
            writer.finish();
        } catch (const labels::LabelsError& e) {
            throw UserError(QString::fromUtf8(e.what()));
        }
        return true;
    }
};

LabelRun::LabelRun(const labels::Product& product, const LabelsFromDataChoices& choices,
                   const BarCodeSnapshot& window, const labels::Catalogue* catalogue)
    : d(std::make_unique<Impl>()) {
    d->product = product;
    d->choices = effectiveChoices(choices, window);
    d->windowData = window.data.toStdString();
    const LabelsFromDataChoices& c = d->choices;
    if (c.useDesign) {
        // The project read as tavimo-labels --design reads it: what cannot
        // be drawn is refused here, naming the object.
        if (c.designFile.isEmpty())
            throw UserError(QStringLiteral("Design: choose the gLabels project of the labels "
                                           "(Browse...)."));
        std::optional<labels::Catalogue> own;
        try {
            d->design = labels::loadDesign(
                QFile::encodeName(c.designFile).toStdString(), [&]() -> const labels::Catalogue& {
                    if (catalogue)
                        return *catalogue;
                    if (!own)
                        own = labels::standardCatalogue(
                            QFile::encodeName(c.sheetsFile).toStdString());
                    return *own;
                });
        } catch (const labels::LabelsError& e) {
            throw UserError(QStringLiteral("Design: ") + QString::fromUtf8(e.what()));
        }
        d->product = d->design->product;
    }
    d->perSheet = std::max<int>(1, int(d->product.labels().size()));
    switch (c.data) {
    case LabelDataKind::Csv:
        if (c.csvFile.isEmpty() && d->design)
            break; // the project's own merge
        if (c.csvFile.isEmpty())
            throw UserError(QStringLiteral("CSV file: choose the file of the labels' data "
                                           "(Browse...), or numbers or the window's bar code."));
        checkCsvFile(c.csvFile);
        if (c.recordTo > 0 && c.recordTo < c.recordFrom)
            throw UserError(QStringLiteral("Records: the last record (%1) comes before the "
                                           "first (%2).")
                                .arg(c.recordTo)
                                .arg(c.recordFrom));
        break;
    case LabelDataKind::Sequence: {
        static const QRegularExpression digits(
            QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,18}")));
        if (!digits.match(c.sequenceFirst).hasMatch())
            throw UserError(QStringLiteral("First number: type a whole number of 1 to 18 digits."));
        d->sequence.start = c.sequenceFirst.toLongLong();
        d->sequence.count = c.sequenceCount;
        d->sequence.step = c.sequenceStep;
        d->sequence.width = std::max(int(c.sequenceFirst.size()), c.sequenceDigits);
        break;
    }
    case LabelDataKind::BarCode:
        if (window.data.isEmpty())
            throw UserError(QStringLiteral("The data box of the main window is empty: type the "
                                           "bar code's data there."));
        break;
    }
    if (d->design) {
        // The project's fields against the data's, the first position
        // against its sheet.
        try {
            d->open(0, 0, nullptr);
        } catch (const labels::LabelsError& e) {
            const QString box = QString::fromUtf8(e.what()).startsWith(QStringLiteral("the first position"))
                                    ? QStringLiteral("Start at label: ")
                                    : QStringLiteral("Design: ");
            throw UserError(box + QString::fromUtf8(e.what()));
        }
        return;
    }
    if (c.barCodeField.trimmed().isEmpty())
        throw UserError(QStringLiteral("Bar code: choose the field or template of the bar code."));
    // Each template against the data's fields, so that the message names its box.
    try {
        std::unique_ptr<labels::RecordSource> data = d->openData();
        const std::vector<std::string>& names = data->fieldNames();
        try {
            labels::FieldTemplate(c.barCodeField.toStdString(), names);
        } catch (const labels::LabelsError& e) {
            throw UserError(QStringLiteral("Bar code: ") + QString::fromUtf8(e.what()));
        }
        for (int i = 0; i < c.textLines.size(); ++i) {
            if (isConstant(c.textLines[i]))
                continue;
            try {
                labels::FieldTemplate(c.textLines[i].toStdString(), names);
            } catch (const labels::LabelsError& e) {
                throw UserError(QStringLiteral("Text line %1: ").arg(i + 1) +
                                QString::fromUtf8(e.what()));
            }
        }
        d->open(0, 0, nullptr);
    } catch (const labels::LabelsError& e) {
        const QString box = c.data == LabelDataKind::Csv ? QStringLiteral("CSV file: ")
                                                         : QStringLiteral("Start at label: ");
        throw UserError(box + QString::fromUtf8(e.what()));
    }
}

LabelRun::~LabelRun() = default;

const LabelsFromDataChoices& LabelRun::choices() const {
    return d->choices;
}

int LabelRun::labelsPerSheet() const {
    return d->perSheet;
}

const labels::Product& LabelRun::product() const {
    return d->product;
}

bool LabelRun::count(
    const std::function<void(const RunCount&, std::vector<LabelFailure>&&)>& report,
    const std::atomic<bool>& cancel) const {
    using Clock = std::chrono::steady_clock;
    try {
        std::unique_ptr<Impl::Stream> s = d->open(0, 0, &cancel);
        const qint64 first = d->choices.firstPosition - 1;
        const qint64 copies = std::max(1, d->choices.copies);
        RunCount n;
        std::vector<LabelFailure> found;
        found.reserve(kFailureBatch);
        // Records fail mostly for a few reasons: each message's text is made
        // once and shared by every failure that has it.
        std::unordered_map<std::string, QString> messages;
        s->setOnError([&](const labels::RecordError& e) {
            const qint64 index = qint64(s->recordCount()) - 1;
            const qint64 slot = first + index * copies;
            auto known = messages.find(e.message);
            if (known == messages.end()) {
                if (messages.size() > 1000)
                    messages.clear();
                known = messages.emplace(e.message, fromUtf8(e.message)).first;
            }
            found.push_back({qint64(e.line), known->second, int(slot / d->perSheet),
                             int(slot % d->perSheet), index});
            return true;
        });
        if (s->designRun)
            s->designRun->onWarning = [&n](const std::string& message) {
                if (!n.warning.isEmpty())
                    return;
                n.warning = fromUtf8(message);
                // The command line's way to refuse it is not the dialog's.
                n.warning.remove(QStringLiteral(" (--min-module refuses it)"));
            };
        const auto update = [&] {
            n.records = qint64(s->recordCount());
            n.failures = qint64(s->failureCount());
            n.labels = (n.records - n.failures) * copies;
        };
        auto due = Clock::now() + std::chrono::milliseconds(50);
        while (s->next()) {
            if (cancel)
                return false;
            ++n.pages;
            // Now and then, and whenever a batch of failures is made: a
            // run of nothing but failures hands them over in small
            // batches, not tens of thousands at once.
            if (Clock::now() >= due || found.size() >= kFailureBatch) {
                update();
                report(n, std::move(found));
                found.clear();
                found.reserve(kFailureBatch);
                due = Clock::now() + std::chrono::milliseconds(100);
            }
        }
        if (cancel)
            return false;
        update();
        report(n, std::move(found));
    } catch (const labels::LabelsError& e) {
        throw UserError(QStringLiteral("CSV file: ") + QString::fromUtf8(e.what()));
    }
    return true;
}

QImage LabelRun::renderPage(int page, double dpi, const std::atomic<bool>& cancel) const {
    if (page < 0)
        return QImage();
    try {
        std::unique_ptr<Impl::Stream> s = d->open(page, 0, &cancel);
        if (!s->next() || cancel)
            return QImage();
        CairoImage image(s->dots(dpi));
        image.draw([&s](cairo_t* cr) { s->draw(cr); }, dpi, 0);
        return image.image;
    } catch (const labels::LabelsError& e) {
        throw UserError(QStringLiteral("CSV file: ") + QString::fromUtf8(e.what()));
    }
}

bool LabelRun::writePdf(const QString& path, const PageSelection& pages,
                        const RunProgress& progress, const std::atomic<bool>& cancel,
                        RunCount* count) const {
    return d->writePdf(path, pages, d->saveDpi(), progress, cancel, count);
}

namespace {

// The CUPS options that keep a print job to what the print dialog chose: its
// paper (the sheet's, unless the user chose another), its sides, and the
// pages at their size, neither shrunk to the printer's margins nor moved,
// so that the labels stand where the sheet has them.
QStringList queueOptions(const QPrinter& printer) {
    QStringList options;
    const QPageSize paper = printer.pageLayout().pageSize();
    if (paper.isValid()) {
        if (paper.id() != QPageSize::Custom) {
            options << QStringLiteral("media=") + paper.key();
        } else {
            const QSizeF points = paper.size(QPageSize::Point);
            options << QStringLiteral("media=Custom.%1x%2")
                           .arg(QString::number(points.width(), 'f', 2),
                                QString::number(points.height(), 'f', 2));
        }
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        break;
    case QPrinter::DuplexShortSide:
        options << QStringLiteral("sides=two-sided-short-edge");
        break;
    case QPrinter::DuplexAuto:
    case QPrinter::DuplexLongSide:
        options << QStringLiteral("sides=two-sided-long-edge");
        break;
    }
    options << QStringLiteral("print-scaling=none");
    return options;
}

} // namespace

bool LabelRun::print(QPrinter& printer, const RunProgress& progress,
                     const std::atomic<bool>& cancel, RunCount* count) const {
    PageSelection pages;
    if (printer.printRange() == QPrinter::PageRange) {
        pages.from = printer.fromPage();
        pages.to = printer.toPage();
    }
    pages.copies = std::max(1, printer.copyCount());
    pages.collate = printer.collateCopies();
    // A PDF file gets the vector pages; copies are the program's to make.
    const QString queue = platform().printQueue(printer);
    if (queue.isEmpty()) {
        if (printer.outputFileName().isEmpty())
            throw UserError(QStringLiteral("The print dialog chose neither a printer nor a file"));
        return writePdf(printer.outputFileName(), pages, progress, cancel, count);
    }
    // A printer gets vector pages too: the chosen pages once, written as
    // Save writes them into a file of its own, which the queue takes as it
    // is (CUPS converts PDF for any printer) with the copies to make. Unless
    // the dialog sets a resolution, the labels are laid out for the
    // printer's, so that every module is a whole number of its dots. The
    // file goes when the queue has it, or when the run stops.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tavimo-print-XXXXXX"));
    if (!folder.isValid())
        throw UserError(QStringLiteral("The labels could not be printed: no temporary file "
                                       "could be made (%1)")
                            .arg(folder.errorString()));
    const QString file = folder.filePath(QStringLiteral("labels.pdf"));
    PageSelection once = pages;
    once.copies = 1;
    const int dpi = d->saveDpi() > 0 ? d->saveDpi() : std::max(0, printer.resolution());
    if (!d->writePdf(file, once, dpi, progress, cancel, count))
        return false;
    if (cancel)
        return false;
    PrintJob job;
    job.queue = queue;
    job.file = file;
    job.title = printer.docName().isEmpty() ? QStringLiteral("Labels") : printer.docName();
    job.copies = pages.copies;
    job.collate = pages.collate;
    job.options = queueOptions(printer);
    const QString failure = platform().printPdf(job);
    if (!failure.isEmpty())
        throw UserError(failure);
    return true;
}

namespace {

// A sequence as tavimo-labels' --sequence takes it: START:COUNT:STEP, the
// start with its digits.
QString sequenceArgument(const labels::Sequence& s) {
    return QStringLiteral("%1:%2:%3")
        .arg(s.start, s.width, 10, QLatin1Char('0'))
        .arg(s.count)
        .arg(s.step);
}

} // namespace

QStringList LabelRun::batchArguments(const QString& output) const {
    const LabelsFromDataChoices& c = d->choices;
    if (d->design) {
        QStringList args{QStringLiteral("--design"), c.designFile};
        if (c.data == LabelDataKind::Csv && !c.csvFile.isEmpty())
            args << QStringLiteral("--data") << c.csvFile;
        if (c.data == LabelDataKind::Sequence)
            args << QStringLiteral("--sequence") << sequenceArgument(d->sequence);
        if (c.copies != 1)
            args << QStringLiteral("--copies") << QString::number(c.copies);
        if (c.firstPosition != 1)
            args << QStringLiteral("--first-position") << QString::number(c.firstPosition);
        if (c.outlines)
            args << QStringLiteral("--outlines");
        if (c.dpi > 0)
            args << QStringLiteral("--dpi") << QString::number(c.dpi);
        args << QStringLiteral("--output") << output;
        return args;
    }
    QStringList args{QStringLiteral("--sheet"), fromUtf8(d->product.name())};
    switch (c.data) {
    case LabelDataKind::Csv:
        args << QStringLiteral("--data") << c.csvFile;
        break;
    case LabelDataKind::Sequence:
        args << QStringLiteral("--sequence") << sequenceArgument(d->sequence);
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
    if (c.outlines)
        args << QStringLiteral("--outlines");
    if (c.textSize != LabelsFromDataChoices().textSize)
        args << QStringLiteral("--text-size") << QString::number(c.textSize);
    if (c.moduleMm > 0)
        args << QStringLiteral("--module") << QString::number(c.moduleMm) + QStringLiteral("mm");
    if (c.dpi > 0)
        args << QStringLiteral("--dpi") << QString::number(c.dpi);
    args << QStringLiteral("--output") << output;
    return args;
}

} // namespace tavimo
