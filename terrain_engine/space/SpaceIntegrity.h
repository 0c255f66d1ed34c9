#pragma once

#include <cstddef>
#include <cstdint>

// The integrity word of a space header: seed XOR every whole word before it,
// XOR (seed + word at 512 + word at 536). Whatever writes packages uses the
// same seed.
constexpr uint32_t kSpaceIntegritySeed = 0x5A52334Bu;

// The check value of a header held in bytes (size at least 540); the integrity
// word itself lies at ((size - 4) rounded down to a multiple of 4).
uint32_t SpaceIntegrityWord(const uint8_t* bytes, size_t size);
