// BaseMD5, the MD5 message digest (RFC 1321): slice checksums of resumable
// transfers, cipher keys derived from texts, hexadecimal digests of buffers
// and strings (digests of files: BaseFileDigest, with the files). A digest is
// finalised once; later feeding is ignored and the digest stays what it was.
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseBuffer;
class BaseString;

class BaseMD5 : public BaseObject {
public:
    BaseMD5();

    // A new digest owned by the caller.
    static BaseMD5* create();

    void update(const void* bytes, std::size_t count);
    void updateWithBuffer(const BaseBuffer* buffer);
    // The 16 digest bytes in a new pool-owned buffer.
    BaseBuffer* digest();
    // The digest as 32 lower-case hexadecimal digits, pool-owned.
    BaseString* hexDigest();

    static BaseString* md5OfBuffer(const BaseBuffer* buffer);
    static BaseString* md5OfString(const BaseString* string);

    const char* className() const override;

private:
    void transform(const uint8_t block[64]);
    void finalize();

    uint64_t bitCount_ = 0;
    uint32_t state_[4];
    uint8_t block_[64] = {};
    uint8_t digest_[16] = {};
    bool finalized_ = false;
};
