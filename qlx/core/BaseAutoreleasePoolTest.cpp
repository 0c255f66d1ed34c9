/*
 * Checks which pool, if any, takes over an object and when that object dies. A table of scenarios
 * runs through one loop that compares the number of live objects with the expected number at each
 * checkpoint; separate tests cover reference counts, nested allocations, the pending table and
 * threads. An object left to its creator travels from a scenario to the loop through the shared
 * pointer leftover. Tests that depend on exact depths run on a thread without pools.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/CoreTestSupport.h"

namespace {

// ---- the pool cases as a table ------------------------------------------------
//
// Each case runs a scenario that creates one CountedObject and reports, through
// the probe, how many counted objects are alive at each checkpoint.

struct PoolCase {
    const char* name;
    // Runs the scenario; `check` is called at the checkpoints with a label.
    std::function<void(std::function<void(const char*)> check)> scenario;
    // Expected number of live objects (relative to the start) per checkpoint,
    // in order.
    std::vector<int> expected;
    // Objects left to the creator that the scenario hands back for release.
    bool creatorReleases;
};

// Carries an object that outlives its scenario to the loop in Cases, which releases it. The
// lambdas of the table capture nothing and can still reach it here.
CountedObject* leftover = nullptr;

const PoolCase poolCases[] = {
    {"hint 0 in a pool: destroyed when the pool closes",
     [](auto check) {
         {
             BaseAutoreleasePool pool;
             auto* object = new (0) CountedObject();
             // The pool takes over the creator's reference instead of adding its own, so the count
             // stays 1.
             EXPECT_EQ(object->retainCount(), 1);
             EXPECT_EQ(pool.count(), 1u);
             check("inside");
         }
         check("after");
     },
     {1, 0},
     false},
    {"hint 0 retained in a pool: survives the pool",
     [](auto check) {
         {
             BaseAutoreleasePool pool;
             // retain adds a reference beside the pool's. Closing the pool takes the count from 2
             // to 1, so the object lives on.
             leftover = BaseObject::retain(new (0) CountedObject());
             EXPECT_EQ(leftover->retainCount(), 2);
         }
         EXPECT_EQ(leftover->retainCount(), 1);
         check("after");
     },
     {1},
     true},
    {"hint 0 without a pool: stays with its creator (count 1)",
     [](auto check) {
         leftover = new (0) CountedObject();
         EXPECT_EQ(leftover->retainCount(), 1);
         check("after");
     },
     {1},
     true},
    {"hint 1 in a routine's own pool: survives it, dies with the caller's",
     [](auto check) {
         {
             BaseAutoreleasePool callerPool;
             {
                 BaseAutoreleasePool routinePool;
                 // Depth counts from the top: routinePool is 0, callerPool is 1. This is how a
                 // routine hands out an object past its own pool.
                 new (1) CountedObject();
                 EXPECT_EQ(routinePool.count(), 0u);
                 EXPECT_EQ(callerPool.count(), 1u);
             }
             check("after routine pool");
         }
         check("after caller pool");
     },
     {1, 0},
     false},
    {"hint 1 with only one pool: stays with its creator",
     [](auto check) {
         {
             BaseAutoreleasePool only;
             // With one pool open, poolAtDepth(1) gives null, since 1 >= 1. The object does not
             // fall back to the pool at depth 0.
             leftover = new (1) CountedObject();
             EXPECT_EQ(only.count(), 0u);
             EXPECT_EQ(leftover->retainCount(), 1);
         }
         check("after");
     },
     {1},
     true},
    {"hint 1 without a pool: stays with its creator",
     [](auto check) {
         leftover = new (1) CountedObject();
         check("after");
     },
     {1},
     true},
    {"plain new in a pool: the creator owns it",
     [](auto check) {
         {
             BaseAutoreleasePool pool;
             leftover = new CountedObject();
             EXPECT_EQ(pool.count(), 0u);
         }
         check("after");
     },
     {1},
     true},
    {"outer pool closed first: its objects move to the inner pool",
     [](auto check) {
         // optional lets a pool of automatic lifetime close before its scope ends; emplace builds
         // it in place, as pools cannot be copied.
         std::optional<BaseAutoreleasePool> outer;
         outer.emplace();
         new (0) CountedObject();  // owned by outer
         std::optional<BaseAutoreleasePool> inner;
         inner.emplace();
         EXPECT_EQ(outer->count(), 1u);
         // outer is at index 0 and inner at index 1. Removing outer slides inner down to index 0,
         // which makes it the heir.
         outer.reset();  // closed out of order
         EXPECT_EQ(inner->count(), 1u);
         check("after outer");
         inner.reset();
         check("after inner");
     },
     {1, 0},
     false},
    {"middle pool closed first: its objects move to the pool opened after it",
     [](auto check) {
         BaseAutoreleasePool bottom;
         std::optional<BaseAutoreleasePool> middle;
         middle.emplace();
         std::optional<BaseAutoreleasePool> top;
         top.emplace();
         // The indexes are bottom 0, middle 1, top 2, so depth 1 is index 3 - 1 - 1 = 1. Once
         // middle leaves, top slides down to index 1 and inherits; bottom gets nothing.
         BaseObject::autorelease(new CountedObject(), 1);  // into middle
         EXPECT_EQ(middle->count(), 1u);
         middle.reset();
         EXPECT_EQ(BaseAutoreleasePool::poolAtDepth(0), &*top);
         EXPECT_EQ(BaseAutoreleasePool::poolAtDepth(1), &bottom);
         EXPECT_EQ(top->count(), 1u);
         EXPECT_EQ(bottom.count(), 0u);
         check("after middle");
         top.reset();
         check("after top");
     },
     {1, 0},
     false},
    {"autorelease twice: one reference per entry",
     [](auto check) {
         {
             BaseAutoreleasePool pool;
             auto* object = new CountedObject();
             // Two entries need two references: autorelease hands one over without adding any. The
             // count is therefore still 2 inside, and closing the pool releases twice.
             BaseObject::retain(object);
             BaseObject::autorelease(object);
             BaseObject::autorelease(object);
             EXPECT_EQ(pool.count(), 2u);
             EXPECT_EQ(object->retainCount(), 2);
             check("inside");
         }
         check("after");
     },
     {1, 0},
     false},
    {"autorelease at a missing depth: the caller keeps the reference",
     [](auto check) {
         {
             BaseAutoreleasePool pool;
             leftover = BaseObject::autorelease(new CountedObject(), 3);
             EXPECT_EQ(pool.count(), 0u);
         }
         check("after");
     },
     {1},
     true},
};

TEST(BaseAutoreleasePool, Cases)
{
    // The cases count on the thread's pools: none but their own.
    runOnThreadWithoutPools([] {
        for (const PoolCase& c : poolCases) {
            SCOPED_TRACE(c.name);
            int start = CountedObject::live;
            // Cleared so that a scenario that forgets to set it fails the null check below instead
            // of releasing the previous case's object.
            leftover = nullptr;
            size_t checkpoint = 0;
            c.scenario([&](const char* label) {
                SCOPED_TRACE(label);
                // Guards the index into expected. A failed ASSERT returns from this lambda only,
                // so the scenario runs on and still closes its pools.
                ASSERT_LT(checkpoint, c.expected.size());
                EXPECT_EQ(CountedObject::live - start, c.expected[checkpoint]);
                ++checkpoint;
            });
            EXPECT_EQ(checkpoint, c.expected.size());
            // A pool left open would shift the depths seen by the next case.
            EXPECT_EQ(BaseAutoreleasePool::poolAtDepth(0), nullptr) << "every pool closed";
            if (c.creatorReleases) {
                ASSERT_NE(leftover, nullptr);
                EXPECT_EQ(leftover->retainCount(), 1);
                BaseObject::release(leftover);
            }
            EXPECT_EQ(CountedObject::live, start);
        }
    });
}

// ---- the pool's own accounting ---------------------------------------------------

TEST(BaseAutoreleasePool, PoolsAreCountedOnlyByTheirStack)
{
    runOnThreadWithoutPools([] {
        EXPECT_EQ(BaseAutoreleasePool::poolAtDepth(0), nullptr);
        {
            BaseAutoreleasePool outer;
            EXPECT_EQ(outer.retainCount(), 2);  // its creator (the scope) + the stack
            EXPECT_EQ(outer.count(), 0u);       // its own construction was not claimed
            {
                BaseAutoreleasePool inner;
                EXPECT_EQ(inner.retainCount(), 2);
                EXPECT_EQ(outer.count(), 0u);
                EXPECT_EQ(inner.count(), 0u);
                EXPECT_EQ(BaseAutoreleasePool::poolAtDepth(0), &inner);
                EXPECT_EQ(BaseAutoreleasePool::poolAtDepth(1), &outer);
                EXPECT_EQ(BaseAutoreleasePool::poolAtDepth(2), nullptr);
                // A negative depth is turned away before the conversion to unsigned, so it gives
                // null like a depth past the bottom.
                EXPECT_EQ(BaseAutoreleasePool::poolAtDepth(-1), nullptr);
            }
            EXPECT_EQ(outer.retainCount(), 2);
            EXPECT_EQ(BaseAutoreleasePool::poolAtDepth(0), &outer);
        }
        EXPECT_EQ(BaseAutoreleasePool::poolAtDepth(0), nullptr);
    });
}

TEST(BaseAutoreleasePool, StackAndMemberObjectsAreNotClaimed)
{
    BaseAutoreleasePool pool;
    BaseString onStack("abc");
    EXPECT_EQ(pool.count(), 0u);
    EXPECT_EQ(onStack.retainCount(), 1);

    struct WithMember : CountedObject {
        // Lies behind the CountedObject part, so its address differs from the allocated one;
        // pending pairs match on the exact address.
        BaseString member {"member"};
    };
    auto* object = new (0) WithMember();
    EXPECT_EQ(pool.count(), 1u);  // only the object itself
    EXPECT_EQ(pool.objectAtIndex(0), object);
    EXPECT_EQ(object->member.retainCount(), 1);
}

TEST(BaseAutoreleasePool, ConstructorArgumentsMadeWithHintsAreClaimedToo)
{
    int start = CountedObject::live;
    {
        BaseAutoreleasePool pool;
        // Both allocations are pending before either constructor runs. The argument is built first
        // and takes the newer pair, then the holder takes its own.
        auto* holder = new (0) HolderObject(new (0) CountedObject());
        EXPECT_EQ(pool.count(), 2u);
        EXPECT_EQ(holder->retainCount(), 1);
        EXPECT_EQ(holder->held()->retainCount(), 2);  // the pool and the holder
        EXPECT_EQ(CountedObject::live, start + 2);
    }
    EXPECT_EQ(CountedObject::live, start);
}

// A chain of holders, each made with a hint around the next: every allocation
// of the chain is pending while the innermost object is built.
BaseObject* nestedHolders(int depth, int hint)
{
    // Ends the recursion with the innermost object: depth n makes n holders plus one object, 65
    // for a depth of 64.
    if (depth == 0)
        return new (hint) CountedObject();
    return new (hint) HolderObject(nestedHolders(depth - 1, hint));
}

TEST(BaseAutoreleasePool, AllocationsNestedFarDeeperThanThreeAreAllClaimed)
{
    constexpr int kDepth = 64;
    int start = CountedObject::live;
    {
        BaseAutoreleasePool callerPool;
        {
            BaseAutoreleasePool pool;
            auto* top = static_cast<HolderObject*>(nestedHolders(kDepth, 0));
            EXPECT_EQ(pool.count(), static_cast<uint32_t>(kDepth + 1));
            EXPECT_EQ(top->retainCount(), 1);          // the pool's
            EXPECT_EQ(top->held()->retainCount(), 2);  // the pool's and its holder's
            EXPECT_EQ(CountedObject::live, start + kDepth + 1);

            nestedHolders(kDepth, 1);  // hint 1: every one goes to the caller's pool
            EXPECT_EQ(pool.count(), static_cast<uint32_t>(kDepth + 1));
            EXPECT_EQ(callerPool.count(), static_cast<uint32_t>(kDepth + 1));
        }
        // 130 objects were alive before the inner pool closed. Its 65 are gone; the 65 in
        // callerPool remain.
        EXPECT_EQ(CountedObject::live, start + kDepth + 1);
    }
    EXPECT_EQ(CountedObject::live, start);
}

TEST(BaseAutoreleasePool, PendingAllocationsAreTakenInAnyOrder)
{
    BaseAutoreleasePool pool;
    // Only the addresses are used, as keys; no object is built there.
    int slots[10];
    for (int i = 0; i < 10; ++i)
        pool.notePendingAllocation(&slots[i], i % 2);
    int unknown;
    EXPECT_EQ(pool.takePendingAllocation(&unknown), -1);
    // Slot 3 comes out first, from the middle of the table, with hint 3 % 2 = 1. The pairs around
    // a removed one must keep their own hints.
    for (int i : {3, 0, 9, 4, 1, 8, 5, 2, 7, 6}) {
        EXPECT_EQ(pool.takePendingAllocation(&slots[i]), i % 2) << i;
        EXPECT_EQ(pool.takePendingAllocation(&slots[i]), -1) << i;  // taken once
    }
}

TEST(BaseAutoreleasePool, DestructorsThatAutoreleaseUseThePoolsBelow)
{
    // An object whose destructor makes pool-owned objects while its pool closes.
    struct Noisy : CountedObject {
        ~Noisy() override { new (0) CountedObject(); }
    };
    int start = CountedObject::live;
    {
        BaseAutoreleasePool outer;
        {
            BaseAutoreleasePool inner;
            new (0) Noisy();
        }
        EXPECT_EQ(outer.count(), 1u);  // the object made while inner closed
        EXPECT_EQ(CountedObject::live, start + 1);
    }
    EXPECT_EQ(CountedObject::live, start);
}

TEST(BaseAutoreleasePool, EveryThreadHasItsOwnStack)
{
    int start = CountedObject::live;
    BaseAutoreleasePool mainPool;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            EXPECT_EQ(BaseAutoreleasePool::poolAtDepth(0), nullptr);
            // Each round opens the thread's first pool and closes its last, so the stack array is
            // created and released 100 times per thread.
            for (int round = 0; round < 100; ++round) {
                BaseAutoreleasePool pool;
                for (int i = 0; i < 10; ++i)
                    new (0) CountedObject();
                EXPECT_EQ(pool.count(), 10u);
            }
            EXPECT_EQ(BaseAutoreleasePool::poolAtDepth(0), nullptr);
        });
    }
    // Joined before the final checks: until then the threads may still be creating and destroying
    // their 4 * 100 * 10 objects.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mainPool.count(), 0u);
    EXPECT_EQ(CountedObject::live, start);
}

}  // namespace
