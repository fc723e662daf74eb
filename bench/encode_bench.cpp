// Encoding speed per mode, one Encoding reused for every item as a batch does.
#include <array>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <tavimo/encoder.h>

namespace {

using tavimo::Mode;

constexpr std::size_t kItems = 256; // distinct data items cycled through

// Items of the given length drawn from alphabet, with a fixed seed.
std::vector<std::u32string> MakeItems(std::u32string_view alphabet, std::size_t length) {
    std::mt19937 random(7);
    std::vector<std::u32string> items(kItems);
    for (std::u32string& item : items)
        for (std::size_t i = 0; i < length; ++i)
            item.push_back(alphabet[random() % alphabet.size()]);
    return items;
}

constexpr std::u32string_view kUpper = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -./";
constexpr std::u32string_view kMixed =
    U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -./";
constexpr std::u32string_view kDigits = U"0123456789";

// AutoSense data that switches: letters, a run of digits, letters.
std::vector<std::u32string> MakeAutoItems() {
    std::vector<std::u32string> items = MakeItems(kMixed, 20);
    const std::vector<std::u32string> digits = MakeItems(kDigits, 8);
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].replace(6, 8, digits[i]);
    return items;
}

void EncodeItems(benchmark::State& state, Mode mode, const std::vector<std::u32string>& items,
                 bool uccEan = false) {
    tavimo::Options options;
    options.mode = mode;
    options.uccEan = uccEan;
    tavimo::Encoding encoding;
    std::size_t i = 0;
    std::size_t failed = 0;
    for (auto _ : state) {
        tavimo::Encode(items[i], options, encoding);
        failed += !encoding.ok;
        benchmark::DoNotOptimize(encoding.fontString.data());
        i = (i + 1) % items.size();
    }
    if (failed > 0)
        state.SkipWithError("an item failed to encode");
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(items[0].size()) + " characters");
}

void BM_EncodeSubsetA(benchmark::State& state) {
    static const auto items = MakeItems(kUpper, 20);
    EncodeItems(state, Mode::SubsetA, items);
}
void BM_EncodeSubsetB(benchmark::State& state) {
    static const auto items = MakeItems(kMixed, 20);
    EncodeItems(state, Mode::SubsetB, items);
}
void BM_EncodeSubsetBUccEan(benchmark::State& state) {
    static const auto items = MakeItems(kMixed, 20);
    EncodeItems(state, Mode::SubsetB, items, true);
}
void BM_EncodeSubsetC(benchmark::State& state) {
    static const auto items = MakeItems(kDigits, 20);
    EncodeItems(state, Mode::SubsetC, items);
}
void BM_EncodeAutoSense(benchmark::State& state) {
    static const auto items = MakeAutoItems();
    EncodeItems(state, Mode::AutoSense, items);
}
// The shipping codes take fixed lengths: 13 and 17 digits.
void BM_EncodeSCC14(benchmark::State& state) {
    static const auto items = MakeItems(kDigits, 13);
    EncodeItems(state, Mode::SCC14, items);
}
void BM_EncodeSSCC18(benchmark::State& state) {
    static const auto items = MakeItems(kDigits, 17);
    EncodeItems(state, Mode::SSCC18, items);
}

// The shortest mode on AutoSense's data (letters, a run of digits, letters)
// and on data with control characters and lower case that ask for shifts.
void BM_EncodeShortest(benchmark::State& state) {
    static const auto items = MakeAutoItems();
    EncodeItems(state, Mode::Shortest, items);
}
void BM_EncodeShortestControls(benchmark::State& state) {
    static const auto items =
        MakeItems(U"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefg\t\r\n\x01\x1b", 20);
    EncodeItems(state, Mode::Shortest, items);
}

// GS1-128 element strings of 20 data characters (AIs and values, brackets
// aside): GTIN and batch, SSCC, batch, expiry date and serial.
std::vector<std::u32string> MakeGs1Items() {
    const std::vector<std::u32string> digits = MakeItems(kDigits, 17);
    const std::vector<std::u32string> letters = MakeItems(U"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 6);
    std::vector<std::u32string> items;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const std::u32string gtin = digits[i].substr(0, 13);
        switch (i % 3) {
        case 0:
            items.push_back(U"(01)" + gtin + tavimo::Gs1CheckDigit(gtin) + U"(10)" +
                            letters[i].substr(0, 2));
            break;
        case 1:
            items.push_back(U"(00)" + digits[i] + tavimo::Gs1CheckDigit(digits[i]));
            break;
        default:
            items.push_back(U"(10)" + letters[i] + U"(17)2" + digits[i].substr(0, 1) + U"0101(21)" +
                            digits[i].substr(1, 2));
        }
    }
    return items;
}
void BM_EncodeGS1(benchmark::State& state) {
    static const auto items = MakeGs1Items();
    EncodeItems(state, Mode::GS1, items);
}

// One GS1 line of state.range(0) characters, refused for the symbol's
// length: many elements, "(10)A(10)A...", or one long element, "(10)AAA...".
// Reading stops at the symbol's limit, so the time grows no faster than the
// line (the complexity fit is O(N)).
void EncodeGS1LongLine(benchmark::State& state, bool manyElements) {
    const auto size = std::size_t(state.range(0));
    std::u32string line;
    line.reserve(size + 5);
    if (manyElements) {
        while (line.size() < size)
            line += U"(10)A";
    } else {
        line = U"(10)";
        line.resize(size, U'A');
    }
    tavimo::Options options;
    options.mode = Mode::GS1;
    tavimo::Encoding encoding;
    for (auto _ : state) {
        tavimo::Encode(line, options, encoding);
        benchmark::DoNotOptimize(encoding.ok);
    }
    if (encoding.ok)
        state.SkipWithError("the long line was encoded");
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
void BM_EncodeGS1LongLineElements(benchmark::State& state) {
    EncodeGS1LongLine(state, true);
}
void BM_EncodeGS1LongLineOneElement(benchmark::State& state) {
    EncodeGS1LongLine(state, false);
}

// What the batch encoder does per line in subset B: UTF-8 in, encode, UTF-8 out.
void BM_Utf8EncodeUtf8SubsetB(benchmark::State& state) {
    std::vector<std::string> lines;
    for (const std::u32string& item : MakeItems(kMixed, 20))
        lines.push_back(tavimo::ToUtf8(item));
    tavimo::Options options;
    tavimo::Encoding encoding;
    std::u32string decoded;
    std::string out;
    std::size_t i = 0;
    for (auto _ : state) {
        tavimo::DecodeUtf8(lines[i], decoded);
        tavimo::Encode(decoded, options, encoding);
        out.clear();
        tavimo::AppendUtf8(encoding.fontString, out);
        benchmark::DoNotOptimize(out.data());
        i = (i + 1) % lines.size();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_EncodeSubsetA);
BENCHMARK(BM_EncodeSubsetB);
BENCHMARK(BM_EncodeSubsetBUccEan);
BENCHMARK(BM_EncodeSubsetC);
BENCHMARK(BM_EncodeAutoSense);
BENCHMARK(BM_EncodeSCC14);
BENCHMARK(BM_EncodeSSCC18);
BENCHMARK(BM_EncodeShortest);
BENCHMARK(BM_EncodeShortestControls);
BENCHMARK(BM_EncodeGS1);
BENCHMARK(BM_EncodeGS1LongLineElements)
    ->Arg(1 << 20)
    ->Arg(5 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeGS1LongLineOneElement)
    ->Arg(1 << 20)
    ->Arg(5 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utf8EncodeUtf8SubsetB);
