#include "platform/foundation/NSObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/foundation/Ref.h"

namespace {

class Tracked : public NSObject {
public:
    explicit Tracked(std::atomic<int>& live) : live_(live) { ++live_; }
    ~Tracked() override { --live_; }

private:
    std::atomic<int>& live_;
};

TEST(NSObjectTest, TheLastReleaseDestroysTheObject)
{
    std::atomic<int> live = 0;
    auto* object = new Tracked(live);
    object->retain();
    object->retain();
    EXPECT_EQ(object->retainCount(), 2);
    object->release();
    EXPECT_EQ(live, 1);
    object->release();
    EXPECT_EQ(live, 0);
}

TEST(NSObjectTest, CountsStayExactWhenManyThreadsRetainAndRelease)
{
    std::atomic<int> live = 0;
    Ref<Tracked> shared = makeRef<Tracked>(live);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                Ref<Tracked> copy = shared;
                Ref<NSObject> base = copy;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared->retainCount(), 1);
    shared.reset();
    EXPECT_EQ(live, 0);
}

TEST(NSObjectTest, AnImmortalObjectOutlivesEveryReleaseOnAnyThread)
{
    // Kept where the leak checker finds it: it is never freed.
    static std::atomic<int> live = 0;
    static Tracked* const object = keptForever(new Tracked(live));
    const long count = object->retainCount();
    {
        Ref<Tracked> held = object;
        object->release();  // more releases than retains: still kept
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i)
                Ref<NSObject> copy = object;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(live, 1);
    EXPECT_EQ(object->retainCount(), count);
}

TEST(NSObjectTest, PlainObjectsAreEqualOnlyToThemselves)
{
    std::atomic<int> live = 0;
    auto a = makeRef<Tracked>(live);
    auto b = makeRef<Tracked>(live);
    EXPECT_TRUE(a->isEqual(a.get()));
    EXPECT_FALSE(a->isEqual(b.get()));
    EXPECT_FALSE(a->isEqual(nullptr));
    EXPECT_NE(a->description().find("Tracked"), std::string::npos);
}

}  // namespace
