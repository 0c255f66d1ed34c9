#include "platform/foundation/NSLock.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/Ref.h"

namespace {

TEST(NSLockTest, ExcludesOtherThreadsUntilUnlocked)
{
    Ref<NSLock> lock(new NSLock());
    lock->lock();
    bool takenElsewhere = true;
    std::thread([&] { takenElsewhere = lock->tryLock(); }).join();
    EXPECT_FALSE(takenElsewhere);
    lock->unlock();
    std::thread([&] {
        takenElsewhere = lock->tryLock();
        if (takenElsewhere)
            lock->unlock();
    }).join();
    EXPECT_TRUE(takenElsewhere);
}

}  // namespace
