// The font character maps and their inverse.
#include <tavimo/encoder.h>

#include <gtest/gtest.h>

namespace {

using tavimo::Family;

// Both settings of the quote flag must read back: value 1 in family C is drawn as 34 or as 226,
// and either character gives 1 again.
TEST(FontMap, InverseReadsEveryCharacterBack) {
    for (int value = 0; value <= 102; ++value) {
        for (const bool quote : {false, true}) {
            EXPECT_EQ(tavimo::SymbolValueOf(tavimo::FontCharAB(value, quote), Family::AB), value);
            EXPECT_EQ(tavimo::SymbolValueOf(tavimo::FontCharC(value, quote), Family::C), value);
        }
    }
    // -1 means that the family has no such symbol. Code 205 needs the family to be read: it is 102
    // in AB and 101 in C.
    struct Row {
        char32_t c;
        int ab, cFamily;
    } rows[] = {
        {U'{', 103, 103}, {U'|', 104, 104}, {U'}', 105, 105}, {U'~', 106, 106},
        {228, 0, -1},     {226, 2, 1},      {U'!', 1, 0},     {205, 102, 101},
        {206, -1, 102},   {U' ', -1, -1},   {U'\0', -1, -1},  {0x20AC, -1, -1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(tavimo::SymbolValueOf(r.c, Family::AB), r.ab) << int(r.c);
        EXPECT_EQ(tavimo::SymbolValueOf(r.c, Family::C), r.cFamily) << int(r.c);
    }
}

} // namespace
