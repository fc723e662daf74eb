// The picture export of an SSCC-18 bar code with its human-readable line at
// 1200 dpi, Width 22, height D: the rendering alone, rendering and writing in
// each format, and the whole command (tavimo-encode --export) beside zint
// making a GS1-128 PNG of about the same pixel size, both timed as processes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <benchmark/benchmark.h>

#include "childprocess.h"

#include <tavimo/encoder.h>

#include "barcodefaces.h"
#include "exportrender.h"
#include "imagewriters.h"

namespace {

// The SSCC-18 item without its check digit, as typed into the window.
constexpr std::string_view kData = "01234567890123456";
constexpr int kWidthPoints = 22;

// zint's GS1-128 of the same SSCC (check digit included) at an X-dimension of
// 18 pixels (156 modules, 2808 pixels) and a height that gives about our 987
// rows with its text line.
constexpr const char* kZintData = "[00]012345678901234560";
constexpr const char* kZintScale = "--scale=9";
constexpr const char* kZintHeight = "--height=46.8";

// A temporary folder for the written pictures, removed at exit.
class OutputFolder {
public:
    OutputFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavimo-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        dir_ = pattern;
    }
    ~OutputFolder() {
        for (const std::string& path : paths_)
            ::unlink(path.c_str());
        ::rmdir(dir_.c_str());
    }
    // The path of a file in the folder, removed with it.
    std::string path(const std::string& name) {
        const std::string path = dir_ + "/" + name;
        if (std::find(paths_.begin(), paths_.end(), path) == paths_.end())
            paths_.push_back(path);
        return path;
    }

private:
    std::string dir_;
    std::vector<std::string> paths_;
};

OutputFolder& Folder() {
    static OutputFolder folder;
    return folder;
}

// The export dialog's inputs after a Make of the SSCC-18 item.
tavimo::ExportInput MakeInput() {
    tavimo::Options options;
    options.mode = tavimo::Mode::SSCC18;
    const tavimo::Encoding encoding =
        tavimo::Encode(std::u32string(kData.begin(), kData.end()), options);
    if (!encoding.ok)
        std::abort();
    tavimo::ExportInput input;
    input.fontString =
        QString::fromUcs4(encoding.fontString.data(), qsizetype(encoding.fontString.size()));
    input.faceName =
        QString::fromStdString(tavimo::BarCodeFontName(tavimo::Mode::SSCC18, false, 'd'));
    input.widthPoints = kWidthPoints;
    input.resolution = tavimo::ExportResolution::R1200;
    input.heightA = false;
    input.humanReadable = true;
    input.humanReadableText = QString::fromUcs4(encoding.humanReadableText.data(),
                                                qsizetype(encoding.humanReadableText.size()));
    return input;
}

void SetSize(benchmark::State& state, const QImage& image) {
    state.counters["width_px"] = image.width();
    state.counters["height_px"] = image.height();
}

// The size of the written picture, checked by reading it back, and of its file.
bool SetPicture(benchmark::State& state, const QString& path) {
    const QImage image(path);
    if (image.isNull())
        return false;
    SetSize(state, image);
    state.counters["file_bytes"] = double(QFileInfo(path).size());
    return true;
}

void BM_ExportRender(benchmark::State& state) {
    const tavimo::ExportInput input = MakeInput();
    QImage image;
    for (auto _ : state) {
        image = tavimo::renderExport(input);
        benchmark::DoNotOptimize(image.constBits());
    }
    SetSize(state, image);
}

void Export(benchmark::State& state, tavimo::ImageFormat format, const char* name) {
    const tavimo::ExportInput input = MakeInput();
    const QString path = QString::fromStdString(Folder().path(name));
    try {
        for (auto _ : state)
            tavimo::writeImage(tavimo::renderExport(input), path, format);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (!SetPicture(state, path))
        state.SkipWithError("the picture cannot be read back");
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

// Runs the command once per iteration; it writes the PNG at path.
void RunPicture(benchmark::State& state, std::vector<std::string> args, const std::string& path) {
    double cpuSeconds = 0;
    for (auto _ : state) {
        if (RunQuietly(args, cpuSeconds) != 0) {
            state.SkipWithError(("cannot run " + args[0]).c_str());
            break;
        }
    }
    if (state.error_occurred())
        return;
    if (!SetPicture(state, QString::fromStdString(path))) {
        state.SkipWithError(("no picture from " + args[0]).c_str());
        return;
    }
    // The process's own CPU time: steadier than the wall time on a busy machine.
    state.counters["child_cpu_ms"] = 1000 * cpuSeconds / double(state.iterations());
}

#ifdef TAVIMO_ENCODE_PATH
void BM_ProcessTavimoPng(benchmark::State& state) {
    const std::string path = Folder().path("tavimo.png");
    RunPicture(state,
               {TAVIMO_ENCODE_PATH, "--mode", "SSCC18", "--export", path, "--resolution", "1200",
                "--width", std::to_string(kWidthPoints), "--human-readable", std::string(kData)},
               path);
}
#endif

void BM_ProcessZintPng(benchmark::State& state) {
    const std::string path = Folder().path("zint.png");
    RunPicture(
        state,
        {"zint", "-b", "GS1_128", "--gs1", "-d", kZintData, kZintScale, kZintHeight, "-o", path},
        path);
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

// The faces need an application object; without a display it runs offscreen.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    if (tavimo::registerBarCodeFaces() == 0)
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
