/*
 * Checks the whole-file digest against outside references: md5sum for generated content of many
 * lengths, and a fixed digest for the text "abc". The cases also pin down what happens to the
 * stream, which is closed again when the digest opened it and left open when the caller did.
 * Failure stays distinct from an empty file: null, a missing path and a folder give null, while
 * zero bytes still give a digest.
 */
#include "qlx/files/BaseFileDigest.h"

#include <gtest/gtest.h>

#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/files/BaseFile.h"
#include "qlx/files/FilesTestSupport.h"

namespace {

class BaseFileDigestTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool;
    TemporaryFolder folder;
};

// Below, at and beyond one page and one 1 MiB read, against md5sum of the
// same file.
TEST_F(BaseFileDigestTest, AgreesWithMd5sum)
{
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    // One byte under 1 MiB is read as a single piece of the file's own size; 2.5 MiB takes pieces
    // of 1 MiB, 1 MiB and 512 KiB.
    for (std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(4095), std::size_t(4096), std::size_t(4097),
                               std::size_t(70000), kPiece - 1, kPiece, kPiece + 1, 2 * kPiece + kPiece / 2}) {
        std::string bytes(length, '\0');
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<char>((i * 131 + length) & 0xFF);
        std::string path = folder.file("data.bin");
        writeFile(path, bytes);
        std::string expected = commandOutput("md5sum '" + path + "'").substr(0, 32);
        ASSERT_EQ(expected.size(), 32u) << "md5sum is missing";

        BaseRef<BaseFile> file = adoptRef(new BaseFile(baseString(path), 0));
        EXPECT_EQ(textOf(BaseFileDigest::md5OfFile(file)), expected) << length;
        EXPECT_FALSE(file->isOpen());
    }
}

TEST_F(BaseFileDigestTest, UnreadableFilesHaveNoDigest)
{
    EXPECT_EQ(BaseFileDigest::md5OfFile(nullptr), nullptr);
    BaseRef<BaseFile> missing = adoptRef(new BaseFile(baseString(folder.file("missing")), 3));
    EXPECT_EQ(BaseFileDigest::md5OfFile(missing), nullptr);
    BaseRef<BaseFile> dir = adoptRef(new BaseFile(baseString(folder.path()), 0));
    EXPECT_EQ(BaseFileDigest::md5OfFile(dir), nullptr);
}

TEST_F(BaseFileDigestTest, AFileTheCallerOpenedIsReadFromItsStartAndLeftOpen)
{
    writeFile(folder.file("abc"), "abc");
    BaseRef<BaseFile> open = adoptRef(new BaseFile(baseString(folder.file("abc")), 4));
    char skipped;
    uint32_t count = 1;
    // Moves the position to 1 first, so a digest taken from the current position would cover "bc"
    // and fail below.
    ASSERT_TRUE(open->read(&skipped, count));
    BaseRef<BaseMD5> md5 = adoptRef(BaseMD5::create());
    EXPECT_TRUE(BaseFileDigest::updateWithFile(md5.get(), open));
    EXPECT_EQ(textOf(md5->hexDigest()), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_TRUE(open->isOpen());
}

}  // namespace
