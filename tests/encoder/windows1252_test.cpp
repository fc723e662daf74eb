// The one Windows-1252 codec (the settings file and the CSV reader).
#include <tavimo/windows1252.h>

#include <tavimo/encoder.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Windows1252, EveryByteHasItsCharacterAndComesBack) {
    struct Row {
        unsigned char byte;
        char32_t character;
    } rows[] = {
        {0x00, 0x0000}, {0x41, U'A'},   {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
        {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.byte));
        EXPECT_EQ(tavimo::Windows1252Character(row.byte), row.character);
        EXPECT_EQ(tavimo::Windows1252ToUtf8(std::string(1, char(row.byte))),
                  tavimo::ToUtf8(std::u32string(1, row.character)));
    }
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(tavimo::Utf8ToWindows1252(tavimo::Windows1252ToUtf8(all)), all);
}

TEST(Windows1252, Encoding) {
    EXPECT_EQ(tavimo::Utf8ToWindows1252("M\u00fcller \u20ac"), "M\xFCller \x80");
    EXPECT_EQ(tavimo::Utf8ToWindows1252("\xFF stays"), "\xFF stays"); // no UTF-8: kept
    EXPECT_FALSE(tavimo::Utf8ToWindows1252("\u0100").has_value());
    EXPECT_FALSE(tavimo::Utf8ToWindows1252("\u05D0").has_value());
}

} // namespace
