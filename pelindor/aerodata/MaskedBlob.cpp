#include "pelindor/aerodata/MaskedBlob.h"

#include <string>

#include "platform/codec/Base64.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/LittleEndian.h"
#include "qlx/crypto/NSDataMask.h"
#include "qlx/io/BaseBuffer.h"

BaseString* base64Encode(const void* bytes, std::size_t length)
{
    std::string text = Base64::encode(bytes, length);
    return new (0) BaseString(text.data(), static_cast<int>(text.size()));
}

std::string maskedBytes(const std::string& bytes, uint32_t word)
{
    std::string blob(8 + bytes.size(), '\0');
    auto* header = reinterpret_cast<uint8_t*>(blob.data());
    storeLittleEndian32(NSDataMask::kMarker, header);
    storeLittleEndian32(word ^ NSDataMask::kKeyConstant, header + 4);
    blob.replace(8, bytes.size(), bytes);
    NSDataMask::applyMask(header + 8, bytes.size(), word);
    return blob;
}

BaseBuffer* dataFromMaskedBuffer(const BaseBuffer* buffer)
{
    if (!buffer || buffer->length() < 8)
        return nullptr;
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer->bytes());
    if (loadLittleEndian32(bytes) != NSDataMask::kMarker)
        return nullptr;
    const uint32_t key = loadLittleEndian32(bytes + 4) ^ NSDataMask::kKeyConstant;
    auto* result = new (0) BaseBuffer(bytes + 8, buffer->length() - 8);
    NSDataMask::applyMask(reinterpret_cast<uint8_t*>(result->bytes()), result->length(), key);
    return result;
}
