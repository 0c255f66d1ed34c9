#include "qlx/io/IOReadAhead.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOFilterTestSupport.h"
#include "qlx/io/IOGzipFilter.h"
#include "qlx/io/IOPacketProducer.h"

namespace {

using namespace std::chrono_literals;

// Long enough for any healthy exchange here; a test that needs more is stuck.
constexpr auto patience = 10s;

class IOReadAheadTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool;
};

BaseRef<BaseBuffer> packetOf(const std::string& bytes)
{
    return adoptRef(new BaseBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// Whatever sizes the source delivers and the consumer asks for, the bytes
// come through whole and in order, and reading ends with the source.
TEST_F(IOReadAheadTest, DeliversTheSourceInOrderThenEnds)
{
    struct Case {
        const char* name;
        uint32_t sourceMost;
        uint32_t chunkSize;
        uint32_t queued;
        uint32_t readSize;
    };
    const Case cases[] = {
        {"small source reads, large chunks", 300, 65536, 4, 4096},
        {"source reads larger than a chunk", 100000, 1000, 2, 333},
        {"one chunk queued, one byte per read", 5000, 4096, 1, 1},
        {"consumer asks for more than a chunk", 70000, 16384, 8, 100000},
    };
    const std::string bytes = randomBytes(300000, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = adoptRef(new ScriptedSource(c.sourceMost, true));
        source->add(bytes);
        auto ahead = adoptRef(new IOReadAhead(source, c.chunkSize, c.queued));
        EXPECT_EQ(readUntilFailure(ahead, c.readSize), bytes);
        char byte;
        uint32_t count = 1;
        EXPECT_FALSE(ahead->read(&byte, count));
    }
}

// The point of reading ahead: a message the peer sent whole is served at
// once, though the consumer asked for more and the peer sends nothing until
// it has an answer.
TEST_F(IOReadAheadTest, ServesAFlushedMessageWithoutWaitingForMore)
{
    auto compressed = adoptRef(new BaseBuffer());
    auto writer = adoptRef(new IOGzipFilter(compressed, false, false, 1, 10, 1024));
    const std::string message = textBytes(50000);
    ASSERT_TRUE(writer->write(message.data(), uint32_t(message.size())) && writer->flush());

    auto packets = adoptRef(new IOPacketProducer(16384, 0));
    auto inflater = adoptRef(new IOGzipFilter(packets, false, false, 0, 1024, 10));
    inflater->setReadsWhatIsReady(true);
    auto ahead = adoptRef(new IOReadAhead(inflater, 65536, 4));
    const std::string wire = textOf(compressed);
    for (std::size_t at = 0; at < wire.size(); at += 16384) {
        auto packet = packetOf(wire.substr(at, 16384));
        ASSERT_TRUE(packets->pushPacket(packet));
    }

    std::future<std::string> got = std::async(std::launch::async, [&] {
        BaseAutoreleasePool threadPool;
        std::string bytes(message.size(), '\0');
        return ahead->readFully(bytes.data(), uint32_t(bytes.size())) ? bytes : std::string("(failed)");
    });
    const bool served = got.wait_for(patience) == std::future_status::ready;
    (void)packets->close();
    ASSERT_TRUE(served);
    EXPECT_EQ(got.get(), message);
}

// Closing wakes a consumer waiting for bytes, and a reader blocked on a full
// queue; once the source fails too, the stream goes away without hanging.
TEST_F(IOReadAheadTest, ClosingEndsWaitingReadsAndTheReading)
{
    for (bool queueFull : {false, true}) {
        SCOPED_TRACE(queueFull ? "queue full" : "nothing queued");
        auto packets = adoptRef(new IOPacketProducer(1000, 0));
        auto ahead = adoptRef(new IOReadAhead(packets, 100, 1));
        if (queueFull) {
            // 100 bytes queued, and the reading thread waits to queue the next.
            auto packet = packetOf(std::string(1000, 'x'));
            ASSERT_TRUE(packets->pushPacket(packet));
        }
        std::future<bool> waiting = std::async(std::launch::async, [&] {
            BaseAutoreleasePool threadPool;
            std::string bytes(2000, '\0');
            return ahead->readFully(bytes.data(), uint32_t(bytes.size()));
        });
        EXPECT_TRUE(ahead->close());
        ASSERT_EQ(waiting.wait_for(patience), std::future_status::ready);
        EXPECT_FALSE(waiting.get());
        (void)packets->close();
        std::future<void> gone = std::async(std::launch::async, [&] { ahead = nullptr; });
        EXPECT_EQ(gone.wait_for(patience), std::future_status::ready);
    }
}

}  // namespace
