#include "platform/foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSMutableDictionary.h"
#include "platform/testing/NSStringText.h"

namespace {

// Each test has a centre of its own; the default one is shared by the process.
class NSNotificationCenterTest : public testing::Test {
protected:
    // Registers `observer` to append its tag and the notification's name to `calls`.
    void observe(const void* observer, const char* tag, const char* name, const NSObject* object = nullptr)
    {
        center->addObserver(
            observer,
            [this, tag](NSNotification* notification) {
                calls.push_back(std::string(tag) + ":" + notification->name()->UTF8String());
            },
            name ? nsString(name).get() : nullptr, object);
    }

    Ref<NSNotificationCenter> center = makeRef<NSNotificationCenter>();
    std::vector<std::string> calls;
    int a = 0, b = 0, c = 0, d = 0;  // observers are identities
};

TEST_F(NSNotificationCenterTest, DeliversToMatchingObserversInRegistrationOrder)
{
    auto sender = nsString("sender");
    auto stranger = nsString("stranger");
    observe(&a, "a", "X");
    observe(&b, "b", nullptr);
    observe(&c, "c", "X", sender.get());
    observe(&d, "d", "Y");

    center->postNotificationName(nsString("X"), sender, nullptr);
    center->postNotificationName(nsString("X"), stranger, nullptr);
    center->postNotificationName(nsString("Y"), nullptr, nullptr);
    center->postNotificationName(nsString("Z"), nullptr, nullptr);

    EXPECT_EQ(calls, (std::vector<std::string>{"a:X", "b:X", "c:X", "a:X", "b:X", "b:Y", "d:Y", "b:Z"}));
}

TEST_F(NSNotificationCenterTest, CarriesObjectAndUserInfo)
{
    auto sender = nsString("sender");
    auto info = NSMutableDictionary::dictionaryWithCapacity(1);
    info->setObject(nsString("loading"), nsString("message"));
    NSObject* seenObject = nullptr;
    Ref<NSObject> seenMessage;
    center->addObserver(
        &a,
        [&](NSNotification* notification) {
            seenObject = notification->object();
            seenMessage = notification->userInfo()->objectForKey(nsString("message").get());
        },
        nsString("UPDATE_LOAD_PROGRESSION").get(), nullptr);
    center->postNotificationName(nsString("UPDATE_LOAD_PROGRESSION"), sender, info);
    EXPECT_EQ(seenObject, sender.get());
    ASSERT_TRUE(seenMessage);
    EXPECT_TRUE(seenMessage->isEqual(nsString("loading").get()));
}

TEST_F(NSNotificationCenterTest, RemovesAllOfAnObserverOrOneName)
{
    observe(&a, "a", "X");
    observe(&a, "a", "Y");
    observe(&b, "b", "X");
    observe(&b, "b", "Y");
    center->removeObserver(&a);
    center->removeObserver(&b, nsString("X").get(), nullptr);
    center->postNotificationName(nsString("X"), nullptr, nullptr);
    center->postNotificationName(nsString("Y"), nullptr, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:Y"}));
}

TEST_F(NSNotificationCenterTest, ChangesDuringADeliveryAreSafe)
{
    observe(&a, "a", "X");
    center->addObserver(
        &b,
        [&](NSNotification*) {
            calls.push_back("b removes c and d, adds a second a");
            center->removeObserver(&c);
            center->removeObserver(&d);
            observe(&a, "a2", "X");
        },
        nsString("X").get(), nullptr);
    observe(&c, "c", "X");
    // d goes during the post; the callback it owned goes with the post's end.
    center->addObserver(
        &d,
        [owned = nsString("owned by d")](NSNotification*) { FAIL() << owned->UTF8String() << " called after removal"; },
        nsString("X").get(), nullptr);

    center->postNotificationName(nsString("X"), nullptr, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:X", "b removes c and d, adds a second a"}));

    calls.clear();
    center->removeObserver(&b);
    center->postNotificationName(nsString("X"), nullptr, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:X", "a2:X"}));
}

TEST_F(NSNotificationCenterTest, PostsNestInsideDeliveries)
{
    center->addObserver(
        &a,
        [&](NSNotification*) {
            calls.push_back("a:X begins");
            center->postNotificationName(nsString("Y"), nullptr, nullptr);
            calls.push_back("a:X ends");
        },
        nsString("X").get(), nullptr);
    observe(&b, "b", nullptr);
    center->postNotificationName(nsString("X"), nullptr, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:X begins", "b:Y", "a:X ends", "b:X"}));
}

TEST_F(NSNotificationCenterTest, APostFromAnotherThreadIsDeliveredOnThatThreadBeforeItReturns)
{
    std::thread::id deliveredOn;
    center->addObserver(
        &a, [&](NSNotification*) { deliveredOn = std::this_thread::get_id(); }, nullptr, nullptr);
    std::thread::id posterId;
    bool deliveredBeforeReturn = false;
    std::thread poster([&] {
        posterId = std::this_thread::get_id();
        center->postNotificationName(nsString("X"), nullptr, nullptr);
        deliveredBeforeReturn = deliveredOn == posterId;
    });
    poster.join();
    EXPECT_TRUE(deliveredBeforeReturn);
}

TEST_F(NSNotificationCenterTest, ManyThreadsPostWhileObserversComeAndGo)
{
    constexpr int kPosters = 4;
    constexpr int kPosts = 500;
    std::atomic<int> steady = 0;
    center->addObserver(
        &a, [&](NSNotification*) { ++steady; }, nsString("X").get(), nullptr);
    std::atomic<bool> done = false;
    // Outlives the churn: a post may still be inside a callback when its removal returns.
    std::atomic<int> sink = 0;
    std::thread churn([&] {
        while (!done) {
            center->addObserver(
                &b, [&](NSNotification*) { ++sink; }, nullptr, nullptr);
            center->removeObserver(&b);
        }
    });
    std::vector<std::thread> posters;
    for (int i = 0; i < kPosters; ++i)
        posters.emplace_back([&] {
            for (int n = 0; n < kPosts; ++n)
                center->postNotificationName(nsString("X"), nullptr, nullptr);
        });
    for (auto& poster : posters)
        poster.join();
    done = true;
    churn.join();
    EXPECT_EQ(steady, kPosters * kPosts);
}

TEST(NSNotificationCenterDefaultTest, IsOneCentreForEveryThread)
{
    NSNotificationCenter* fromWorker = nullptr;
    std::thread worker([&] { fromWorker = NSNotificationCenter::defaultCenter(); });
    worker.join();
    EXPECT_EQ(fromWorker, NSNotificationCenter::defaultCenter());
}

}  // namespace
