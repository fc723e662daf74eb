// The shortest mode and GS1-128 against Debian's zint: on a few hundred
// random items our bar code is never longer (in modules) than zint's.
// zint runs once per mode in batch mode, one item a line, and dumps each
// symbol's modules as hexadecimal digits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <tavimo/encoder.h>

#ifndef TAVIMO_ZINT
#define TAVIMO_ZINT ""
#endif

namespace {

using tavimo::Mode;

// The module count of each line of zint --dump: up to the last dark module.
std::vector<std::size_t> ZintModules(const std::string& args,
                                     const std::vector<std::string>& lines) {
    char path[] = "/tmp/tavimo-zint-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    {
        std::ofstream file(path);
        for (const std::string& line : lines)
            file << line << '\n';
    }
    const std::string command =
        std::string(TAVIMO_ZINT) + " --dump --batch " + args + " -i " + path;
    std::vector<std::size_t> modules;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            std::size_t bits = 0;
            std::size_t lastDark = 0;
            for (const char* p = buffer; *p != 0 && *p != '\n'; ++p) {
                if (*p == ' ')
                    continue;
                const int nibble = *p <= '9' ? *p - '0' : *p - 'A' + 10;
                for (int b = 3; b >= 0; --b) {
                    ++bits;
                    if (nibble & (1 << b))
                        lastDark = bits;
                }
            }
            modules.push_back(lastDark);
        }
        ::pclose(pipe);
    }
    ::close(fd);
    ::unlink(path);
    return modules;
}

std::size_t OurModules(const tavimo::Encoding& e) {
    // Start, data and checksum symbols of 11 modules each (all of the font
    // string but the stop), the stop of 13.
    return 11 * (e.fontString.size() - 1) + 13;
}

// Data for zint --esc: printable ASCII as it is, everything else as \xNN.
std::string Escaped(std::u32string_view data) {
    std::string out;
    for (char32_t c : data) {
        if (c >= 32 && c < 127 && c != U'\\') {
            out.push_back(char(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
            out += hex;
        }
    }
    return out;
}

TEST(ZintLength, ShortestNeverLonger) {
    if (std::string(TAVIMO_ZINT).empty())
        GTEST_SKIP() << "zint is not installed";
    std::mt19937 random(4711);
    std::vector<std::u32string> items;
    for (int n = 0; n < 400; ++n) {
        std::u32string data;
        const unsigned length = 1 + random() % 30;
        const unsigned digitShare = random() % 17; // of 16
        for (unsigned i = 0; i < length; ++i) {
            const unsigned pick = random() % 16;
            if (pick < digitShare)
                data.push_back(char32_t(U'0' + random() % 10));
            else if (pick % 4 == 0)
                data.push_back(char32_t(random() % 32));
            else if (pick % 4 == 1)
                data.push_back(char32_t(96 + random() % 32));
            else
                data.push_back(char32_t(32 + random() % 64));
        }
        items.push_back(data);
    }
    std::vector<std::string> lines;
    for (const std::u32string& item : items)
        lines.push_back(Escaped(item));
    const std::vector<std::size_t> zint = ZintModules("-b 20 --esc", lines);
    ASSERT_EQ(zint.size(), items.size());

    tavimo::Options o;
    o.mode = Mode::Shortest;
    std::size_t equal = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const tavimo::Encoding e = tavimo::Encode(items[i], o);
        ASSERT_TRUE(e.ok) << e.error;
        EXPECT_LE(OurModules(e), zint[i]) << "item " << i << ": " << lines[i];
        equal += OurModules(e) == zint[i];
    }
    std::printf("shortest: %zu of %zu items as long as zint's, the others shorter\n", equal,
                items.size());
}

// Latin-1: an extended character is FNC4 and the character 128 below it,
// and runs of them are latched with a double FNC4 (with FNC4 before an
// ASCII character inside the run). The items mix short and long runs of
// extended characters with ASCII, digits and controls between them.
TEST(ZintLength, ShortestLatin1NeverLonger) {
    if (std::string(TAVIMO_ZINT).empty())
        GTEST_SKIP() << "zint is not installed";
    std::mt19937 random(1252);
    std::vector<std::u32string> items = {
        U"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", U"\u00e9\u00e9\u00e9",
        U"\u00c0\u00c1\u00c2x\u00c3\u00c4\u00c5", U"\u00e91234\u00e9\u00e9\u00e9\u00e9",
        U"Gr\u00f6\u00df\u00e9 \u00e0 \u00e9t\u00e9 \u00ff\u00fe\u00fd\u00fc"};
    for (int n = 0; n < 600; ++n) {
        std::u32string data;
        const unsigned length = 1 + random() % 24;  // zint takes at most 60 symbols
        const unsigned longest = 1 + random() % 12; // the longest run of this item
        unsigned run = 0;                           // extended characters in a row
        for (unsigned i = 0; i < length; ++i) {
            const unsigned pick = random() % 16;
            if (pick < 8 && run < longest) {
                data.push_back(char32_t(128 + random() % 128));
                ++run;
                continue;
            }
            run = 0;
            if (pick < 11)
                data.push_back(char32_t(U'0' + random() % 10));
            else if (pick < 12)
                data.push_back(char32_t(random() % 32));
            else
                data.push_back(char32_t(32 + random() % 95));
        }
        items.push_back(data);
    }
    std::vector<std::string> lines;
    for (const std::u32string& item : items)
        lines.push_back(Escaped(item));
    // --binary: the bytes as they are, so that \xE9 is the Latin-1 character.
    const std::vector<std::size_t> zint = ZintModules("-b 20 --binary --esc", lines);
    ASSERT_EQ(zint.size(), items.size());
    tavimo::Options o;
    o.mode = Mode::Shortest;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const tavimo::Encoding e = tavimo::Encode(items[i], o);
        ASSERT_TRUE(e.ok) << e.error;
        EXPECT_LE(OurModules(e), zint[i]) << "item " << i << ": " << lines[i];
    }
}

