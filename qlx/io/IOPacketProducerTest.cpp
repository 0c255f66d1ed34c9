#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOFilterTestSupport.h"
#include "qlx/io/IOGzipFilter.h"
#include "qlx/io/IOPacketProducer.h"
#include "qlx/io/IOPacketSignal.h"

namespace {

using namespace std::chrono_literals;

// Long enough for any healthy exchange here; a test that needs more is stuck.
constexpr auto patience = 10s;

// Closes the producers when the scope ends, so that a thread blocked on them
// gives up before it is joined (declare it after the threads).
class Closer {
public:
    explicit Closer(std::vector<IOPacketProducer*> producers) : producers_(std::move(producers)) {}
    ~Closer()
    {
        for (IOPacketProducer* producer : producers_)
            producer->close();
    }

private:
    std::vector<IOPacketProducer*> producers_;
};

std::string packetText(const BaseBuffer* packet)
{
    return packet ? textOf(packet) : std::string("(none)");
}

BaseRef<BaseBuffer> bufferOf(const std::string& bytes)
{
    return adoptRef(new BaseBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

class IOPacketProducerTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool;
};

// ---- outbound ---------------------------------------------------------------------

TEST_F(IOPacketProducerTest, WritesAreCutIntoPacketsOfThePacketSize)
{
    auto producer = adoptRef(new IOPacketProducer(16384, 10));
    const std::string data = randomBytes(40000, 1);
    ASSERT_TRUE(producer->write(data.data(), 30000));
    EXPECT_EQ(producer->packetsPushed(), 1u);
    ASSERT_TRUE(producer->write(data.data() + 30000, 10000));
    ASSERT_TRUE(producer->flush());
    EXPECT_TRUE(producer->flush());
    EXPECT_EQ(producer->packetsPushed(), 3u);

    std::string taken;
    std::vector<uint32_t> lengths;
    while (BaseBuffer* packet = producer->nextPacket()) {
        lengths.push_back(packet->length());
        taken += textOf(packet);
    }
    EXPECT_EQ(lengths, (std::vector<uint32_t>{16384, 16384, 7232}));
    EXPECT_EQ(taken, data);
    EXPECT_EQ(producer->packetsTaken(), 3u);
}

TEST_F(IOPacketProducerTest, AFlushIntoAFullQueueWaitsForATakerOrTheClose)
{
    for (bool take : {true, false}) {
        SCOPED_TRACE(take ? "a packet is taken" : "the producer is closed");
        auto producer = adoptRef(new IOPacketProducer(4, 2));
        ASSERT_TRUE(producer->write("aaaabbbb", 8));
        ASSERT_EQ(producer->packetsPushed(), 2u);

        std::future<bool> writer;
        {
            writer = std::async(std::launch::async, [&] {
                BaseAutoreleasePool threadPool;
                return producer->write("cccc", 4);
            });
            Closer closer({producer.get()});
            EXPECT_EQ(writer.wait_for(20ms), std::future_status::timeout);
            EXPECT_EQ(producer->packetsPushed(), 2u);
            if (take) {
                EXPECT_EQ(packetText(producer->nextPacket()), "aaaa");
            } else {
                producer->close();
            }
            ASSERT_EQ(writer.wait_for(patience), std::future_status::ready);
        }
        EXPECT_EQ(writer.get(), take);
        EXPECT_EQ(producer->packetsPushed(), take ? 3u : 2u);
    }
}

TEST_F(IOPacketProducerTest, AClosedProducerRefusesWritesAndPackets)
{
    auto producer = adoptRef(new IOPacketProducer(8, 0));
    ASSERT_TRUE(producer->write("abc", 3));
    ASSERT_TRUE(producer->flush());
    EXPECT_TRUE(producer->close());
    EXPECT_FALSE(producer->write("d", 1));
    EXPECT_FALSE(producer->write("", 0));
    EXPECT_EQ(producer->nextPacket(), nullptr);
    EXPECT_EQ(producer->packetsTaken(), 0u);
}

// ---- inbound ----------------------------------------------------------------------

TEST_F(IOPacketProducerTest, ReadsServeQueuedPacketsInOrderThenFailOnceClosed)
{
    auto producer = adoptRef(new IOPacketProducer(8, 0));
    for (const char* packet : {"abcdefgh", "", "ij"})
        ASSERT_TRUE(producer->pushPacket(bufferOf(packet).get()));
    EXPECT_EQ(producer->packetsReceived(), 3u);
    producer->close();

    // Reads deliver at most the rest of the current packet; the empty one is
    // passed over.
    std::vector<std::string> reads;
    char bytes[5];
    uint32_t count = 5;
    while (producer->read(bytes, count)) {
        reads.emplace_back(bytes, count);
        count = 5;
    }
    EXPECT_EQ(reads, (std::vector<std::string>{"abcde", "fgh", "ij"}));
    EXPECT_EQ(count, 0u);
}

TEST_F(IOPacketProducerTest, PushPacketRefusesWhatAReaderCouldNotHold)
{
    auto producer = adoptRef(new IOPacketProducer(4, 1));
    EXPECT_FALSE(producer->pushPacket(nullptr));
    EXPECT_FALSE(producer->pushPacket(bufferOf("abcde").get()));
    EXPECT_TRUE(producer->pushPacket(bufferOf("abcd").get()));
    EXPECT_EQ(producer->packetsReceived(), 1u);

    // With the queue full, a push waits; the close makes it give up.
    std::future<bool> pusher = std::async(std::launch::async, [&] { return producer->pushPacket(bufferOf("e").get()); });
    Closer closer({producer.get()});
    EXPECT_EQ(pusher.wait_for(20ms), std::future_status::timeout);
    producer->close();
    ASSERT_EQ(pusher.wait_for(patience), std::future_status::ready);
    EXPECT_FALSE(pusher.get());
    EXPECT_EQ(producer->packetsReceived(), 1u);
}

TEST_F(IOPacketProducerTest, AReaderWaitsForAPacketAndAnEmptyClosedQueueFailsAtOnce)
{
    auto producer = adoptRef(new IOPacketProducer(8, 0));
    std::future<std::string> reader = std::async(std::launch::async, [&] {
        char bytes[8];
        uint32_t count = 8;
        return producer->read(bytes, count) ? std::string(bytes, count) : std::string("(failed)");
    });
    Closer closer({producer.get()});
    EXPECT_EQ(reader.wait_for(20ms), std::future_status::timeout);
    ASSERT_TRUE(producer->pushPacket(bufferOf("xyz").get()));
    ASSERT_EQ(reader.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(reader.get(), "xyz");

    producer->close();
    char byte;
    uint32_t count = 1;
    EXPECT_FALSE(producer->read(&byte, count));
}

// ---- waking -----------------------------------------------------------------------

// Every kind of waiter on an open producer gives up when it closes: nothing
// else would ever wake it.
TEST_F(IOPacketProducerTest, TheCloseWakesEveryWaiter)
{
    struct Case {
        const char* name;
        uint32_t maximumCount;
        std::function<void(IOPacketProducer*)> prepare;
        std::function<bool(IOPacketProducer*)> wait;
        bool expected;
    };
    const Case cases[] = {
        {"a reader on an empty queue", 0, [](IOPacketProducer*) {},
         [](IOPacketProducer* producer) {
             char byte;
             uint32_t count = 1;
             return producer->read(&byte, count);
         },
         false},
        {"a pusher on a full queue", 1, [](IOPacketProducer* producer) { ASSERT_TRUE(producer->pushPacket(bufferOf("a").get())); },
         [](IOPacketProducer* producer) { return producer->pushPacket(bufferOf("b").get()); }, false},
        {"a writer on a full queue", 1, [](IOPacketProducer* producer) { ASSERT_TRUE(producer->write("a", 1)); },
         [](IOPacketProducer* producer) { return producer->write("c", 1); }, false},
        {"a wait for packets to be taken", 0, [](IOPacketProducer* producer) { ASSERT_TRUE(producer->write("a", 1)); },
         [](IOPacketProducer* producer) {
             producer->waitUntilTaken();
             return true;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto producer = adoptRef(new IOPacketProducer(1, c.maximumCount));
        c.prepare(producer.get());
        std::future<bool> waiter = std::async(std::launch::async, [&] {
            BaseAutoreleasePool threadPool;
            return c.wait(producer.get());
        });
        Closer closer({producer.get()});
        EXPECT_EQ(waiter.wait_for(20ms), std::future_status::timeout);
        producer->close();
        ASSERT_EQ(waiter.wait_for(patience), std::future_status::ready);
        EXPECT_EQ(waiter.get(), c.expected);
    }
}

TEST_F(IOPacketProducerTest, AWaitForPacketsToBeTakenEndsWithTheLastTake)
{
    auto producer = adoptRef(new IOPacketProducer(1, 0));
    ASSERT_TRUE(producer->write("ab", 2));
    std::future<void> waiter = std::async(std::launch::async, [&] { producer->waitUntilTaken(); });
    Closer closer({producer.get()});
    EXPECT_EQ(packetText(producer->nextPacket()), "a");
    EXPECT_EQ(waiter.wait_for(20ms), std::future_status::timeout);
    EXPECT_EQ(packetText(producer->nextPacket()), "b");
    EXPECT_EQ(waiter.wait_for(patience), std::future_status::ready);
}

// A consumer of several producers sleeps on one signal: each packet queued
// and each close wakes it; its own takes do not.
TEST_F(IOPacketProducerTest, TheSignalTellsOfQueuedPacketsAndTheClose)
{
    auto signal = std::make_shared<IOPacketSignal>();
    auto first = adoptRef(new IOPacketProducer(4, 0));
    auto second = adoptRef(new IOPacketProducer(4, 0));
    first->setSignal(signal);
    second->setSignal(signal);

    uint64_t seen = signal->generation();
    ASSERT_TRUE(first->write("abc", 3));
    EXPECT_EQ(signal->generation(), seen);
    ASSERT_TRUE(first->flush());
    EXPECT_NE(signal->generation(), seen);

    seen = signal->generation();
    EXPECT_EQ(packetText(first->nextPacket()), "abc");
    EXPECT_EQ(signal->generation(), seen);

    // A sleeping consumer is woken by a packet of either producer, and by a close.
    for (IOPacketProducer* producer : {second.get(), first.get()}) {
        seen = signal->generation();
        std::jthread writer([&] {
            BaseAutoreleasePool threadPool;
            EXPECT_TRUE(producer->write("wxyz", 4));
        });
        signal->waitPast(seen, patience);
        EXPECT_NE(signal->generation(), seen);
    }
    seen = signal->generation();
    std::jthread closer([&] { second->close(); });
    signal->waitPast(seen, patience);
    EXPECT_NE(signal->generation(), seen);
}

// ---- between threads --------------------------------------------------------------

// Outbound: a writer thread fills a small queue faster than the taker empties
// it; every byte arrives once, in order.
TEST_F(IOPacketProducerTest, PacketsCrossFromAWriterToATaker)
{
    auto producer = adoptRef(new IOPacketProducer(1000, 3));
    const std::string data = randomBytes(300000, 2);
    std::jthread writer([&] {
        BaseAutoreleasePool threadPool;
        std::mt19937 generator(3);
        for (std::size_t at = 0; at < data.size();) {
            uint32_t n = std::min<uint32_t>(generator() % 3000 + 1, data.size() - at);
            if (!producer->write(data.data() + at, n))
                return;
            at += n;
        }
        producer->flush();
    });
    Closer closer({producer.get()});

    std::string taken;
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (taken.size() < data.size() && std::chrono::steady_clock::now() < deadline) {
        BaseAutoreleasePool loopPool;
        if (BaseBuffer* packet = producer->nextPacket())
            taken += textOf(packet);
        else
            std::this_thread::yield();
    }
    EXPECT_EQ(taken, data);
    EXPECT_EQ(producer->packetsTaken(), producer->packetsPushed());
}

// The transport's stack: messages compressed into one producer, its packets
// moved by a pump thread into a second one, and read back decompressed.
TEST_F(IOPacketProducerTest, ACompressedStreamCrossesTwoProducersBetweenThreads)
{
    auto outgoing = adoptRef(new IOPacketProducer(16384, 10));
    auto incoming = adoptRef(new IOPacketProducer(16384, 10));
    std::vector<std::string> messages;
    for (uint32_t i = 0; i < 20; ++i)
        messages.push_back(i % 2 ? randomBytes(30000 + i, i) : textBytes(1000 * i + 1));

    std::jthread writer([&] {
        BaseAutoreleasePool threadPool;
        auto compressor = adoptRef(new IOGzipFilter(outgoing, false, false, 1, 10, 1024));
        for (const std::string& message : messages) {
            if (!compressor->write(message.data(), static_cast<uint32_t>(message.size())) ||
                !compressor->flush())
                return;
        }
    });
    std::jthread pump([&](std::stop_token stop) {
        BaseAutoreleasePool threadPool;
        while (!stop.stop_requested()) {
            BaseAutoreleasePool loopPool;
            BaseBuffer* packet = outgoing->nextPacket();
            if (!packet)
                std::this_thread::yield();
            else if (!incoming->pushPacket(packet))
                return;
        }
    });
    // Declared after the threads: closes both producers before they are joined.
    Closer closer({outgoing.get(), incoming.get()});
    std::jthread watchdog([&](std::stop_token stop) {
        auto deadline = std::chrono::steady_clock::now() + patience;
        while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        outgoing->close();
        incoming->close();
    });

    auto decompressor = adoptRef(new IOGzipFilter(incoming, false, false, 0, 1024, 10));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        std::string got(messages[i].size(), '\0');
        ASSERT_TRUE(decompressor->readFully(got.data(), static_cast<uint32_t>(got.size()))) << "message " << i;
        EXPECT_EQ(got, messages[i]) << "message " << i;
    }
    watchdog.request_stop();
    pump.request_stop();
}

}  // namespace
