/*
 * Checks the two ways a string gets its bytes from a buffer: the constructor copies them directly,
 * and stringWithContentsOfFile first fills a buffer from the file that the string names.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOTestSupport.h"

namespace {

class BaseStringBufferTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool;
    TemporaryFolder folder;
};

TEST_F(BaseStringBufferTest, StringFromABuffersBytes)
{
    // The explicit length 4 carries the embedded zero through; measuring up to the first zero
    // would give 1.
    BaseBuffer buffer("a\0bc", 4);
    BaseString fromBuffer(&buffer);
    EXPECT_EQ(fromBuffer.view(), std::string_view("a\0bc", 4));
    EXPECT_EQ(fromBuffer.cString()[4], 0);

    BaseString fromNull(static_cast<const BaseBuffer*>(nullptr));
    EXPECT_TRUE(fromNull.isEmpty());
    BaseBuffer empty;
    EXPECT_TRUE(BaseString(&empty).isEmpty());
}

TEST_F(BaseStringBufferTest, StringWithContentsOfFile)
{
    ASSERT_FALSE(folder.path().empty());
    std::string content = "first line\nsecond line\n" + std::string(3000, 'x');
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(folder.file("notes.txt"), std::ios::binary) << content;

    BaseString* path = BaseString::stringWithCString(folder.file("notes.txt").c_str());
    BaseString* read = path->stringWithContentsOfFile();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->view(), content);

    EXPECT_EQ(BaseString::stringWithCString(folder.file("missing").c_str())->stringWithContentsOfFile(), nullptr);
}

}  // namespace
