// The "Labels from Data" dialog's run over a large CSV file: the preview of
// one page lays out that page alone, whatever the size of the data, and the
// count goes through the records in constant memory.
//
// The file (generated at start into a temporary folder) has a header and N
// records that all fail in subset C (letters), the case that once froze the
// dialog for half a minute: 1,000 and 200,000 records. BM_PreviewFirstPage
// should take the same time for both; BM_PreviewLastPage reads the records
// before the last page without encoding them; BM_Count encodes every record;
// BM_DialogFailureList shows the dialog itself, which counts and lists them.
// rss_growth_kb is the growth of the process's peak resident memory over the
// benchmark (0 when the peak was reached before).
#include "labelrun.h"
#include "labelsfromdatadialog.h"

#include <tavimo/labels/sheets.h>

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>

#include <map>
#include <sys/resource.h>

using namespace tavimo;

namespace {

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The process's resident memory now, from /proc.
long rssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// The CSV file of `records` failing records, written once.
QString failingCsv(int records) {
    static std::map<int, QString> made;
    auto& path = made[records];
    if (path.isEmpty()) {
        path = folder().filePath(QStringLiteral("failing-%1.csv").arg(records));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        QByteArray block = "sku,name\n";
        for (int r = 1; r <= records; ++r) {
            block += "ABC" + QByteArray::number(r) + ",Item " + QByteArray::number(r) + "\n";
            if (block.size() > 1 << 20) {
                f.write(block);
                block.clear();
            }
        }
        f.write(block);
    }
    return path;
}

const labels::Product& sheet() {
    static const std::vector<labels::Product> sheets = labels::dialogSheets();
    for (const labels::Product& p : sheets)
        if (p.labelsPerSheet() == 30)
            return p;
    return sheets.front();
}

LabelsFromDataChoices choicesFor(int records) {
    LabelsFromDataChoices c;
    c.data = LabelDataKind::Csv;
    c.csvFile = failingCsv(records);
    c.barCodeField = QStringLiteral("{sku}");
    c.textLines = {QStringLiteral("{name}")};
    c.followWindow = false;
    c.mode = Mode::SubsetC;
    return c;
}

void BM_PreviewFirstPage(benchmark::State& state) {
    const LabelsFromDataChoices c = choicesFor(int(state.range(0)));
    const long before = peakRssKb();
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        LabelRun run(sheet(), c, BarCodeSnapshot());
        benchmark::DoNotOptimize(run.renderPage(0, 96, cancel));
    }
    state.counters["rss_growth_kb"] = double(peakRssKb() - before);
}
BENCHMARK(BM_PreviewFirstPage)->Arg(1000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_PreviewLastPage(benchmark::State& state) {
    const int records = int(state.range(0));
    const LabelsFromDataChoices c = choicesFor(records);
    const long before = peakRssKb();
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        LabelRun run(sheet(), c, BarCodeSnapshot());
        benchmark::DoNotOptimize(run.renderPage((records - 1) / 30, 96, cancel));
    }
    state.counters["rss_growth_kb"] = double(peakRssKb() - before);
}
BENCHMARK(BM_PreviewLastPage)->Arg(1000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_Count(benchmark::State& state) {
    const LabelsFromDataChoices c = choicesFor(int(state.range(0)));
    const long before = peakRssKb();
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        LabelRun run(sheet(), c, BarCodeSnapshot());
        qint64 failures = 0;
        run.count([&](const RunCount& n, std::vector<LabelFailure>&&) { failures = n.failures; },
                  cancel);
        if (failures != state.range(0))
            state.SkipWithError("not every record failed");
    }
    state.counters["rss_growth_kb"] = double(peakRssKb() - before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Count)->Arg(1000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The dialog itself, shown, counting the failing records and listing them:
// rss_growth_kb is how much the process's resident memory grew from before
// the dialog was made to the count's end (the dialog's own memory, its
// page, the list of failures; 1,000 records against 200,000 shows what the
// list costs), list_rows the rows its list holds. Run each size in a
// process of its own (--benchmark_filter) for figures free of the other's.
void BM_DialogFailureList(benchmark::State& state) {
    const int records = int(state.range(0));
    LabelsFromDataChoices c = choicesFor(records);
    c.product = QString::fromStdString(sheet().name());
    long growth = 0;
    int rows = 0;
    for (auto _ : state) {
        const long before = rssKb();
        QWidget window;
        LabelsFromDataDialog dialog(&window, SnapshotSource());
        dialog.applyChoices(c);
        dialog.show();
        QElapsedTimer waited;
        waited.start();
        while ((dialog.counting() || !dialog.run() || dialog.drawingPage()) &&
               waited.elapsed() < 600000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        QApplication::processEvents();
        growth = rssKb() - before;
        rows = dialog.findChild<QListView*>(QStringLiteral("failureList"))->model()->rowCount();
        if (dialog.runCount().failures != records)
            state.SkipWithError("not every record failed");
    }
    state.counters["rss_growth_kb"] = double(growth);
    state.counters["list_rows"] = rows;
}
BENCHMARK(BM_DialogFailureList)->Arg(1000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // The dialog is shown without a display unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
