// Fuzz target for the GS1-128 element-string parser: any text is either
// refused with a message and nothing encoded, or encoded so that the font
// string reads back (as a scanner reads it) as the elements' AIs and values
// with a separator after exactly the elements whose AI needs one, and the
// human-readable line and the elements agree with it; checked, with check
// digits completed, and unchecked (AIs the table does not know).
//
// Built as the plain test program tavimo_gs1_fuzz_check over fixed-seed
// inputs (run by CTest), and with -DTAVIMO_FUZZ=ON and clang as the
// libFuzzer target tavimo_gs1_fuzz (see encoder_fuzz.cpp for the commands).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include <tavimo/encoder.h>
#include <tavimo/gs1.h>

#include "../support/code128read.h"

#define TAVIMO_FUZZ_NAME "gs1_fuzz"
#include "../support/fuzzcheck.h"

namespace {

tavimo::Encoding g_reused;

// Whether the AIs beginning with these two digits have a predefined length.
bool PredefinedPrefix(std::u32string_view ai) {
    const int prefix = int(ai[0] - U'0') * 10 + int(ai[1] - U'0');
    return prefix <= 4 || (prefix >= 11 && prefix <= 20) || (prefix >= 31 && prefix <= 36) ||
           prefix == 41;
}

void CheckOne(std::u32string_view data, bool complete, bool unchecked) {
    tavimo::Options o;
    o.mode = tavimo::Mode::GS1;
    o.completeCheckDigit = complete;
    o.gs1Unchecked = unchecked;
    tavimo::Encode(data, o, g_reused);
    const tavimo::Encoding& e = g_reused;
    if (!e.ok) {
        CHECK(e.error.rfind("Error", 0) == 0);
        CHECK(e.fontString.empty() && e.elements.empty() && e.humanReadableText.empty());
        return;
    }
    ++g_encoded;
    CHECK(!e.elements.empty());
    const tavimo_test::Reading r = tavimo_test::ReadFontString(e.fontString, e.family);
    CHECK(r.ok);
    CHECK(r.leadingFnc1);
    std::string expected;
    std::u32string hr;
    for (std::size_t k = 0; k < e.elements.size(); ++k) {
        const std::u32string_view ai = e.elementAi(k);
        const std::u32string_view value = e.elementValue(k);
        const tavimo::Gs1AiInfo* info = tavimo::FindGs1Ai(tavimo::ToUtf8(ai));
        CHECK(info != nullptr || unchecked);
        CHECK(info ? info->title() == e.elements[k].title : e.elements[k].title.empty());
        // Pairing rules only warn, and only checked data has them.
        CHECK(!unchecked || e.warnings.empty());
        CHECK(!value.empty());
        for (char32_t c : value)
            CHECK(c > 32 && c < 127 && c != U'$' && c != U'@' && c != U'\\');
        expected += tavimo::ToUtf8(ai);
        expected += tavimo::ToUtf8(value);
        const bool separator = info ? info->separator : !PredefinedPrefix(ai);
        if (k + 1 < e.elements.size() && separator)
            expected.push_back('\x1d');
        if (k > 0)
            hr.push_back(U' ');
        hr += U"(" + std::u32string(ai) + U") " + std::u32string(value);
    }
    CHECK(tavimo_test::Gs1Text(r) == expected);
    CHECK(expected.size() <= 48);
    CHECK(e.humanReadableText == hr);
    const tavimo::Encoding fresh = tavimo::Encode(data, o);
    CHECK(fresh.fontString == e.fontString);
}

void CheckBytes(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    std::u32string data;
    if (!tavimo::DecodeUtf8(text, data))
        data = tavimo::FromUtf8(text);
    g_context = "data \"" + std::string(text) + "\"";
    CheckOne(data, false, false);
    CheckOne(data, true, false);
    CheckOne(data, false, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckBytes(data, size);
    return 0;
}

#ifndef TAVIMO_LIBFUZZER

// Fixed-seed inputs built of brackets, AIs of the table, digits, letters,
// punctuation and now and then a character that does not belong.
int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 4000;
    std::mt19937 random(20261215u);
    auto below = [&](std::size_t n) { return std::size_t(random() % n); };
    static constexpr const char* kOdd[] = {" ", "(", ")",  "[",  "]",  "\xc3\xa9", "\x1d",
                                           "#", "{", "\t", "((", "()", "0",        "-"};
    std::string input;
    for (long n = 0; n < count; ++n) {
        input.clear();
        const bool square = below(4) == 0;
        const std::size_t elements = 1 + below(4);
        for (std::size_t k = 0; k < elements; ++k) {
            const tavimo::Gs1AiInfo& info = tavimo::Gs1AiAt(below(tavimo::Gs1AiCount()));
            std::string ai(info.ai().substr(0, info.ai().find('-')));
            if (below(30) == 0)
                ai = std::to_string(below(10000));
            input += square ? "[" + ai + "]" : "(" + ai + ")";
            const std::size_t length = below(4) == 0 ? below(40) : 1 + below(20);
            const bool digits = below(3) != 0;
            for (std::size_t i = 0; i < length; ++i) {
                const std::size_t pick = below(40);
                if (pick == 0)
                    input += kOdd[below(std::size(kOdd))];
                else if (digits || pick < 15)
                    input.push_back(char('0' + below(10)));
                else
                    input.push_back(
                        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!\"%&'*+,-./:;<=>?_"
                            [below(71)]);
            }
        }
        if (n % 10 == 0 && !input.empty())
            input.erase(below(input.size()), 1 + below(3));
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    std::printf("gs1_fuzz: %ld inputs, %ld encodings checked, %ld failures\n", count, g_encoded,
                g_failures);
    return g_failures == 0 ? 0 : 1;
}

#endif
