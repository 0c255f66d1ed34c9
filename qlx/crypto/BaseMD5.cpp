/*
 * Feeds bytes into an OpenSSL MD5 context and returns the result as raw bytes or hexadecimal text.
 * Updates accumulate until the first request for a digest finalises the context; the 16 bytes then
 * stay in the object and serve later requests. The static helpers run this sequence once on a
 * temporary object.
 */
#include "qlx/crypto/BaseMD5.h"

#include <openssl/evp.h>

#include <cstdlib>

#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

BaseMD5::BaseMD5() : context_(EVP_MD_CTX_new())
{
    // Every OpenSSL build offers MD5 in its default provider; a library
    // configured without it leaves nothing sensible to compute.
    if (!context_ || EVP_DigestInit_ex(context_, EVP_md5(), nullptr) != 1) {
        Diagnostics::report(Diagnostics::Level::error, "qlx.crypto", "BaseMD5: OpenSSL cannot compute MD5");
        std::abort();
    }
}

BaseMD5::~BaseMD5()
{
    EVP_MD_CTX_free(context_);
}

BaseMD5* BaseMD5::create()
{
    return new BaseMD5();
}

const char* BaseMD5::className() const
{
    return "BaseMD5";
}

void BaseMD5::update(const void* bytes, std::size_t count)
{
    // A finalised context must not be fed without a new initialisation, so late bytes stop here.
    if (finalized_ || !bytes || count == 0)
        return;
    EVP_DigestUpdate(context_, bytes, count);
}

void BaseMD5::updateWithBuffer(const BaseBuffer* buffer)
{
    if (buffer)
        update(buffer->bytes(), buffer->length());
}

void BaseMD5::finalize()
{
    // Both digest forms call this, so a second request must not finalise the context again.
    if (finalized_)
        return;
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_, digest_, &length);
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
        // High half first: the byte 0x90 becomes '9' then '0'.
        out[2 * i] = digits[digest_[i] >> 4];
        out[2 * i + 1] = digits[digest_[i] & 15];
    }
    return text;
}

BaseString* BaseMD5::md5OfBuffer(const BaseBuffer* buffer)
{
    // adoptRef takes over the reference from create(), so the temporary digest is released on
    // return.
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
