#include "qlx/net/MDnsWrapper.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(MDnsWrapperTest, OneWrapperIsSharedWhileHeldAndRemadeAfterwards)
{
    MDnsWrapper* first = MDnsWrapper::sharedWrapper();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isLoaded());
    EXPECT_EQ(first->retainCount(), 1);
    EXPECT_STREQ(first->className(), "MDnsWrapper");
    const MDnsWrapper::Functions& table = first->functions();
    EXPECT_EQ(table.DNSServiceRegister, &dnssdRegister);
    EXPECT_EQ(table.DNSServiceBrowse, &dnssdBrowse);
    EXPECT_EQ(table.TXTRecordSetValue, &txtRecordSetValue);
    EXPECT_TRUE(first->loadFunctions());

    MDnsWrapper* again = MDnsWrapper::sharedWrapper();
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->retainCount(), 2);
    MDnsWrapper::releaseShared(again);
    MDnsWrapper::releaseShared(first);

    // The last holder destroyed it: the next one starts anew.
    MDnsWrapper* fresh = MDnsWrapper::sharedWrapper();
    EXPECT_EQ(fresh->retainCount(), 1);
    EXPECT_TRUE(fresh->isLoaded());
    MDnsWrapper::releaseShared(fresh);
    MDnsWrapper::releaseShared(nullptr);
}

TEST(MDnsWrapperTest, HoldersOnManyThreadsNeverGetADyingWrapper)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                MDnsWrapper* wrapper = MDnsWrapper::sharedWrapper();
                if (!wrapper->isLoaded() || wrapper->functions().DNSServiceResolve != &dnssdResolve)
                    ADD_FAILURE() << "a wrapper without its table";
                MDnsWrapper::releaseShared(wrapper);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    MDnsWrapper* last = MDnsWrapper::sharedWrapper();
    EXPECT_EQ(last->retainCount(), 1);
    MDnsWrapper::releaseShared(last);
}
