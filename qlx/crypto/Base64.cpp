/*
 * Runs buffer bytes and texts through the platform codec and wraps each result in a new object;
 * null input skips the codec.
 */
#include "qlx/crypto/Base64.h"

#include <string>

#include "platform/codec/Base64.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

BaseString* base64EncodeBuffer(const BaseBuffer* buffer)
{
    std::string text = buffer ? Base64::encode(buffer->bytes(), buffer->length()) : std::string();
    return new (0) BaseString(text.data(), static_cast<int>(text.size()));
}

BaseBuffer* base64DecodeString(const BaseString* string)
{
    std::string bytes = string ? Base64::decode(string->view()) : std::string();
    // The size is passed along because decoded bytes may include zeros.
    return new (0) BaseBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}
