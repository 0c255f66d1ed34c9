/*
 * Checks which bytes survive the conversion from platform strings and who owns the result.
 */
#include "qlx/bridge/BaseStringBridge.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/NSString.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Explicit lengths put zero bytes inside the platform strings: of the five bytes of "ab\0cd" two
// are kept, and "\0x" gives an empty string because its zero comes first.
TEST(BaseStringBridge, CopiesTheUTF8BytesUpToTheFirstZero)
{
    BaseAutoreleasePool pool;
    const struct {
        Ref<NSString> string;
        std::string expected;
    } cases[] = {
        {nullptr, ""},
        {NSString::stringWithUTF8String(""), ""},
        {NSString::stringWithUTF8String("Zürich LSZH"), "Zürich LSZH"},
        {NSString::stringWithBytes("ab\0cd", 5), "ab"},
        {NSString::stringWithBytes("\0x", 2), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(BaseStringBridge::fromNSString(c.string.get())), c.expected) << c.expected;
}

TEST(BaseStringBridge, InitGivesTheCallerTheOnlyReference)
{
    // Declared outside the pool's scope so that it can be checked after the pool is gone.
    BaseRef<BaseString> kept;
    {
        BaseAutoreleasePool pool;
        kept = adoptRef(BaseStringBridge::initWithNSString(NSString::stringWithUTF8String("EDDF").get()));
        BaseString* pooled = BaseStringBridge::fromNSString(NSString::stringWithUTF8String("EDDM").get());
        // The single reference here is the pool's, so the count is read before the pool ends.
        EXPECT_EQ(pooled->retainCount(), 1);
    }
    EXPECT_EQ(kept->retainCount(), 1);
    EXPECT_EQ(textOf(kept.get()), "EDDF");
}

}  // namespace
