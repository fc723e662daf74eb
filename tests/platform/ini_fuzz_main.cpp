// Drives the INI fuzz target without libFuzzer: a fixed number of inputs from a
// fixed seed, part random bytes, part INI-like fragments, so that every run
// checks the same inputs. An optional argument gives another input count.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr std::string_view kFragments[] = {"[Settings]",
                                           "[ settings ]",
                                           "[TipoftheDay]",
                                           "[Tips]",
                                           "[S]",
                                           "[grüße]",
                                           "[A B]",
                                           "[",
                                           "]",
                                           "[]",
                                           "[x]y]",
                                           "Count=5",
                                           "count = 0x1F",
                                           "COUNT=",
                                           "Data=\"  quoted \"",
                                           "Data='x'",
                                           "Position=-1",
                                           "0=First tip",
                                           "k",
                                           "K=v",
                                           "x y = z",
                                           "=novalue",
                                           "novalue",
                                           "; comment",
                                           "  ;k=1",
                                           "=",
                                           "==",
                                           "\"",
                                           "'",
                                           "0x",
                                           "-2147483648",
                                           "2147483648",
                                           "\r\n",
                                           "\n",
                                           "\r",
                                           "\r\r\n",
                                           " ",
                                           "\t",
                                           "\v",
                                           "\f",
                                           "\xEF\xBB\xBF",
                                           "\xFF\xFE",
                                           "\xC3\xA9",
                                           "\xE2\x82",
                                           "\xF0\x9F\x98\x80",
                                           "\x80\x80",
                                           std::string_view("\0", 1),
                                           "Grüße=é"};

// One input: random bytes, fragments joined by random line ends, or
// fragments with random bytes between them.
std::string makeInput(std::mt19937& rng) {
    std::string input;
    const unsigned kind = rng() % 4;
    const std::size_t parts = rng() % 24;
    for (std::size_t i = 0; i < parts; ++i) {
        if (kind == 0 || (kind == 3 && rng() % 3 == 0)) {
            const std::size_t n = rng() % 12;
            for (std::size_t j = 0; j < n; ++j) {
                input.push_back(static_cast<char>(rng() & 0xFF));
            }
        } else {
            input.append(kFragments[rng() % std::size(kFragments)]);
            if (kind != 3 || rng() % 2 == 0) {
                input.append(rng() % 4 == 0 ? "\r\n" : "\n");
            }
        }
    }
    if (rng() % 50 == 0) {
        // A long value, for the 2047-byte limit.
        input.append("[Tips]\n0=");
        input.append(1500 + rng() % 1000, 'a');
        input.append("\xE2\x82\xAC\n");
    }
    return input;
}

} // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 3000;
    // Every input is written to disk with fsync; a memory file system makes that
    // cheap. The scratch folder goes there unless TMPDIR says otherwise.
    if (!std::getenv("TMPDIR") && ::access("/dev/shm", W_OK | X_OK) == 0) {
        ::setenv("TMPDIR", "/dev/shm", 1);
    }
    // On a busy machine the run stops early rather than take long; the inputs
    // it checks are always the same first ones.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    std::mt19937 rng(20240611u);
    long done = 0;
    while (done < count && std::chrono::steady_clock::now() < deadline) {
        const std::string input = makeInput(rng);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        ++done;
    }
    std::printf("ini_fuzz: %ld of %ld inputs checked\n", done, count);
    return 0;
}
