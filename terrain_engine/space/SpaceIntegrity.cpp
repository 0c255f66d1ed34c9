/*
 * Folds a header's little-endian words into one check value, leaving out the stored integrity word
 * itself.
 */
#include "terrain_engine/space/SpaceIntegrity.h"

#include "terrain_engine/support/LittleEndian.h"

uint32_t SpaceIntegrityWord(const uint8_t* bytes, size_t size)
{
    // Sizes 6044 to 6047 all give 6040.
    size_t last = (size - 4) & ~static_cast<size_t>(3);
    uint32_t word = kSpaceIntegritySeed;
    for (size_t offset = 0; offset < last; offset += 4)
        word ^= ReadU32(bytes + offset);
    return word ^ (kSpaceIntegritySeed + ReadU32(bytes + 512) + ReadU32(bytes + 536));
}
