// The masking of the platform's data class: the system's light scrambling of
// blobs kept in its aeronautical databases. Obfuscation only, not protection.
//
// Masked blob: the marker, then the masking word XOR the key-hiding constant
// (both little-endian 32-bit words), then the data with each whole 32-bit
// little-endian word XOR the masking word and a final 1 to 3 bytes XOR the
// masking word's low bytes, lowest first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/foundation/NSData.h"
#include "platform/foundation/Ref.h"

class NSDataMask {
public:
    // Shared with every reader of masked blobs; data masked with other
    // values reads as no data.
    static constexpr uint32_t kMarker = 0x4B534D51;
    static constexpr uint32_t kKeyConstant = 0x5A3C96E1;

    // The data masked with a fresh random masking word (length + 8 bytes).
    static Ref<NSData> maskedRepresentation(const NSData* data);
    // The unmasked data; nil for null, for fewer than 8 bytes or without the
    // marker.
    static Ref<NSData> dataFromMaskedData(const NSData* masked);
    // XORs the bytes with the masking word as described above; its own inverse.
    static void applyMask(uint8_t* bytes, std::size_t length, uint32_t word);
};
