/*
 * Finds the symbol value behind a font character, using tables filled at compile time by running
 * FontCharAB and FontCharC over values 0 to 102; a character without a value gives -1.
 */
#include <tavimo/encoder.h>

#include <array>
#include <cstdint>

namespace tavimo {

namespace {

// Every character the maps give is below 256.
struct InverseMap {
    std::array<std::int8_t, 256> ab{};
    std::array<std::int8_t, 256> c{};
};

constexpr InverseMap makeInverseMap() {
    InverseMap map;
    map.ab.fill(-1);
    map.c.fill(-1);
    for (int value = 0; value <= 102; ++value) {
        // Both quote settings are entered, so either form of a value leads back to it.
        for (const bool quote : {false, true}) {
            map.ab[FontCharAB(value, quote)] = std::int8_t(value);
            map.c[FontCharC(value, quote)] = std::int8_t(value);
        }
    }
    for (auto* family : {&map.ab, &map.c}) {
        (*family)[kStartA] = 103;
        (*family)[kStartB] = 104;
        (*family)[kStartC] = 105;
        (*family)[kStop] = 106;
    }
    return map;
}

constexpr InverseMap kInverse = makeInverseMap();

} // namespace

int SymbolValueOf(char32_t c, Family family) {
    if (c >= 256)
        return -1;
    return family == Family::AB ? kInverse.ab[c] : kInverse.c[c];
}

} // namespace tavimo
