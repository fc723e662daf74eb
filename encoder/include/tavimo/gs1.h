// The GS1 Application Identifiers that the GS1-128 mode knows.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavimo {

// One Application Identifier as its table row gives it.
struct Gs1AiInfo {
    std::string_view ai;     // "01", or a range of AIs sharing the row: "3100-3105"
    std::string_view title;  // the data title, "GTIN"
    std::string_view format; // the AI and its data, "N2+N14,csum" (see gs1.cpp)
    bool separator;          // a separator FNC1 follows unless the element is last
};

// The row of an AI given as its digits, or nullptr when the AI is unknown.
const Gs1AiInfo* FindGs1Ai(std::string_view ai);

// The rows of the table, in ascending order of the AI.
std::size_t Gs1AiCount();
const Gs1AiInfo& Gs1AiAt(std::size_t index);
// Whether every row of the table reads as a valid format (checked by tests).
bool Gs1TableValid();

} // namespace tavimo
