/*
 * Checks how mode, human-readable option and height letter together give the name of the bar code
 * font.
 */
#include "tavimo/encoder.h"

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

struct Row {
    Mode mode;
    // Changes the name for subsets A, B and C only, where it adds "hr" to the family.
    bool humanReadable;
    char height;
    const char* face;
};

// Heights are the small letters a to f in these rows; zero, g and a capital D give an empty name.
const Row kTable[] = {
    // The window's initial options.
    {Mode::SubsetB, true, 'd', "StrivaneABhr d"},
    {Mode::SubsetA, false, 'b', "StrivaneAB b"},
    {Mode::SubsetA, true, 'f', "StrivaneABhr f"},
    {Mode::SubsetC, true, 'a', "StrivaneChr a"},
    {Mode::SubsetC, false, 'c', "StrivaneC c"},
    // The shipping codes and AutoSense never take a human-readable face.
    {Mode::SCC14, true, 'f', "StrivaneC f"},
    {Mode::SSCC18, true, 'f', "StrivaneC f"},
    {Mode::SSCC18, false, 'a', "StrivaneC a"},
    {Mode::AutoSense, true, 'e', "StrivaneC e"},
    {Mode::AutoSense, false, 'e', "StrivaneC e"},
    // No height: no face.
    {Mode::SubsetB, true, '\0', ""},
    {Mode::SubsetC, false, 'g', ""},
    {Mode::SubsetA, false, 'D', ""},
};

TEST(BarCodeFontName, Table) {
    for (const Row& row : kTable) {
        EXPECT_EQ(BarCodeFontName(row.mode, row.humanReadable, row.height), row.face)
            << "mode " << int(row.mode) << ", human readable " << row.humanReadable
            << ", height code " << int(row.height);
    }
}

} // namespace
