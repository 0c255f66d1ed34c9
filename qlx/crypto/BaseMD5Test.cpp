/*
 * Compares digests with known values for short messages, for lengths around block boundaries and
 * for input split into pieces, then checks that a finished digest no longer changes. The fixture's
 * pool holds the strings and buffers the digests return.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/files/FilesTestSupport.h"
#include "qlx/io/BaseBuffer.h"

namespace {

class BaseMD5Test : public ::testing::Test {
protected:
    BaseAutoreleasePool pool;
};

TEST_F(BaseMD5Test, RFC1321TestSuite)
{
    struct Case {
        const char* message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textOf(BaseMD5::md5OfString(baseString(c.message))), c.digest) << c.message;
        // The same bytes go through the buffer path, which must agree with the string path. For
        // the empty message, update() ignores the zero count and the digest is that of no bytes.
        BaseBuffer buffer(c.message, static_cast<uint32_t>(std::string(c.message).size()));
        EXPECT_EQ(textOf(BaseMD5::md5OfBuffer(&buffer)), c.digest) << c.message;
    }
}

// Lengths around the 56-byte padding limit and the 64-byte block, fed in
// pieces of several sizes; the digests of that many "a" are md5sum's.
TEST_F(BaseMD5Test, PiecesAndBlockBoundariesAgreeWithMd5sum)
{
    // Padding adds one marker byte and an 8-byte length: 55 + 9 = 64 still fits one block, while
    // 56 needs a second. Likewise 119 fills two blocks and 120 needs a third.
    const struct {
        std::size_t length;
        const char* digest;
    } cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},    {56, "3b0c8ac703f828b04c6c197006d17218"},
        {57, "652b906d60af96844ebd21b674f35e93"},    {63, "b06521f39153d618550606be297466d5"},
        {64, "014842d480b571495a4a0363793f7367"},    {65, "c743a45e0d2e6a95cb859adae0248435"},
        {119, "8a7bd0732ed6a28ce75f6dabc90e1613"},   {120, "5f61c0ccad4cac44c75ff505e1f1e537"},
        {127, "020406e1d05cdc2aa287641f7ae2cc39"},   {128, "e510683b3f5ffe4093d021808bc6ff70"},
        {1000, "cabe45dcc9ae5b66ba86600cca6b8ba8"},  {70000, "0b21388e04a856f824a29c58d71c8d40"},
    };
    for (const auto& c : cases) {
        const std::string bytes(c.length, 'a');
        // Single bytes and sevens make pieces straddle block boundaries, 64 feeds whole blocks,
        // and the full length is one call.
        for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(64), c.length}) {
            BaseRef<BaseMD5> md5 = adoptRef(BaseMD5::create());
            // The last piece is cut to what remains: 55 bytes in sevens are seven full pieces and
            // one of 6.
            for (std::size_t at = 0; at < c.length; at += piece)
                md5->update(bytes.data() + at, std::min(piece, c.length - at));
            EXPECT_EQ(textOf(md5->hexDigest()), c.digest) << c.length << " in pieces of " << piece;
        }
    }
}

TEST_F(BaseMD5Test, DigestBytesAndFinalisation)
{
    BaseRef<BaseMD5> md5 = adoptRef(BaseMD5::create());
    md5->update("abc", 3);
    // This call finalises the digest; the hexadecimal request below reads the same stored bytes.
    BaseBuffer* digest = md5->digest();
    ASSERT_EQ(digest->length(), 16u);
    EXPECT_EQ(hexBytes(std::string(digest->bytes(), 16)), "90 01 50 98 3c d2 4f b0 d6 96 3f 7d 28 e1 7f 72");
    // Finalised once: more bytes change nothing.
    md5->update("more", 4);
    EXPECT_EQ(textOf(md5->hexDigest()), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
