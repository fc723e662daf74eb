// The one length parser and the one Width range of every interface.
#include <tavimo/units.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using tavimo::BareNumber;

TEST(Units, Lengths) {
    // Can't clash with a real result, because negative lengths are refused; "-0" gives 0.
    constexpr double kNone = -1;
    struct Row {
        const char* text;
        // Results are in points, 72 to the inch: 13mil is 0.013 * 72 = 0.936, and a bare 5 read as
        // millimetres is 5 * 72 / 25.4, about 14.17.
        double optionPoints; // BareNumber::Millimetres; kNone: no length
        double glabelsPoints; // BareNumber::Points
    } rows[] = {
        {"1in", 72, 72},
        {"25.4mm", 72, 72},
        {"2.54cm", 72, 72},
        {"9pt", 9, 9},
        {"13mil", 0.936, 0.936},
        {"13 MIL", 0.936, 0.936},
        {" 3.175mm ", 9, 9},
        {"0.33Mm", 0.33 * 72 / 25.4, 0.33 * 72 / 25.4},
        {"0mm", 0, 0},
        {"5", 5 * 72 / 25.4, 5},           // a bare number: the caller's rule
        {"25.4", 72, 25.4},
        {"1pc", kNone, 12},                 // picas: gLabels files only
        {"1 furlong", kNone, kNone},
        {"", kNone, kNone},
        {"mm", kNone, kNone},
        {"-1mm", kNone, kNone},
        {"inf mm", kNone, kNone},
        {"nan", kNone, kNone},
        {"1e400mm", kNone, kNone},
        {"0x10mm", kNone, kNone},
        {"1mm2", kNone, kNone},
        // The number as std::from_chars reads one, in any locale.
        {".5in", 36, 36},
        {"2.in", 144, 144},
        {"1e1mm", 10 * 72 / 25.4, 10 * 72 / 25.4},
        {"2.5E+1pt", 25, 25},
        {"1emm", kNone, kNone},     // an exponent needs digits: "emm" is no unit
        {"+1mm", kNone, kNone},
        {"1,5mm", kNone, kNone},
        {"-0", 0, 0},
        {"1e-400mm", kNone, kNone}, // too small to be told from 0
        {"infinity", kNone, kNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Each text is parsed under both rules. They differ only for a bare number other than zero
        // and for picas, which the Millimetres rule refuses.
        for (const auto& [bare, expected] : {std::pair{BareNumber::Millimetres, row.optionPoints},
                                             std::pair{BareNumber::Points, row.glabelsPoints}}) {
            const std::optional<double> length = tavimo::ParseLength(row.text, bare);
            if (expected == kNone) {
                EXPECT_FALSE(length.has_value());
            } else {
                // Ends the test here on failure, since the next line dereferences the optional.
                ASSERT_TRUE(length.has_value());
                // The conversion between units rounds in floating point, so an exact comparison
                // could fail.
                EXPECT_NEAR(*length, expected, 1e-9);
            }
        }
    }
}

// Widths are whole numbers without a unit. Spaces around them and a leading plus are accepted,
// though ParseLength refuses the plus.
TEST(Units, Width) {
    using tavimo::WidthCheck;
    struct Row {
        const char* text;
        WidthCheck check;
        // For OutOfRange this is still the number that was read, such as -5 or 10000. A number too
        // large for an int counts as NotANumber instead, so 2147483647 and 2147483648 get
        // different answers.
        int points;
    } rows[] = {
        {"22", WidthCheck::Ok, 22},
        {" 24 ", WidthCheck::Ok, 24},
        {"+18", WidthCheck::Ok, 18},
        {"1", WidthCheck::Ok, tavimo::kMinWidth},
        {"9999", WidthCheck::Ok, tavimo::kMaxWidth},
        {"0", WidthCheck::OutOfRange, 0},
        {"-5", WidthCheck::OutOfRange, -5},
        {"10000", WidthCheck::OutOfRange, 10000},
        {"2147483647", WidthCheck::OutOfRange, 2147483647},
        {"2147483648", WidthCheck::NotANumber, 0}, // more than an int holds
        {"99999999999", WidthCheck::NotANumber, 0},
        {"", WidthCheck::NotANumber, 0},
        {"abc", WidthCheck::NotANumber, 0},
        {"12pt", WidthCheck::NotANumber, 0},
        {"1.5", WidthCheck::NotANumber, 0},
        {"0x20", WidthCheck::NotANumber, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Set anew for each row, so that a value left by the row before can't pass for this one's
        // result.
        int points = 0;
        EXPECT_EQ(tavimo::CheckWidth(row.text, points), row.check);
        // What points holds after NotANumber is not checked, so callers should look at the result
        // first.
        if (row.check != WidthCheck::NotANumber) {
            EXPECT_EQ(points, row.points);
        }
    }
}

} // namespace
