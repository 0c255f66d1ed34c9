/*
 * Checks both conversions against fixed texts, covering zero and high bytes, a line break, and
 * empty and null input. The helpers wrap a std::string in new objects and copy the result out, so
 * each test opens a pool before calling them.
 */
#include "qlx/crypto/Base64.h"

#include <gtest/gtest.h>

#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

namespace {

std::string encode(const std::string& bytes)
{
    BaseBuffer* buffer = new (0) BaseBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    BaseString* text = base64EncodeBuffer(buffer);
    return std::string(text->bytes(), text->length());
}

std::string decode(const std::string& text)
{
    BaseBuffer* bytes = base64DecodeString(new (0) BaseString(text.data(), static_cast<int>(text.size())));
    return std::string(bytes->bytes(), bytes->length());
}

TEST(Base64Test, BuffersBecomeTextAndBack)
{
    BaseAutoreleasePool pool;
    // The buffer's length counts, not its first zero byte.
    const std::string bytes("a\0b\xFF", 4);
    // 61 00 62 gives YQBi; the lone FF left over gives /w and two fill characters.
    EXPECT_EQ(encode(bytes), "YQBi/w==");
    EXPECT_EQ(decode("YQBi/w=="), bytes);
    // The line break between the two groups is skipped.
    EXPECT_EQ(decode("Zm9v\nYmFy"), "foobar");
    EXPECT_EQ(encode(""), "");
}

TEST(Base64Test, NullGivesEmpty)
{
    BaseAutoreleasePool pool;
    EXPECT_EQ(base64DecodeString(nullptr)->length(), 0u);
    EXPECT_EQ(base64EncodeBuffer(nullptr)->length(), 0u);
}

}  // namespace