TEST(ZintLength, Gs1NeverLonger) {
    if (std::string(TAVIMO_ZINT).empty())
        GTEST_SKIP() << "zint is not installed";
    std::mt19937 random(1999);
    auto digits = [&](unsigned count) {
        std::string s;
        for (unsigned i = 0; i < count; ++i)
            s.push_back(char('0' + random() % 10));
        return s;
    };
    auto text = [&](unsigned count) {
        static const std::string kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh0123456789-./";
        std::string s;
        for (unsigned i = 0; i < count; ++i)
            s.push_back(kChars[random() % kChars.size()]);
        return s;
    };
    auto withCheck = [&](unsigned count) {
        std::string s = digits(count - 1);
        s.push_back(char(tavimo::Gs1CheckDigit(std::u32string(s.begin(), s.end()))));
        return s;
    };
    std::vector<std::string> items;
    for (int n = 0; n < 200; ++n) {
        std::string item;
        switch (n % 4) {
        case 0:
            item = "(01)" + withCheck(14) + "(17)25" + "0" + char('1' + random() % 9) + "15(10)" +
                   text(1 + random() % 12);
            break;
        case 1:
            item = "(00)" + withCheck(18) + "(37)" + digits(1 + random() % 6);
            break;
        case 2:
            item = "(10)" + text(1 + random() % 8) + "(21)" + text(1 + random() % 10) + "(3103)" +
                   digits(6);
            break;
        default:
            item = "(400)" + (random() % 2 ? digits(1 + random() % 9) : text(1 + random() % 9)) +
                   "(01)" + withCheck(14) + "(21)" + digits(1 + random() % 8);
        }
        items.push_back(item);
    }
    const std::vector<std::size_t> zint = ZintModules("-b 16 --gs1 --gs1parens", items);
    ASSERT_EQ(zint.size(), items.size());
    tavimo::Options o;
    o.mode = Mode::GS1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const tavimo::Encoding e = tavimo::Encode(tavimo::FromUtf8(items[i]), o);
        ASSERT_TRUE(e.ok) << items[i] << ": " << e.error;
        EXPECT_LE(OurModules(e), zint[i]) << items[i];
    }
}

} // namespace
