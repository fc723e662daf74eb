// Vector bar codes: an SSCC-18 as GS1-128 with its human-readable line, module
// 0.33 mm, bars 15 mm high, as SVG, EPS and PDF. Drawing and writing in one
// process; one file as a whole process (tavimo-encode --export, run 40 times
// in a row) against zint -o; 500 files in one process (tavimo-encode --export
// PATTERN) against zint --batch; file sizes beside zint's.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "childprocess.h"

#include <tavimo/encoder.h>

#include <tavimo/picture/exportchoices.h>
#include <tavimo/picture/vectorwriter.h>

namespace {

constexpr std::string_view kData = "(00)012345678901234560";
// Both the number of lines ItemsFile writes and the divisor RunFiles gets for a batch, so the two
// stay in step.
constexpr int kBatchItems = 500;
constexpr int kProcessRuns = 40;

// Made at first use and shared by the benchmarks here, so their file names must differ: w. for
// in-process files, t for tavimo-encode and z for zint.
tavimo::bench::OutputFolder& Folder() {
    static tavimo::bench::OutputFolder folder("tavimo-vbench");
    return folder;
}

// The SSCC of item i, check digit included: (00) and 18 digits.
std::string Item(int i) {
    // Room for 17 digits and the terminator: 13 fixed ones and i padded to four, so i may not pass
    // 9999. Item 1 gives 01234567890120001.
    char digits[18];
    std::snprintf(digits, sizeof digits, "0123456789012%04d", i);
    tavimo::Options options;
    options.mode = tavimo::Mode::SSCC18;
    // The range stops at 17, leaving out the terminator. SSCC18 mode is used here for its check
    // digit alone; the bars of this encoding are dropped.
    const tavimo::Encoding e = tavimo::Encode(std::u32string(digits, digits + 17), options);
    return std::string("(00)") + digits + char(e.mod10Digit);
}

long FileBytes(const std::string& path) {
    // Opened at the end, so the read position is the size; a file that cannot be opened gives -1.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? long(in.tellg()) : -1;
}

void InProcess(benchmark::State& state, tavimo::ImageFormat format, const char* name) {
    tavimo::Options options;
    options.mode = tavimo::Mode::GS1;
    // Encoded once, before the loop, so the timing covers layout and writing but not the encoding.
    const tavimo::Encoding e = tavimo::Encode(std::u32string(kData.begin(), kData.end()), options);
    const std::string path = Folder().path(name);
    try {
        for (auto _ : state) {
            const tavimo::VectorLayout layout = tavimo::vectorLayout(
                e, tavimo::Mode::GS1, true, 0.33 * tavimo::kPointsPerMm, 15 * tavimo::kPointsPerMm);
            tavimo::writeVector(layout, path, format);
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    state.counters["file_bytes"] = double(FileBytes(path));
}

void BM_WriteSvg(benchmark::State& state) {
    InProcess(state, tavimo::ImageFormat::Svg, "w.svg");
}
void BM_WriteEps(benchmark::State& state) {
    InProcess(state, tavimo::ImageFormat::Eps, "w.eps");
}
void BM_WritePdf(benchmark::State& state) {
    InProcess(state, tavimo::ImageFormat::Pdf, "w.pdf");
}

// Runs the command once per iteration; it writes files files, the first (or
// only) one at path.
void RunFiles(benchmark::State& state, std::vector<std::string> args, const std::string& path,
              int files) {
    double cpuSeconds = 0;
    for (auto _ : state) {
        // cpuSeconds grows with each run and is divided by the iterations below. After
        // SkipWithError the loop has to be left by hand.
        if (tavimo::bench::RunQuietly(args, cpuSeconds) != 0) {
            state.SkipWithError(("cannot run " + args[0]).c_str());
            break;
        }
    }
    if (state.error_occurred())
        return;
    // An exit status of 0 does not prove that a file was written: a missing one gives -1 here and
    // an empty one 0.
    if (FileBytes(path) <= 0) {
        state.SkipWithError(("no file from " + args[0]).c_str());
        return;
    }
    // Three iterations of 500 files that took 6 CPU seconds give 6 / 3 / 500 = 0.004 s, reported
    // as 4 ms per file and 250 files per CPU second.
    const double perFile = cpuSeconds / double(state.iterations()) / files;
    state.counters["child_cpu_ms_per_file"] = 1000 * perFile;
    state.counters["files_per_cpu_s"] = 1 / perFile;
    state.counters["file_bytes"] = double(FileBytes(path));
}

std::string ItemsFile(const char* name, bool zint) {
    const std::string path = Folder().path(name);
    std::ofstream out(path);
    // Counts from 1 because the batch callers look for output number 0001 as the first file.
    for (int i = 1; i <= kBatchItems; ++i) {
        std::string item = Item(i);
        if (zint) // zint's GS1 brackets are square
            item = "[00]" + item.substr(4);
        out << item << '\n';
    }
    // The stream is closed as the function returns, so the lines are on file before the caller
    // starts the child.
    return path;
}

#ifdef TAVIMO_ENCODE_PATH
std::vector<std::string> Tavimo(std::vector<std::string> more) {
    // The same module width and bar height as InProcess uses, so the in-process and whole-command
    // figures describe the same drawing.
    std::vector<std::string> args{TAVIMO_ENCODE_PATH, "--mode", "GS1",          "--human-readable",
                                  "--module",         "0.33mm", "--bar-height", "15mm"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

void Process(benchmark::State& state, const char* suffix) {
    // The path is passed twice: to the command as its output and to RunFiles for the size check.
    const std::string path = Folder().path(std::string("t.") + suffix);
    RunFiles(state, Tavimo({"--export", path, std::string(kData)}), path, 1);
}
void Batch(benchmark::State& state, const char* suffix) {
    // The items file is written while the arguments are built, before the timed loop starts. The
    // name to check must match what the pattern makes of item 1: {n:4} becomes 0001.
    RunFiles(state,
             Tavimo({"--input", ItemsFile("t-items.txt", false), "--export",
                     Folder().path(std::string("t-{n:4}.") + suffix)}),
             Folder().path(std::string("t-0001.") + suffix), kBatchItems);
}
void BM_ProcessTavimoSvg(benchmark::State& state) {
    Process(state, "svg");
}
void BM_ProcessTavimoEps(benchmark::State& state) {
    Process(state, "eps");
}
void BM_BatchTavimoSvg(benchmark::State& state) {
    Batch(state, "svg");
}
void BM_BatchTavimoEps(benchmark::State& state) {
    Batch(state, "eps");
}
// The work happens in a child, which the benchmark's default CPU clock does not count, so real
// time is used. The fixed count keeps the number of process starts the same for both programs.
BENCHMARK(BM_ProcessTavimoSvg)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kProcessRuns);
BENCHMARK(BM_ProcessTavimoEps)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kProcessRuns);
// Three iterations are already 1,500 files.
BENCHMARK(BM_BatchTavimoSvg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BatchTavimoEps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif

// zint's GS1-128 of the same SSCC, its defaults otherwise (X of 1 unit, the
// human-readable text on).
void ZintProcess(benchmark::State& state, const char* suffix) {
    const std::string path = Folder().path(std::string("z.") + suffix);
    RunFiles(state, {"zint", "-b", "GS1_128", "--gs1", "-d", "[00]012345678901234560", "-o", path},
             path, 1);
}
void ZintBatch(benchmark::State& state, const char* suffix) {
    // In batch mode zint replaces the tildes with the item's number, padded with zeros: z~~~~
    // becomes z0001 for the first line.
    RunFiles(state,
             {"zint", "-b", "GS1_128", "--gs1", "--batch",
              "--input=" + ItemsFile("z-items.txt", true), "-o",
              Folder().path(std::string("z~~~~.") + suffix)},
             Folder().path(std::string("z0001.") + suffix), kBatchItems);
}
void BM_ProcessZintSvg(benchmark::State& state) {
    ZintProcess(state, "svg");
}
void BM_ProcessZintEps(benchmark::State& state) {
    ZintProcess(state, "eps");
}
void BM_BatchZintSvg(benchmark::State& state) {
    ZintBatch(state, "svg");
}
void BM_BatchZintEps(benchmark::State& state) {
    ZintBatch(state, "eps");
}

// No UseRealTime here: the drawing and writing run in this process, so its own CPU time measures
// them.
BENCHMARK(BM_WriteSvg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteEps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessZintSvg)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kProcessRuns);
BENCHMARK(BM_ProcessZintEps)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kProcessRuns);
BENCHMARK(BM_BatchZintSvg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BatchZintEps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

// Stays outside the namespace because it defines main, which must be global.
BENCHMARK_MAIN();
