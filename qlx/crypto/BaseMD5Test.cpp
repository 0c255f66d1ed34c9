#include <gtest/gtest.h>

#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/files/BaseFile.h"
#include "qlx/files/FilesTestSupport.h"
#include "qlx/io/BaseBuffer.h"

namespace {

class BaseMD5Test : public ::testing::Test {
protected:
    BaseAutoreleasePool pool;
    TemporaryFolder folder;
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
        EXPECT_EQ(text(BaseMD5::md5OfString(str(c.message))), c.digest) << c.message;
        BaseBuffer buffer(c.message, static_cast<uint32_t>(std::string(c.message).size()));
        EXPECT_EQ(text(BaseMD5::md5OfBuffer(&buffer)), c.digest) << c.message;
    }
}

// Lengths around the 56-byte padding limit and the 64-byte block, fed in
// pieces of several sizes, against md5sum of the same bytes.
TEST_F(BaseMD5Test, PiecesAndBlockBoundariesAgreeWithMd5sum)
{
    for (std::size_t length : {55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 1000, 70000}) {
        std::string bytes(length, '\0');
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<char>((i * 131 + length) & 0xFF);
        std::string path = folder.file("data.bin");
        writeFile(path, bytes);
        std::string expected = commandOutput("md5sum '" + path + "'").substr(0, 32);
        ASSERT_EQ(expected.size(), 32u) << "md5sum is missing";

        for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(64), length}) {
            BaseRef<BaseMD5> md5 = adoptRef(BaseMD5::create());
            for (std::size_t at = 0; at < length; at += piece)
                md5->update(bytes.data() + at, std::min(piece, length - at));
            EXPECT_EQ(text(md5->hexDigest()), expected) << length << " in pieces of " << piece;
        }
        BaseRef<BaseFile> file = adoptRef(new BaseFile(str(path), 0));
        EXPECT_EQ(text(BaseMD5::md5OfFile(file)), expected) << length;
        EXPECT_FALSE(file->isOpen());
    }
}

TEST_F(BaseMD5Test, DigestBytesAndFinalisation)
{
    BaseRef<BaseMD5> md5 = adoptRef(BaseMD5::create());
    md5->update("abc", 3);
    BaseBuffer* digest = md5->digest();
    ASSERT_EQ(digest->length(), 16u);
    EXPECT_EQ(hexBytes(std::string(digest->bytes(), 16)), "90 01 50 98 3c d2 4f b0 d6 96 3f 7d 28 e1 7f 72");
    // Finalised once: more bytes change nothing.
    md5->update("more", 4);
    EXPECT_EQ(text(md5->hexDigest()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(BaseMD5Test, UnreadableFiles)
{
    EXPECT_EQ(BaseMD5::md5OfFile(nullptr), nullptr);
    BaseRef<BaseFile> missing = adoptRef(new BaseFile(str(folder.file("missing")), 3));
    EXPECT_EQ(BaseMD5::md5OfFile(missing), nullptr);
    BaseRef<BaseFile> dir = adoptRef(new BaseFile(str(folder.path()), 0));
    EXPECT_EQ(BaseMD5::md5OfFile(dir), nullptr);

    // A file the caller opened is read from its start and left open.
    writeFile(folder.file("abc"), "abc");
    BaseRef<BaseFile> open = adoptRef(new BaseFile(str(folder.file("abc")), 4));
    char skipped;
    uint32_t count = 1;
    ASSERT_TRUE(open->read(&skipped, count));
    BaseRef<BaseMD5> md5 = adoptRef(BaseMD5::create());
    EXPECT_TRUE(md5->updateWithFile(open));
    EXPECT_EQ(text(md5->hexDigest()), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_TRUE(open->isOpen());
}

}  // namespace
