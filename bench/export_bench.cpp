// The picture export of an SSCC-18 bar code with its human-readable line at
// 1200 dpi, Width 22, height D: the rendering alone, rendering and writing in
// each format, and the whole command beside zint making a GS1-128 PNG of
// about the same pixel size: one picture as a process (tavimo-encode --export
// against zint -o), and 500 pictures in one process (tavimo-encode --export
// PATTERN against zint --batch). Plain C++: no Qt anywhere.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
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
#include <tavimo/picture/exportrender.h>
#include <tavimo/picture/imagewriters.h>

namespace {

// The SSCC-18 item without its check digit, as typed into the window.
constexpr std::string_view kData = "01234567890123456";
constexpr int kWidthPoints = 22;
constexpr int kDpi = 1200;
constexpr int kBatchItems = 500;

// zint's GS1-128 of the same SSCC (check digit included) at an X-dimension of
// 18 pixels (156 modules, 2808 pixels) and a height that gives about our
// rows with its text line.
constexpr const char* kZintData = "[00]012345678901234560";
constexpr const char* kZintScale = "--scale=9";
constexpr const char* kZintHeight = "--height=46.8";

tavimo::bench::OutputFolder& Folder() {
    static tavimo::bench::OutputFolder folder("tavimo-bench");
    return folder;
}

// The SSCC-18 item numbered i: its 17 digits.
std::string Item(int i) {
    char digits[18];
    std::snprintf(digits, sizeof digits, "0123456789012%04d", i);
    return digits;
}

tavimo::Encoding EncodeSscc(std::string_view data) {
    tavimo::Options options;
    options.mode = tavimo::Mode::SSCC18;
    const tavimo::Encoding encoding =
        tavimo::Encode(std::u32string(data.begin(), data.end()), options);
    if (!encoding.ok)
        std::abort();
    return encoding;
}

// The export dialog's inputs after a Make of the SSCC-18 item.
tavimo::ExportInput MakeInput() {
    return tavimo::makeExportInput(EncodeSscc(kData), tavimo::Mode::SSCC18, true, 'd', kWidthPoints,
                                   kDpi);
}

long FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? long(in.tellg()) : -1;
}

// The pixel size of a PNG file, from its header.
bool PngSize(const std::string& path, std::uint32_t& width, std::uint32_t& height) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    const auto be32 = [&header](int at) {
        return std::uint32_t(header[at]) << 24 | std::uint32_t(header[at + 1]) << 16 |
               std::uint32_t(header[at + 2]) << 8 | std::uint32_t(header[at + 3]);
    };
    width = be32(16);
    height = be32(20);
    return std::string_view(reinterpret_cast<char*>(header) + 12, 4) == "IHDR";
}

bool SetPicture(benchmark::State& state, const std::string& path) {
    std::uint32_t width = 0, height = 0;
    if (path.ends_with(".png")) {
        if (!PngSize(path, width, height))
            return false;
        state.counters["width_px"] = width;
        state.counters["height_px"] = height;
    }
    state.counters["file_bytes"] = double(FileBytes(path));
    return FileBytes(path) > 0;
}

void BM_ExportRender(benchmark::State& state) {
    const tavimo::ExportInput input = MakeInput();
    tavimo::Picture picture;
    for (auto _ : state) {
        picture = tavimo::renderExport(input);
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    state.counters["width_px"] = picture.width;
    state.counters["height_px"] = picture.height;
}

void Export(benchmark::State& state, tavimo::ImageFormat format, const char* name) {
    const tavimo::ExportInput input = MakeInput();
    const std::string path = Folder().path(name);
    try {
        for (auto _ : state)
            tavimo::writeImage(tavimo::renderExport(input), path, format);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (!SetPicture(state, path))
        state.SkipWithError("no picture");
}

void BM_ExportBmp(benchmark::State& state) {
    Export(state, tavimo::ImageFormat::Bmp, "export.bmp");
}
void BM_ExportGif(benchmark::State& state) {
    Export(state, tavimo::ImageFormat::Gif, "export.gif");
}
void BM_ExportJpeg(benchmark::State& state) {
    Export(state, tavimo::ImageFormat::Jpeg, "export.jpg");
}
void BM_ExportPng(benchmark::State& state) {
    Export(state, tavimo::ImageFormat::Png, "export.png");
}

using tavimo::bench::RunQuietly;

// Runs the command once per iteration; it writes pictures pictures, the first
// (or only) one at path.
void RunPictures(benchmark::State& state, std::vector<std::string> args, const std::string& path,
                 int pictures) {
    double cpuSeconds = 0;
    for (auto _ : state) {
        if (RunQuietly(args, cpuSeconds) != 0) {
            state.SkipWithError(("cannot run " + args[0]).c_str());
            break;
        }
    }
    if (state.error_occurred())
        return;
    if (!SetPicture(state, path)) {
        state.SkipWithError(("no picture from " + args[0]).c_str());
        return;
    }
    // The process's own CPU time: steadier than the wall time on a busy machine.
    const double perPicture = cpuSeconds / double(state.iterations()) / pictures;
    state.counters["child_cpu_ms_per_picture"] = 1000 * perPicture;
    state.counters["pictures_per_cpu_s"] = 1 / perPicture;
    state.counters["pictures"] = pictures;
}

#ifdef TAVIMO_ENCODE_PATH
void BM_ProcessTavimoPng(benchmark::State& state) {
    const std::string path = Folder().path("tavimo.png");
    RunPictures(state,
                {TAVIMO_ENCODE_PATH, "--mode", "SSCC18", "--export", path, "--resolution",
                 std::to_string(kDpi), "--width", std::to_string(kWidthPoints), "--human-readable",
                 std::string(kData)},
                path, 1);
}

void BM_BatchTavimoPng(benchmark::State& state) {
    const std::string input = Folder().path("tavimo-items.txt");
    {
        std::ofstream out(input);
        for (int i = 1; i <= kBatchItems; ++i)
            out << Item(i) << '\n';
    }
    RunPictures(state,
                {TAVIMO_ENCODE_PATH, "--mode", "SSCC18", "--input", input, "--export",
                 Folder().path("t-{n:4}.png"), "--resolution", std::to_string(kDpi), "--width",
                 std::to_string(kWidthPoints), "--human-readable"},
                Folder().path("t-0001.png"), kBatchItems);
}
#endif

void BM_ProcessZintPng(benchmark::State& state) {
    const std::string path = Folder().path("zint.png");
    RunPictures(
        state,
        {"zint", "-b", "GS1_128", "--gs1", "-d", kZintData, kZintScale, kZintHeight, "-o", path},
        path, 1);
}

void BM_BatchZintPng(benchmark::State& state) {
    const std::string input = Folder().path("zint-items.txt");
    {
        std::ofstream out(input);
        for (int i = 1; i <= kBatchItems; ++i) {
            const std::string item = Item(i);
            out << "[00]" << item << char(EncodeSscc(item).mod10Digit) << '\n';
        }
    }
    RunPictures(state,
                {"zint", "-b", "GS1_128", "--gs1", "--batch", "--input=" + input, kZintScale,
                 kZintHeight, "-o", Folder().path("z~~~~.png")},
                Folder().path("z0001.png"), kBatchItems);
}

} // namespace

BENCHMARK(BM_ExportRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPng)->Unit(benchmark::kMillisecond);
#ifdef TAVIMO_ENCODE_PATH
BENCHMARK(BM_ProcessTavimoPng)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_ProcessZintPng)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef TAVIMO_ENCODE_PATH
BENCHMARK(BM_BatchTavimoPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif
BENCHMARK(BM_BatchZintPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
