#include "qlx/core/IdleStack.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace {

// The idle items, then dropped.
std::vector<int> takeIdle(IdleStack<int>& stack)
{
    std::span<int> idle = stack.idle();
    std::vector<int> taken(idle.begin(), idle.end());
    stack.dropIdle();
    return taken;
}

TEST(IdleStack, OnlyItemsUntouchedSinceTheLastCallAreIdle)
{
    IdleStack<int> stack;
    for (int item : {1, 2, 3, 4, 5})
        stack.push(item);
    // Pushed during this period: nothing has been there a whole period yet.
    EXPECT_TRUE(takeIdle(stack).empty());
    // 4 and 5 are taken and 5 comes back: 1 to 3 stayed all along.
    EXPECT_EQ(stack.pop(), 5);
    EXPECT_EQ(stack.pop(), 4);
    stack.push(5);
    EXPECT_EQ(takeIdle(stack), (std::vector<int> {1, 2, 3}));
    EXPECT_EQ(stack.size(), 1u);
    // What stays on is idle the next time, whatever came and went above it.
    stack.push(6);
    stack.push(7);
    stack.drop(2);
    stack.push(8);
    EXPECT_EQ(takeIdle(stack), (std::vector<int> {5}));
    EXPECT_EQ(stack.pop(), 8);
    EXPECT_TRUE(stack.empty());
}

TEST(IdleStack, AStackEmptiedAndFilledAgainBetweenCallsHasNothingIdle)
{
    // A loop that drops a large tree and builds it again.
    IdleStack<int> stack;
    for (int item = 0; item < 100; ++item)
        stack.push(item);
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(takeIdle(stack).empty()) << "round " << round;
        int* top = stack.top(100);
        EXPECT_EQ(top[0], 0);
        EXPECT_EQ(top[99], 99);
        stack.drop(100);
        for (int item = 0; item < 100; ++item)
            stack.push(item);
    }
    // Left alone for a period, all of it is idle.
    EXPECT_TRUE(takeIdle(stack).empty());
    EXPECT_EQ(takeIdle(stack).size(), 100u);
    EXPECT_TRUE(stack.empty());
}

}  // namespace
