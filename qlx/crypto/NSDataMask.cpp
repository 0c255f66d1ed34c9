/*
 * Wraps data in an 8-byte header and XORs the payload with a random word. The header carries that
 * word in hidden form, so the reader checks the marker, recovers the word and applies the same XOR
 * again.
 */
#include "qlx/crypto/NSDataMask.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "qlx/crypto/LittleEndian.h"

void NSDataMask::applyMask(uint8_t* bytes, std::size_t length, uint32_t word)
{
    // Working by bytes handles a partial last word too: the word 0x44332211 gives the masks 11 22
    // 33 44, then 11 again.
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] ^= static_cast<uint8_t>(word >> (8 * (i % 4)));
}

Ref<NSData> NSDataMask::maskedRepresentation(const NSData* data)
{
    std::size_t length = data ? data->length() : 0;
    std::string blob(length + 8, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(blob.data());
    // A generator of its own: the shared C library one is left alone.
    uint32_t word = arc4random();
    storeLittleEndian32(kMarker, bytes);
    storeLittleEndian32(word ^ kKeyConstant, bytes + 4);
    if (length)
        std::memcpy(bytes + 8, data->bytes(), length);
    // The header stays outside the mask, since the reader needs it to find the word.
    applyMask(bytes + 8, length, word);
    return NSData::dataWithBytes(blob.data(), blob.size());
}

Ref<NSData> NSDataMask::dataFromMaskedData(const NSData* masked)
{
    // Exactly 8 bytes are a header alone and can give empty data.
    if (!masked || masked->length() < 8)
        return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(masked->bytes());
    if (loadLittleEndian32(bytes) != kMarker)
        return nullptr;
    uint32_t word = loadLittleEndian32(bytes + 4) ^ kKeyConstant;
    std::string data(reinterpret_cast<const char*>(bytes + 8), masked->length() - 8);
    applyMask(reinterpret_cast<uint8_t*>(data.data()), data.size(), word);
    return NSData::dataWithBytes(data.data(), data.size());
}
