#include "tavimo/encoder.h"

namespace tavimo {

namespace {

struct Item {
    std::u32string_view text;
    char32_t ch;
};

// The items each subset recognises, in the order they are compared: the
// first equal text wins.
constexpr Item kSubsetB[] = {{U"FNC1", 205},  {U"FNC2", 200}, {U"FNC3", 199},
                             {U"CodeA", 204}, {U"FNC4", 203}, {U"CodeC", 202}};

constexpr Item kSubsetA[] = {{U"FNC1", 205},      {U"FNC2", 200},      {U"FNC3", 199},
                             {U"FNC4", 204},      {U"CodeB", 203},     {U"CodeC", 202},
                             {U"Tab", 105},       {U"Null", 96},       {U"Bell", 103},
                             {U"Line Feed", 106}, {U"Form Feed", 108}, {U"Carriage Return", 109},
                             {U"Escape", 123}};

constexpr Item kSubsetC[] = {{U"FNC1", 206}, {U"CodeA", 205}, {U"CodeB", 204}};

// The shortest mode chooses the code sets itself; its data holds the control
// characters as themselves.
constexpr Item kShortest[] = {{U"FNC1", kShortestFnc1},
                              {U"FNC2", kShortestFnc2},
                              {U"FNC3", kShortestFnc3},
                              {U"FNC4", kShortestFnc4},
                              {U"Null", 0},
                              {U"Bell", 7},
                              {U"Tab", 9},
                              {U"Line Feed", 10},
                              {U"Form Feed", 12},
                              {U"Carriage Return", 13},
                              {U"Escape", 27}};

// The control letters offered as "Ctrl-" items in subset A.
constexpr std::u32string_view kControlLetters = U"ABCDEFHKNPQRSTUVWXYZ";

template <std::size_t N> const Item* find(const Item (&items)[N], std::u32string_view text) {
    for (const Item& item : items)
        if (item.text == text)
            return &item;
    return nullptr;
}

SpecialCharacter append(char32_t ch) {
    return {SpecialCharacter::Outcome::Append, ch, {}};
}

SpecialCharacter error(std::string_view message) {
    return {SpecialCharacter::Outcome::Error, 0, message};
}

} // namespace

SpecialCharacter InsertSpecialCharacter(Mode mode, std::u32string_view text) {
    switch (mode) {
    case Mode::AutoSense:
        return append(kFnc1C);
    case Mode::SubsetB:
        if (const Item* item = find(kSubsetB, text))
            return append(item->ch);
        return error("Error, not a legal character in subset B");
    case Mode::SubsetC:
        if (const Item* item = find(kSubsetC, text))
            return append(item->ch);
        return error("Error, not a legal character in subset C");
    case Mode::SubsetA:
        if (const Item* item = find(kSubsetA, text))
            return append(item->ch);
        if (text.size() >= 2 && text[0] == U'C' && text[1] == U't') {
            // "Ctrl-X": the sixth character names the control letter; a text
            // naming none adds nothing and says nothing.
            if (text.size() >= 6 && kControlLetters.find(text[5]) != std::u32string_view::npos)
                return append(text[5] - U'A' + U'a');
            return {};
        }
        return error("Error, not a legal character in subset A");
    case Mode::Shortest:
        if (const Item* item = find(kShortest, text))
            return append(item->ch);
        if (text.size() == 6 && text.substr(0, 5) == U"Ctrl-" &&
            kControlLetters.find(text[5]) != std::u32string_view::npos)
            return append(text[5] - U'A' + 1);
        return error("Error, not a legal character in the shortest mode");
    case Mode::SCC14:
    case Mode::SSCC18:
    case Mode::GS1:
        return {};
    }
    return {};
}

} // namespace tavimo
