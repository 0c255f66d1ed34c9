#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseQueue.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/CoreTestSupport.h"

namespace {

TEST(BaseQueue, FirstInFirstOut)
{
    BaseAutoreleasePool pool;
    auto queue = adoptRef(new BaseQueue(0));
    EXPECT_STREQ(queue->className(), "BaseObject");
    EXPECT_EQ(queue->pop(), nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(queue->push(new (0) BaseNumber(i)));
    EXPECT_FALSE(queue->push(nullptr));
    EXPECT_EQ(queue->count(), 5u);
    for (int i = 0; i < 5; ++i) {
        auto* number = static_cast<BaseNumber*>(queue->pop());
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->intValue(), i);
    }
    EXPECT_EQ(queue->pop(), nullptr);
}

TEST(BaseQueue, BoundedQueueRefusesWhenFull)
{
    int start = CountedObject::live;
    {
        BaseAutoreleasePool pool;
        auto queue = adoptRef(new BaseQueue(2));
        auto* a = new CountedObject();
        auto* b = new CountedObject();
        auto* c = new CountedObject();
        EXPECT_TRUE(queue->push(a));
        EXPECT_TRUE(queue->push(b));
        EXPECT_FALSE(queue->push(c));  // full: the object stays with its caller
        EXPECT_EQ(c->retainCount(), 1);
        EXPECT_EQ(a->retainCount(), 2);
        BaseObject::release(a);
        BaseObject::release(b);
        BaseObject::release(c);
        EXPECT_EQ(queue->pop(), a);  // now owned by the pool
        EXPECT_EQ(a->retainCount(), 1);
        EXPECT_TRUE(queue->push(new (0) CountedObject()));
    }
    EXPECT_EQ(CountedObject::live, start);
}

TEST(BaseQueue, PopWithoutAPoolHandsTheReferenceToTheCaller)
{
    runOnThreadWithoutPools([] {
        int start = CountedObject::live;
        auto queue = adoptRef(new BaseQueue(0));
        auto* object = new CountedObject();
        queue->push(object);
        BaseObject::release(object);
        BaseObject* popped = queue->pop();
        EXPECT_EQ(popped, object);
        EXPECT_EQ(popped->retainCount(), 1);
        BaseObject::release(popped);
        EXPECT_EQ(CountedObject::live, start);
    });
}

// A producer and a consumer thread exchange numbers; both poll (no blocking
// operations exist). The bound only ends a run whose queue lost an item: on a
// loaded machine every yield can give the core away for a whole time slice,
// so the bound stays far above what a sound queue needs there.
void exchange(uint32_t maximumCount, int total)
{
    int start = CountedObject::live;
    auto queue = adoptRef(new BaseQueue(maximumCount));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    std::vector<int> received;
    std::atomic<uint32_t> highest {0};

    std::thread producer([&] {
        BaseAutoreleasePool pool;
        for (int i = 0; i < total && std::chrono::steady_clock::now() < deadline; ++i) {
            BaseAutoreleasePool inner;
            auto* number = new (0) BaseNumber(i);
            while (!queue->push(number)) {
                if (std::chrono::steady_clock::now() > deadline)
                    return;
                std::this_thread::yield();
            }
            uint32_t count = queue->count();
            uint32_t seen = highest.load();
            while (count > seen && !highest.compare_exchange_weak(seen, count)) {
            }
        }
    });
    std::thread consumer([&] {
        while (static_cast<int>(received.size()) < total && std::chrono::steady_clock::now() < deadline) {
            BaseAutoreleasePool pool;
            if (BaseObject* object = queue->pop())
                received.push_back(static_cast<BaseNumber*>(object)->intValue());
            else
                std::this_thread::yield();
        }
    });
    producer.join();
    consumer.join();

    ASSERT_EQ(static_cast<int>(received.size()), total);
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(received[i], i);
    if (maximumCount) {
        EXPECT_LE(highest.load(), maximumCount);
    }
    EXPECT_EQ(queue->count(), 0u);
    EXPECT_EQ(CountedObject::live, start);
}

TEST(BaseQueue, ProducerAndConsumerBounded)
{
    // Every item of a bound of 4 needs the consumer to run between pushes:
    // fewer items keep the run well inside its bound on a loaded machine.
    exchange(4, 5000);
}

TEST(BaseQueue, ProducerAndConsumerUnbounded)
{
    exchange(0, 20000);
}

}  // namespace
