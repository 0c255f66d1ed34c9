// BaseTEA, the TEA block cipher (Wheeler and Needham, 32 cycles) over whole
// buffers in electronic-codebook mode: the settings store keeps passwords
// enciphered with it. It hides text from a casual look; it does not protect
// it (no integrity check, a key derived from a text).
//
// Cipher text: the plain bytes padded with zero bytes to the next multiple of
// 8, enciphered block by block (each block two little-endian words, y then
// z), then the plain length as a 32-bit big-endian word. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseBuffer;
class BaseString;

class BaseTEA : public BaseObject {
public:
    // The key words are the MD5 digest of the text's bytes, read as four
    // little-endian 32-bit words.
    explicit BaseTEA(const BaseString* key);
    BaseTEA(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3);

    // One encryption or decryption of the block {y, z}, in place.
    void encryptBlock(uint32_t block[2]) const;
    void decryptBlock(uint32_t block[2]) const;
    // floor(byteCount / 8) consecutive blocks, each on its own; input and
    // output may be the same bytes.
    void encryptBlocks(const void* input, std::size_t byteCount, void* output) const;
    void decryptBlocks(const void* input, std::size_t byteCount, void* output) const;

    // Replaces the output's content with the cipher text of the plain text.
    // False when the output cannot hold it.
    [[nodiscard]] bool encrypt(const BaseString* plain, BaseBuffer* output) const;
    // Replaces the output's text with the plain text. False, output
    // unchanged, when the input is shorter than 4 bytes or its length word
    // exceeds the bytes before it.
    [[nodiscard]] bool decrypt(const BaseBuffer* input, BaseString* output) const;

    const char* className() const override;

private:
    uint32_t key_[4];
};
