#include "qlx/crypto/BaseMD5.h"

#include <algorithm>
#include <cstring>

#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/LittleEndian.h"
#include "qlx/io/BaseBuffer.h"

namespace {

// floor(|sin(i + 1)| * 2^32), RFC 1321 section 3.4.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts per round, four per round.
constexpr int kShift[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

constexpr uint32_t rotateLeft(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

}  // namespace

BaseMD5::BaseMD5() : state_ {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

BaseMD5* BaseMD5::create()
{
    return new BaseMD5();
}

const char* BaseMD5::className() const
{
    return "BaseMD5";
}

void BaseMD5::transform(const uint8_t block[64])
{
    uint32_t words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = loadLittleEndian32(block + i * 4);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        switch (i / 16) {
        case 0:
            f = (b & c) | (~b & d);
            g = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
            break;
        }
        uint32_t rotated = rotateLeft(a + f + kSine[i] + words[g], kShift[(i / 16) * 4 + i % 4]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void BaseMD5::update(const void* bytes, std::size_t count)
{
    if (finalized_ || !bytes)
        return;
    const uint8_t* input = static_cast<const uint8_t*>(bytes);
    while (count) {
        std::size_t used = (bitCount_ / 8) % 64;
        std::size_t piece = std::min<std::size_t>(64 - used, count);
        std::memcpy(block_ + used, input, piece);
        bitCount_ += static_cast<uint64_t>(piece) * 8;
        input += piece;
        count -= piece;
        if (used + piece == 64)
            transform(block_);
    }
}

void BaseMD5::updateWithBuffer(const BaseBuffer* buffer)
{
    if (buffer)
        update(buffer->bytes(), buffer->length());
}

void BaseMD5::finalize()
{
    if (finalized_)
        return;
    uint64_t bits = bitCount_;
    static const uint8_t padding[64] = {0x80};
    std::size_t used = (bits / 8) % 64;
    update(padding, used < 56 ? 56 - used : 120 - used);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<uint8_t>(bits >> (8 * i));
    update(length, 8);
    for (int i = 0; i < 4; ++i)
        storeLittleEndian32(state_[i], digest_ + 4 * i);
    finalized_ = true;
}

BaseBuffer* BaseMD5::digest()
{
    finalize();
    return new (0) BaseBuffer(digest_, sizeof digest_);
}

BaseString* BaseMD5::hexDigest()
{
    finalize();
    static const char digits[] = "0123456789abcdef";
    auto* text = new (0) BaseString();
    char* out = text->setLength(32);
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = digits[digest_[i] >> 4];
        out[2 * i + 1] = digits[digest_[i] & 15];
    }
    return text;
}

BaseString* BaseMD5::md5OfBuffer(const BaseBuffer* buffer)
{
    BaseRef<BaseMD5> md5 = adoptRef(create());
    md5->updateWithBuffer(buffer);
    return md5->hexDigest();
}

BaseString* BaseMD5::md5OfString(const BaseString* string)
{
    BaseRef<BaseMD5> md5 = adoptRef(create());
    if (string)
        md5->update(string->bytes(), string->length());
    return md5->hexDigest();
}
