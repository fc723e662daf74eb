/*
 * Checks what the Insert command adds to the data for a chosen list item or a typed text, and that
 * the encoder of the same mode accepts it. InsertSpecialCharacter answers with one of three
 * outcomes: a character to append, an error with a message, or nothing. The character depends on
 * the mode, so the table has a column for each subset. The last test passes the appended
 * characters on to Encode, which ties the two halves together.
 */
#include "tavimo/encoder.h"

#include <gtest/gtest.h>

using namespace tavimo;
using Outcome = SpecialCharacter::Outcome;

namespace {

std::u32string u32(std::string_view s) {
    return FromUtf8(s);
}

// The full list against every mode: 0 means an error in that subset.
struct Row {
    const char* item;
    char32_t a, b, c;
};

// For subsets A and B a function or code character is its Code 128 value + 103, for C it is + 104:
// FNC1 (102) is 205 or 206. Control characters exist in A only, as their code + 96: Tab (9) is
// 105, Escape (27) is 123.
const Row kTable[] = {
    {"FNC1", 205, 205, 206},
    {"FNC2", 200, 200, 0},
    {"FNC3", 199, 199, 0},
    {"FNC4", 204, 203, 0},
    {"CodeA", 0, 204, 205},
    {"CodeB", 203, 0, 204},
    {"CodeC", 202, 202, 0},
    {"Null", 96, 0, 0},
    {"Bell", 103, 0, 0},
    {"Tab", 105, 0, 0},
    {"Line Feed", 106, 0, 0},
    {"Form Feed", 108, 0, 0},
    {"Carriage Return", 109, 0, 0},
    {"Escape", 123, 0, 0},
    {"Ctrl-A", 97, 0, 0},
    {"Ctrl-B", 98, 0, 0},
    {"Ctrl-C", 99, 0, 0},
    {"Ctrl-D", 100, 0, 0},
    {"Ctrl-E", 101, 0, 0},
    {"Ctrl-F", 102, 0, 0},
    {"Ctrl-H", 104, 0, 0},
    {"Ctrl-K", 107, 0, 0},
    {"Ctrl-N", 110, 0, 0},
    {"Ctrl-P", 112, 0, 0},
    {"Ctrl-Q", 113, 0, 0},
    {"Ctrl-R", 114, 0, 0},
    {"Ctrl-S", 115, 0, 0},
    {"Ctrl-T", 116, 0, 0},
    {"Ctrl-U", 117, 0, 0},
    {"Ctrl-V", 118, 0, 0},
    {"Ctrl-W", 119, 0, 0},
    {"Ctrl-X", 120, 0, 0},
    {"Ctrl-Y", 121, 0, 0},
    {"Ctrl-Z", 122, 0, 0},
};

// A ch of 0 selects the error branch, so an appended character 0 can't be expressed here. The
// shortest mode does append 0 for Null and must not be tested through this helper.
void expectOutcome(Mode mode, std::string_view item, char32_t ch, std::string_view error) {
    const SpecialCharacter s = InsertSpecialCharacter(mode, u32(item));
    if (ch) {
        EXPECT_EQ(s.outcome, Outcome::Append) << item;
        EXPECT_EQ(s.ch, ch) << item;
    } else {
        EXPECT_EQ(s.outcome, Outcome::Error) << item;
        EXPECT_EQ(s.message, error) << item;
    }
}

TEST(Insert, FullTable) {
    // Equal sizes make the shared index below valid, and a new item fails to compile until it has
    // a row here.
    static_assert(std::size(kTable) == std::size(kSpecialItems));
    for (std::size_t i = 0; i < std::size(kTable); ++i) {
        const Row& r = kTable[i];
        EXPECT_EQ(kSpecialItems[i], r.item);
        expectOutcome(Mode::SubsetA, r.item, r.a, "Error, not a legal character in subset A");
        expectOutcome(Mode::SubsetB, r.item, r.b, "Error, not a legal character in subset B");
        expectOutcome(Mode::SubsetC, r.item, r.c, "Error, not a legal character in subset C");
        // AutoSense ignores the item and answers 206, its FNC1, for each one.
        expectOutcome(Mode::AutoSense, r.item, 206, "");
        EXPECT_EQ(InsertSpecialCharacter(Mode::SCC14, u32(r.item)).outcome, Outcome::Nothing);
        EXPECT_EQ(InsertSpecialCharacter(Mode::SSCC18, u32(r.item)).outcome, Outcome::Nothing);
    }
}

TEST(Insert, TypedTexts) {
    struct Typed {
        Mode mode;
        const char* text;
        Outcome outcome;
        char32_t ch;
    };
    // In subset A a text that starts with "Ct" never gives an error: its sixth character decides,
    // so "CtrlxZ" and "Ctrl-Zebra" both give Z (90) + 32 = 122, 'z'. Letters without an item of
    // their own, lower case and shorter texts give nothing. Subset B has no such rule, so "Ctrl-A"
    // is an error there.
    const Typed cases[] = {
        {Mode::SubsetA, "Ctrl-M", Outcome::Nothing, 0},
        {Mode::SubsetA, "Ctrl-G", Outcome::Nothing, 0},
        {Mode::SubsetA, "Ctrl-O", Outcome::Nothing, 0},
        {Mode::SubsetA, "Ctrl-a", Outcome::Nothing, 0},
        {Mode::SubsetA, "Ctrl", Outcome::Nothing, 0},
        {Mode::SubsetA, "Ct", Outcome::Nothing, 0},
        {Mode::SubsetA, "Ctxxx", Outcome::Nothing, 0},
        {Mode::SubsetA, "CtrlxZ", Outcome::Append, 'z'},
        {Mode::SubsetA, "Ctrl-Zebra", Outcome::Append, 'z'},
        {Mode::SubsetA, "Cx", Outcome::Error, 0},
        {Mode::SubsetA, "", Outcome::Error, 0},
        {Mode::SubsetA, "fnc1", Outcome::Error, 0},
        {Mode::SubsetB, "fnc1", Outcome::Error, 0},
        {Mode::SubsetC, "fnc1", Outcome::Error, 0},
        {Mode::AutoSense, "fnc1", Outcome::Append, 206},
        {Mode::AutoSense, "", Outcome::Append, 206},
        {Mode::SubsetB, "Ctrl-A", Outcome::Error, 0},
        {Mode::SubsetB, "FNC1 ", Outcome::Error, 0},
    };
    for (const Typed& t : cases) {
        const SpecialCharacter s = InsertSpecialCharacter(t.mode, u32(t.text));
        EXPECT_EQ(s.outcome, t.outcome) << t.text;
        if (t.outcome == Outcome::Append) {
            EXPECT_EQ(s.ch, t.ch) << t.text;
        }
    }
}

// Every character the Insert command adds is read by the Make of the same
// mode with its Code 128 value.
TEST(Insert, InsertedCharactersEncode) {
    for (Mode mode : {Mode::SubsetA, Mode::SubsetB, Mode::SubsetC, Mode::AutoSense}) {
        for (std::string_view item : kSpecialItems) {
            const SpecialCharacter s = InsertSpecialCharacter(mode, u32(item));
            if (s.outcome != Outcome::Append)
                continue;
            // Subset C and AutoSense start with a whole pair, because a function character inside
            // a pair is refused in subset C.
            std::u32string data = mode == Mode::SubsetA || mode == Mode::SubsetB ? U"AB" : U"12";
            data.push_back(s.ch);
            if (mode == Mode::SubsetC)
                data += U"34";
            const Encoding e = Encode(data, Options{mode, false, false, false});
            EXPECT_TRUE(e.ok) << item << ": " << e.error;
        }
    }
    // Escape in subset A is written as 194 with the value 91.
    const Encoding esc = Encode(U"{", Options{Mode::SubsetA, false, false, false});
    // Index 0 is the start character, so the first data character is at 1.
    EXPECT_EQ(esc.fontString[1], 194u);
    // Start A counts 103 and the first data character has weight 1, so 91 is added once.
    EXPECT_EQ(esc.sum, 103 + 91);
}

} // namespace
