/*
 * Finds characters and glyph pair adjustments in a face's tables by binary search, which needs
 * them sorted by character and by first, then second glyph.
 */
#include "facetables.h"

#include <algorithm>

namespace tavimo::faces {

const MappedCharacter* findCharacter(const FaceTable& table, char32_t c) {
    const MappedCharacter* end = table.characters + table.characterCount;
    const MappedCharacter* found = std::lower_bound(
        table.characters, end, c,
        [](const MappedCharacter& entry, char32_t wanted) { return entry.character < wanted; });
    // The search stops at the first entry not below c, which may be a later character or the end.
    return found != end && found->character == c ? found : nullptr;
}

int pairAdjustment(const FaceTable& table, unsigned first, unsigned second) {
    const GlyphPair* end = table.pairs + table.pairCount;
    const GlyphPair* found = std::lower_bound(
        table.pairs, end, std::make_pair(first, second),
        [](const GlyphPair& entry, std::pair<unsigned, unsigned> wanted) {
            // Compares first glyphs, then second: (3, 9) comes before (4, 1).
            return std::make_pair(unsigned(entry.first), unsigned(entry.second)) < wanted;
        });
    return found != end && found->first == first && found->second == second ? found->adjustment : 0;
}

} // namespace tavimo::faces
