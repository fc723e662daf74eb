/*
 * Replaces special characters written by name in braces, such as {FNC1}, with the characters that
 * stand for them in the chosen mode. Text is read once from left to right into scratch; a name
 * must pass the item list and the limits of the mode before InsertSpecialCharacter is asked for
 * its character. The first failure stops the reading with a message in error and leaves result
 * unassigned.
 */
#include "tavimo/escapes.h"

#include <algorithm>

namespace tavimo {
namespace {

// The cast to unsigned char keeps a byte above 127 from turning negative and so into a huge code
// point; names of different length never match.
bool SameName(std::u32string_view name, std::string_view item) {
    return std::equal(name.begin(), name.end(), item.begin(), item.end(), [](char32_t a, char b) {
        return a == char32_t(static_cast<unsigned char>(b));
    });
}

bool IsListItem(std::u32string_view name) {
    return std::any_of(std::begin(kSpecialItems), std::end(kSpecialItems),
                       [&](std::string_view item) { return SameName(name, item); });
}

char SubsetLetter(Mode mode) {
    switch (mode) {
    case Mode::SubsetA:
        return 'A';
    case Mode::SubsetB:
        return 'B';
    default:
        return 'C';
    }
}

void SetError(std::string& error, std::u32string_view name, std::string_view what) {
    error.clear();
    error.push_back('{');
    AppendUtf8(name, error);
    error.append("}: ");
    error.append(what);
}

} // namespace

bool TranslateEscapes(std::u32string_view text, Mode mode, std::u32string& scratch,
                      std::u32string_view& result, std::string& error) {
    // Without an opening brace, result views the caller's text itself and scratch keeps its old
    // content.
    if (text.find(U'{') == std::u32string_view::npos) {
        result = text;
        return true;
    }
    scratch.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = text[i];
        if (c != U'{') {
            scratch.push_back(c);
            ++i;
            continue;
        }
        // Tested before the search for a closing brace, so {{FNC1} comes out as the literal text
        // {FNC1}.
        if (i + 1 < text.size() && text[i + 1] == U'{') {
            scratch.push_back(U'{');
            i += 2;
            continue;
        }
        const std::size_t close = text.find(U'}', i + 1);
        if (close == std::u32string_view::npos) {
            error.assign("unclosed \"{\" at character ");
            // Counted from 1: a brace at index 0 is reported as character 1.
            error.append(std::to_string(i + 1));
            error.append(" (write {{ for a literal brace)");
            return false;
        }
        const std::u32string_view name = text.substr(i + 1, close - i - 1);
        if (!IsListItem(name)) {
            SetError(error, name, "unknown special character");
            return false;
        }
        if (mode == Mode::SCC14 || mode == Mode::SSCC18 || mode == Mode::GS1) {
            SetError(error, name,
                     mode == Mode::SCC14    ? "SCC-14 data has no special characters"
                     : mode == Mode::SSCC18 ? "SSCC-18 data has no special characters"
                                            : "GS1 element strings have no special characters: "
                                              "the separators are set by the AIs");
            return false;
        }
        if (mode == Mode::AutoSense && !SameName(name, "FNC1")) {
            SetError(error, name, "AutoSense data has no special character but {FNC1}");
            return false;
        }
        const SpecialCharacter special = InsertSpecialCharacter(mode, name);
        switch (special.outcome) {
        case SpecialCharacter::Outcome::Append:
            scratch.push_back(special.ch);
            break;
        case SpecialCharacter::Outcome::Error:
            SetError(error, name, special.message);
            return false;
        case SpecialCharacter::Outcome::Nothing:
            SetError(error, name,
                     std::string("gives no character in subset ") + SubsetLetter(mode));
            return false;
        }
        i = close + 1;
    }
    // result is a view into scratch, so it holds only until the caller changes or destroys
    // scratch.
    result = scratch;
    return true;
}

} // namespace tavimo
