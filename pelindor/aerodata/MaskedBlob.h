// Reader of the masked blobs that the aeronautical databases keep as Base64
// text (outlines, waypoint extras, obstacle information, time-zone
// boundaries). The envelope and its two constants are the platform data
// masking's (NSDataMask), so blobs written by the import read back here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class BaseBuffer;
class BaseString;

// The Base64 text of the bytes, a new string owned by the current pool.
BaseString* base64Encode(const void* bytes, std::size_t length);

// The masked blob of the bytes with the masking word: what the databases
// store and dataFromMaskedBuffer reads back.
std::string maskedBytes(const std::string& bytes, uint32_t word);

// The unmasked payload, a new buffer owned by the current pool; null for a
// null buffer, for fewer than 8 bytes or without the marker.
BaseBuffer* dataFromMaskedBuffer(const BaseBuffer* buffer);
