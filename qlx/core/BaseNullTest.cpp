/*
 * Checks that null is one shared object: the same pointer in each thread, a copy that only adds a
 * reference, and the fixed word written in each format.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseString.h"
#include "qlx/testing/BaseStringText.h"

namespace {

TEST(BaseNull, OneInstanceForEveryThread)
{
    std::vector<BaseNull*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // The threads may meet in the first creation. Each writes its own slot, so the vector needs no
    // lock, and the joins come before the slots are read.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = BaseNull::null(); });
    for (auto& thread : threads)
        thread.join();
    for (BaseNull* instance : seen)
        EXPECT_EQ(instance, BaseNull::null());
}

TEST(BaseNull, CopyIsTheInstanceRetained)
{
    BaseNull* null = BaseNull::null();
    // Compared with a starting count, since the instance outlives this test and others may hold
    // references.
    int32_t count = null->retainCount();
    BaseNull* copy = null->copy(0);
    EXPECT_EQ(copy, null);
    EXPECT_EQ(null->retainCount(), count + 1);
    BaseObject::release(copy);
    EXPECT_EQ(null->retainCount(), count);
    EXPECT_TRUE(BaseObject::areEqual(null, BaseNull::null()));
    EXPECT_EQ(null->hash(), 0u);
    EXPECT_STREQ(null->className(), "BaseNull");

    // A deep copy of a container keeps the null value.
    BaseArray array;
    array.addObject(null);
    // The copied array belongs to the caller, hence the release below; the element inside is still
    // the shared instance.
    BaseArray* deep = array.copy(0);
    EXPECT_EQ(deep->objectAtIndex(0), null);
    BaseObject::release(deep);
}

TEST(BaseNull, Texts)
{
    BaseAutoreleasePool pool;
    BaseNull* null = BaseNull::null();
    EXPECT_EQ(textOf(null->toString(BaseFormatDebug)), "NULL");
    EXPECT_EQ(textOf(null->toString(BaseFormatJSON)), "null");
    EXPECT_EQ(textOf(null->toString(BaseFormatQuotedPropertyList)), "nil");
    EXPECT_EQ(textOf(null->toString(BaseFormatXMLPropertyList)), "<BaseNull/>");
    EXPECT_EQ(textOf(null->toString(BaseFormatRaw)), "null");
    // The %@ format uses the quoted property list word, not the debug one.
    EXPECT_EQ(textOf(BaseString::stringWithFormat("%@", null)), "nil");
    // Values never print an entry count or a lock marker.
    EXPECT_EQ(textOf(null->toString(BaseFormatRaw | BaseFormatHeaderCount | BaseFormatHeaderLock)), "null");
    EXPECT_EQ(textOf(null->toString(BaseFormatRaw | BaseFormatHeaderClassName | BaseFormatHeaderHash)),
              "// BaseNull H`00000000 \nnull");
}

}  // namespace
