#include "platform/foundation/Ref.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/foundation/NSObject.h"

namespace {

class Counted : public NSObject {
public:
    explicit Counted(int& live) : live_(live) { ++live_; }
    ~Counted() override { --live_; }

private:
    int& live_;
};

class Derived : public Counted {
public:
    using Counted::Counted;
};

TEST(RefTest, CopiesRetainMovesTransferAndTheLastRefReleases)
{
    int live = 0;
    {
        Ref<Counted> first = makeRef<Counted>(live);
        EXPECT_EQ(first->retainCount(), 1);
        {
            Ref<Counted> copy = first;
            EXPECT_EQ(first->retainCount(), 2);
            Ref<Counted> moved = std::move(copy);
            EXPECT_FALSE(copy);
            EXPECT_EQ(moved, first);
            EXPECT_EQ(first->retainCount(), 2);
        }
        EXPECT_EQ(first->retainCount(), 1);
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
}

TEST(RefTest, AssignmentReleasesTheObjectHeldBefore)
{
    int live = 0;
    Ref<Counted> ref = makeRef<Counted>(live);
    ref = ref;  // self-assignment keeps the object
    EXPECT_EQ(live, 1);
    EXPECT_EQ(ref->retainCount(), 1);
    ref = makeRef<Counted>(live);
    EXPECT_EQ(live, 1);
    ref = nullptr;
    EXPECT_EQ(live, 0);
    EXPECT_EQ(ref, nullptr);
}

TEST(RefTest, ConvertsToABaseAndComparesByIdentity)
{
    int live = 0;
    Ref<Derived> derived = makeRef<Derived>(live);
    Ref<NSObject> base = derived;
    EXPECT_EQ(derived->retainCount(), 2);
    EXPECT_EQ(base, derived);
    EXPECT_EQ(base, derived.get());
    EXPECT_TRUE(dynamic_cast<Derived*>(base.get()));

    Ref<NSObject> moved = std::move(derived);
    EXPECT_FALSE(derived);
    EXPECT_EQ(moved->retainCount(), 2);

    Ref<Counted> other = makeRef<Counted>(live);
    EXPECT_NE(base, other);
    EXPECT_TRUE((base < other) != (other < base));
    EXPECT_NE(base, nullptr);
    EXPECT_FALSE(Ref<NSObject>());

    std::unordered_set<Ref<NSObject>> set{base, moved, other};
    EXPECT_EQ(set.size(), 2u);
}

TEST(RefTest, ARefMadeFromAPointerRetainsIt)
{
    int live = 0;
    Ref<Counted> owner = makeRef<Counted>(live);
    Counted* raw = owner.get();
    {
        Ref<Counted> second(raw);
        EXPECT_EQ(raw->retainCount(), 2);
    }
    owner.reset();
    EXPECT_EQ(live, 0);
}

}  // namespace
