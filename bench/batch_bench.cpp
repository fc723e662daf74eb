// The batch encoder over a generated file of one million mixed lines, timed
// as a whole process run, beside a plain streaming pass over the same file
// (iconv from UTF-8 to UTF-16) timed the same way.
#ifdef TAVIMO_ENCODE_PATH

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "childprocess.h"

namespace {

constexpr long kLines = 1000000;

// A temporary folder holding the generated input, removed at exit.
class InputFile {
public:
    InputFile() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavimo-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        dir_ = pattern;
        path_ = dir_ + "/items.txt";
        Generate();
    }
    ~InputFile() {
        ::unlink(path_.c_str());
        ::rmdir(dir_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    // Mixed records as a label run might hold them: product texts, numbers,
    // order lines with quotes, and now and then a line that fails (an accented
    // letter, an empty line).
    void Generate() {
        std::mt19937 random(42);
        auto pick = [&](std::string_view from) { return from[random() % from.size()]; };
        const std::string_view text =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -./";
        std::string all;
        all.reserve(std::size_t(kLines) * 20);
        for (long n = 0; n < kLines; ++n) {
            const unsigned kind = random() % 100;
            if (kind < 50) {
                for (int i = 0; i < 20; ++i)
                    all.push_back(pick(text));
            } else if (kind < 85) {
                const int length = 6 + int(random() % 15);
                for (int i = 0; i < length; ++i)
                    all.push_back(pick("0123456789"));
            } else if (kind < 98) {
                all += "Order " + std::to_string(n) + " / \"box " + std::to_string(random() % 50) +
                       "\"";
            } else if (kind < 99) {
                all += "Caf\xC3\xA9 cr\xC3\xA8me";
            }
            all.push_back('\n');
        }
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (f == nullptr || std::fwrite(all.data(), 1, all.size(), f) != all.size())
            std::abort();
        std::fclose(f);
    }

    std::string dir_;
    std::string path_;
};

const InputFile& Input() {
    static const InputFile input;
    return input;
}

using tavimo::bench::RunQuietly;

void RunFile(benchmark::State& state, std::vector<std::string> args, int okStatus) {
    args.push_back(Input().path());
    double cpuSeconds = 0;
    for (auto _ : state) {
        if (RunQuietly(args, cpuSeconds) != okStatus) {
            state.SkipWithError("the command failed");
            break;
        }
    }
    state.counters["lines/s"] = benchmark::Counter(double(kLines) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    // The process's own CPU time: steadier than the wall time on a busy machine.
    state.counters["child_cpu_ms"] = 1000 * cpuSeconds / double(state.iterations());
}

// The input holds failing lines, so the batch exits with 1.
void BM_BatchSubsetB(benchmark::State& state) {
    RunFile(state, {TAVIMO_ENCODE_PATH, "--input"}, 1);
}
void BM_BatchAutoSense(benchmark::State& state) {
    RunFile(state, {TAVIMO_ENCODE_PATH, "--mode", "AUTO", "--input"}, 1);
}
void BM_BatchCodes(benchmark::State& state) {
    RunFile(state, {TAVIMO_ENCODE_PATH, "--codes", "--input"}, 1);
}
void BM_BatchJson(benchmark::State& state) {
    RunFile(state, {TAVIMO_ENCODE_PATH, "--json", "--input"}, 1);
}
void BM_IconvUtf16(benchmark::State& state) {
    RunFile(state, {"iconv", "-f", "UTF-8", "-t", "UTF-16"}, 0);
}

// One subset B line of state.range(0) bytes in a file of its own: read,
// decoded and refused as too long (exit 1). Bytes per second stay the same
// from 1 MB to 5 MB: no step is worse than linear in the line's length.
void BM_BatchLongLine(benchmark::State& state) {
    const std::string path = Input().path() + ".long";
    {
        std::string line(std::size_t(state.range(0)), 'x');
        for (std::size_t i = 0; i < line.size(); i += 7)
            line[i] = char('A' + i % 26);
        line.push_back('\n');
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(line.data(), 1, line.size(), f) != line.size())
            std::abort();
        std::fclose(f);
    }
    std::vector<std::string> args{TAVIMO_ENCODE_PATH, "--json", "--input", path};
    double cpuSeconds = 0;
    for (auto _ : state) {
        if (RunQuietly(args, cpuSeconds) != 1) {
            state.SkipWithError("the command did not refuse the line");
            break;
        }
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(state.range(0) * std::int64_t(state.iterations()));
    state.counters["child_cpu_ms"] = 1000 * cpuSeconds / double(state.iterations());
}

} // namespace

BENCHMARK(BM_BatchLongLine)
    ->Arg(1 << 20)
    ->Arg(5 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_IconvUtf16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchSubsetB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchAutoSense)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchCodes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchJson)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif
