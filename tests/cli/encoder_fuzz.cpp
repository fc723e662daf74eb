// Fuzz target for the encoder: arbitrary bytes are decoded as UTF-8 and
// encoded in every mode with every combination of the UCC/EAN, "No quotes?"
// and "Show checksum?" options; every result must be either a failure with a
// message or a well-formed font string whose checksum recomputes.
//
// Built two ways:
//   * always, as the plain test program tavimo_encoder_fuzz_check, whose main()
//     feeds a fixed-seed set of pseudo-random inputs (run by CTest);
//   * with -DTAVIMO_FUZZ=ON and clang, as the libFuzzer target
//     tavimo_encoder_fuzz:
//       cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++
//           -DTAVIMO_PARTS="encoder;cli;tests" -DTAVIMO_FUZZ=ON
//       cmake --build build-fuzz --target tavimo_encoder_fuzz
//       mkdir -p fuzz-corpus
//       build-fuzz/tests/cli/tavimo_encoder_fuzz -max_len=64 -max_total_time=300 fuzz-corpus
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include <tavimo/encoder.h>

#include <tavimo/escapes.h>

#define TAVIMO_FUZZ_NAME "encoder_fuzz"
#include "../support/code128read.h"
#include "../support/fuzzcheck.h"

namespace {

using tavimo::Encoding;
using tavimo::Family;
using tavimo::Mode;
using tavimo::Options;

char32_t ChecksumChar(int value, Family family) {
    if (family == Family::AB) {
        if (value == 0)
            return 228;
        if (value == 2)
            return 226;
        return value <= 90 ? char32_t(value + 32) : char32_t(value + 103);
    }
    if (value == 1)
        return 226;
    return value <= 89 ? char32_t(value + 33) : char32_t(value + 104);
}

bool Allowed(char32_t c) {
    return (c >= 33 && c <= 126) || (c >= 194 && c <= 206) || c == 226 || c == 228;
}

void CheckEncoding(const Encoding& e, const Options& o) {
    if (!e.ok) {
        CHECK(!e.error.empty());
        return;
    }
    ++g_encoded;
    const std::u32string& s = e.fontString;
    CHECK(s.size() >= 3);
    CHECK(s.front() == U'{' || s.front() == U'|' || s.front() == U'}');
    CHECK(s.back() == U'~');
    for (char32_t c : s)
        CHECK(Allowed(c));

    const bool familyAB = o.mode == Mode::SubsetA || o.mode == Mode::SubsetB;
    CHECK(e.family == (familyAB ? Family::AB : Family::C));
    if (o.mode == Mode::SubsetA)
        CHECK(s.front() == U'{');
    if (o.mode == Mode::SubsetB)
        CHECK(s.front() == U'|');
    if (o.mode == Mode::SubsetC || o.mode == Mode::SCC14 || o.mode == Mode::SSCC18)
        CHECK(s.front() == U'}');
    if (o.mode == Mode::AutoSense)
        CHECK(s.front() == U'|' || s.front() == U'}');
    const bool fnc1 =
        o.uccEan || o.mode == Mode::SCC14 || o.mode == Mode::SSCC18 || o.mode == Mode::GS1;
    if (fnc1)
        CHECK(s[1] == (familyAB ? 205 : 206));

    long sum = s.front() == U'{' ? 103 : s.front() == U'|' ? 104 : 105;
    for (std::size_t i = 1; i + 2 < s.size(); ++i) {
        const int value = tavimo_test::FontValue(s[i], e.family);
        CHECK(value >= 0 && value <= 102);
        sum += long(i) * value;
    }
    CHECK(e.sum == sum);
    CHECK(e.checksumValue == sum % 103);
    CHECK(s[s.size() - 2] == ChecksumChar(int(sum % 103), e.family));
    CHECK(e.checksumChar == s[s.size() - 2]);
    CHECK(e.checksumCode == (e.checksumChar == 226 ? 34 : e.checksumChar));
    CHECK(o.showChecksum != e.report.empty());
    CHECK(e.barTextOut() == s + e.report);
    if (o.mode == Mode::SCC14 || o.mode == Mode::SSCC18) {
        CHECK(e.shippingCode);
        CHECK(e.mod10Digit >= U'0' && e.mod10Digit <= U'9');
        CHECK(s.size() == (o.mode == Mode::SCC14 ? 12u : 14u));
    }
}

Encoding g_reused; // one object for every encoding, as a batch uses it

Encoding g_latin1; // the same data read as Latin-1 bytes

void CheckData(std::u32string_view data) {
    // Data of characters 0 to 255 goes through EncodeLatin1 as well.
    std::string bytes;
    bool latin1 = true;
    for (char32_t c : data) {
        latin1 = latin1 && c <= 255;
        bytes.push_back(char(c));
    }
    static constexpr Mode kModes[] = {Mode::SubsetA, Mode::SubsetB,   Mode::SubsetC,  Mode::SCC14,
                                      Mode::SSCC18,  Mode::AutoSense, Mode::Shortest, Mode::GS1};
    for (Mode mode : kModes) {
        for (int flags = 0; flags < 8; ++flags) {
            Options o;
            o.mode = mode;
            o.uccEan = flags & 1;
            o.noQuotes = flags & 2;
            o.showChecksum = flags & 4;
            g_context = "mode " + std::to_string(int(mode)) + " flags " + std::to_string(flags) +
                        " data U+";
            for (char32_t c : data)
                g_context += std::to_string(unsigned(c)) + " ";
            tavimo::Encode(data, o, g_reused);
            CheckEncoding(g_reused, o);
            // A reused result must equal a fresh one.
            const Encoding fresh = tavimo::Encode(data, o);
            CHECK(fresh.ok == g_reused.ok);
            CHECK(fresh.ok
                      ? fresh.fontString == g_reused.fontString && fresh.report == g_reused.report
                      : fresh.error == g_reused.error);
            // Latin-1 data read as bytes: the same outcome.
            if (latin1) {
                tavimo::EncodeLatin1(bytes, o, g_latin1);
                CHECK(g_latin1.ok == fresh.ok && g_latin1.error == fresh.error &&
                      g_latin1.errorKind == fresh.errorKind &&
                      g_latin1.fontString == fresh.fontString && g_latin1.report == fresh.report &&
                      g_latin1.sum == fresh.sum &&
                      g_latin1.humanReadableText == fresh.humanReadableText);
            }
        }
    }
}

void CheckBytes(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    std::u32string data;
    if (!tavimo::DecodeUtf8(text, data))
        data = tavimo::FromUtf8(text);
    CheckData(data);

    // The same text read with escapes, in the modes that have them.
    std::u32string scratch;
    std::string error;
    for (Mode mode :
         {Mode::SubsetA, Mode::SubsetB, Mode::SubsetC, Mode::AutoSense, Mode::Shortest}) {
        std::u32string_view translated;
        if (tavimo::TranslateEscapes(data, mode, scratch, translated, error)) {
            Options o;
            o.mode = mode;
            tavimo::Encode(translated, o, g_reused);
            g_context = "escapes in mode " + std::to_string(int(mode));
            CheckEncoding(g_reused, o);
        } else {
            g_context = "escape error";
            CHECK(!error.empty());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckBytes(data, size);
    return 0;
}

#ifndef TAVIMO_LIBFUZZER

namespace {

void AppendCodePoint(std::string& out, char32_t c) {
    tavimo::AppendUtf8(std::u32string_view(&c, 1), out);
}

} // namespace

// Fixed-seed inputs: random bytes, digit-heavy strings and strings full of
// special characters and escapes.
int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 4000;
    std::mt19937 random(20240128u);
    auto below = [&](unsigned n) { return unsigned(random() % n); };

    static constexpr char32_t kSpecial[] = {199, 200, 201, 202, 203, 204,    205, 206,
                                            194, 226, 228, 127, 32,  34,     123, 124,
                                            125, 126, 0,   9,   233, 0x1F600};
    static constexpr const char* kEscapes[] = {"{FNC1}", "{CodeB}",  "{Tab}",    "{{",   "}",
                                               "{",      "{Ctrl-A}", "{Escape}", "{Foo}"};
    std::string input;
    for (long n = 0; n < count; ++n) {
        input.clear();
        const unsigned length = below(40);
        switch (n % 3) {
        case 0: // raw bytes
            for (unsigned i = 0; i < length; ++i)
                input.push_back(char(below(256)));
            break;
        case 1: // digits with now and then something else
            for (unsigned i = 0; i < length; ++i) {
                const unsigned pick = below(20);
                if (pick < 16)
                    input.push_back(char('0' + below(10)));
                else if (pick < 18)
                    AppendCodePoint(input, char32_t(204 + below(3)));
                else
                    input.push_back(char(32 + below(95)));
            }
            break;
        default: // special characters, escapes and printable ASCII
            for (unsigned i = 0; i < length; ++i) {
                const unsigned pick = below(4);
                if (pick == 0)
                    AppendCodePoint(input, kSpecial[below(std::size(kSpecial))]);
                else if (pick == 1)
                    input += kEscapes[below(std::size(kEscapes))];
                else
                    input.push_back(char(32 + below(95)));
            }
            break;
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    std::printf("encoder_fuzz: %ld inputs, %ld font strings checked, %ld failures\n", count,
                g_encoded, g_failures);
    return g_failures == 0 ? 0 : 1;
}

#endif
