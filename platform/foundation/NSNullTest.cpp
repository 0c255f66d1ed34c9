#include "platform/foundation/NSNull.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/NSMutableArray.h"

namespace {

TEST(NSNullTest, IsOneObjectForEveryThreadAndSurvivesItsContainers)
{
    NSNull* fromWorker = nullptr;
    std::thread worker([&] { fromWorker = NSNull::null(); });
    worker.join();
    EXPECT_EQ(fromWorker, NSNull::null());
    EXPECT_TRUE(NSNull::null()->isEqual(fromWorker));

    {
        auto array = NSMutableArray::arrayWithCapacity(1);
        array->addObject(NSNull::null());
    }
    EXPECT_GE(NSNull::null()->retainCount(), 1);
}

}  // namespace
