// BaseMD5, the MD5 message digest (RFC 1321): slice checksums of resumable
// transfers, cipher keys derived from texts, hexadecimal digests of buffers
// and strings (digests of files: BaseFileDigest, with the files). A digest is
// finalised once; later feeding is ignored and the digest stays what it was.
// One thread at a time. The digest is computed by OpenSSL's EVP MD5.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseBuffer;
class BaseString;
struct evp_md_ctx_st;

class BaseMD5 : public BaseObject {
public:
    BaseMD5();
    ~BaseMD5() override;
    BaseMD5(const BaseMD5&) = delete;
    BaseMD5& operator=(const BaseMD5&) = delete;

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
    void finalize();

    evp_md_ctx_st* context_;
    uint8_t digest_[16] = {};
    bool finalized_ = false;
};
