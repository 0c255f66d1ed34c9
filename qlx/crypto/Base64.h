// Base64 of RFC 4648 (standard alphabet, "=" fill characters, no line
// breaks) between buffers and texts: the settings store keeps its enciphered
// passwords in this form.
#pragma once

class BaseBuffer;
class BaseString;

// The text of the buffer's bytes, a new string owned by the current pool (a
// null buffer gives the empty text).
BaseString* base64EncodeBuffer(const BaseBuffer* buffer);
// The decoded bytes, a new buffer owned by the current pool; characters
// outside the alphabet are skipped (a null text gives an empty buffer).
BaseBuffer* base64DecodeString(const BaseString* string);
