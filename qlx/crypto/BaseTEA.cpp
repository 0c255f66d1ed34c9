/*
 * Enciphers and deciphers 8-byte blocks with four key words, given directly or derived from a text
 * through MD5. encrypt() pads the text, enciphers it in a scratch vector and appends the length;
 * decrypt() checks that length before touching its output, deciphers a copy and keeps only the
 * counted bytes. Both go through eachBlock, which converts between bytes and words and leaves a
 * partial last block alone.
 */
#include "qlx/crypto/BaseTEA.h"

#include <climits>
#include <cstring>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/crypto/LittleEndian.h"
#include "qlx/io/BaseBuffer.h"

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr uint32_t kDecryptSum = 0xC6EF3720;  // 32 * delta modulo 2^32

// Applies one block operation to each whole 8-byte block.
template <class Operation>
void eachBlock(const void* input, std::size_t byteCount, void* output, Operation operation)
{
    const uint8_t* in = static_cast<const uint8_t*>(input);
    uint8_t* out = static_cast<uint8_t*>(output);
    for (std::size_t i = 0; i + 8 <= byteCount; i += 8) {
        // Both words are loaded before either is stored, so input and output may be the same
        // memory.
        uint32_t block[2] = {loadLittleEndian32(in + i), loadLittleEndian32(in + i + 4)};
        operation(block);
        storeLittleEndian32(block[0], out + i);
        storeLittleEndian32(block[1], out + i + 4);
    }
}

}  // namespace

BaseTEA::BaseTEA(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3) : key_ {k0, k1, k2, k3} {}

BaseTEA::BaseTEA(const BaseString* key) : key_ {}
{
    // Takes the pool-owned digest buffer, which is needed only until the key words are read.
    BaseAutoreleasePool pool;
    BaseRef<BaseMD5> md5 = adoptRef(BaseMD5::create());
    // A null key feeds nothing and so gives the same key words as an empty text.
    if (key)
        md5->update(key->bytes(), key->length());
    // A digest always holds 16 bytes.
    (void)md5->digest()->readFormat(1, "4444", &key_[0], &key_[1], &key_[2], &key_[3]);
}

const char* BaseTEA::className() const
{
    return "BaseTEA";
}

void BaseTEA::encryptBlock(uint32_t block[2]) const
{
    uint32_t y = block[0], z = block[1], sum = 0;
    for (int cycle = 0; cycle < 32; ++cycle) {
        sum += kDelta;
        // Unsigned arithmetic wraps modulo 2^32, which lets decryption undo each addition exactly.
        // The z step below uses the y just changed here.
        y += ((z << 4) + key_[0]) ^ (z + sum) ^ ((z >> 5) + key_[1]);
        z += ((y << 4) + key_[2]) ^ (y + sum) ^ ((y >> 5) + key_[3]);
    }
    block[0] = y;
    block[1] = z;
}

void BaseTEA::decryptBlock(uint32_t block[2]) const
{
    // Starts from the sum encryption ended with and walks it back, so the last cycle uses a single
    // delta.
    uint32_t y = block[0], z = block[1], sum = kDecryptSum;
    for (int cycle = 0; cycle < 32; ++cycle) {
        // z was changed last, so it is undone first, while y still has the value that was mixed
        // into it.
        z -= ((y << 4) + key_[2]) ^ (y + sum) ^ ((y >> 5) + key_[3]);
        y -= ((z << 4) + key_[0]) ^ (z + sum) ^ ((z >> 5) + key_[1]);
        sum -= kDelta;
    }
    block[0] = y;
    block[1] = z;
}

void BaseTEA::encryptBlocks(const void* input, std::size_t byteCount, void* output) const
{
    eachBlock(input, byteCount, output, [this](uint32_t* block) { encryptBlock(block); });
}

void BaseTEA::decryptBlocks(const void* input, std::size_t byteCount, void* output) const
{
    eachBlock(input, byteCount, output, [this](uint32_t* block) { decryptBlock(block); });
}

bool BaseTEA::encrypt(const BaseString* plain, BaseBuffer* output) const
{
    if (!output)
        return false;
    uint32_t length = plain ? plain->length() : 0;
    // Rounds up to whole blocks: 0 stays 0, 8 stays 8, 9 becomes 16. The 4 extra bytes below hold
    // the length.
    std::size_t padded = (static_cast<std::size_t>(length) + 7) / 8 * 8;
    std::vector<uint8_t> cipher(padded + 4, 0);
    if (length)
        std::memcpy(cipher.data(), plain->bytes(), length);
    encryptBlocks(cipher.data(), padded, cipher.data());
    // Highest byte first: a length of 9 is written as 00 00 00 09.
    for (int i = 0; i < 4; ++i)
        cipher[padded + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    // A size beyond the limit returns before the output is cleared.
    if (cipher.size() > UINT32_MAX - 1 || !output->setLength(0))
        return false;
    return output->appendBytes(cipher.data(), static_cast<uint32_t>(cipher.size())) != 0;
}

bool BaseTEA::decrypt(const BaseBuffer* input, BaseString* output) const
{
    if (!input || !output || input->length() < 4)
        return false;
    // The check above guarantees 4 bytes, so this cannot wrap; exactly 4 leave an empty body.
    uint32_t body = input->length() - 4;
    const uint8_t* trailer = reinterpret_cast<const uint8_t*>(input->bytes()) + body;
    uint32_t length = uint32_t(trailer[0]) << 24 | uint32_t(trailer[1]) << 16 | uint32_t(trailer[2]) << 8 | trailer[3];
    // setBytes takes an int, hence the second limit.
    if (length > body || length > INT32_MAX)
        return false;
    // A body that is not whole blocks keeps its last bytes as they are.
    std::vector<uint8_t> plain(input->bytes(), input->bytes() + body);
    decryptBlocks(plain.data(), body, plain.data());
    // Only the stored length is taken, which drops the zero padding: a 16-byte body with length 9
    // gives 9 bytes.
    output->setBytes(reinterpret_cast<const char*>(plain.data()), static_cast<int>(length));
    return true;
}
