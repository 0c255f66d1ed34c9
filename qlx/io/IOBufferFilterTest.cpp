/*
 * Puts the buffer filter over a scripted stream that records what reaches it, then checks both the
 * bytes and how they were grouped. The write tests look at the list of writes received, the read
 * tests at the number of reads made. They mostly buffer one direction and give the other a size of
 * 0. Failing, slow and misbehaving streams cover the paths where a request can't be met in full.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOBufferFilter.h"
#include "qlx/io/IOFilterTestSupport.h"
#include "qlx/io/IOTestSupport.h"

namespace {

class IOBufferFilterTest : public ::testing::Test {
protected:
    // As a fixture member it outlives the locals of the test body.
    BaseAutoreleasePool pool;
};

// ---- writing ----------------------------------------------------------------------

TEST_F(IOBufferFilterTest, PendingBytesGoOutAtFlushAndAreLostByClose)
{
    const std::string data = textBytes(100);
    auto target = adoptRef(new ScriptedStream());
    auto filter = adoptRef(new IOBufferFilter(target, 0, 17000));
    EXPECT_TRUE(filter->write(data.data(), 100));
    EXPECT_TRUE(target->writes.empty());
    EXPECT_TRUE(filter->flush());
    ASSERT_EQ(target->writes.size(), 1u);
    EXPECT_EQ(target->writes[0], data);

    // These bytes stay below the write size, so no write happens by itself, and the count of 1
    // after close shows that they never went out.
    EXPECT_TRUE(filter->write(data.data(), 100));
    EXPECT_TRUE(filter->close());
    EXPECT_EQ(target->writes.size(), 1u);
}

// Whatever the mix of small and large writes, the bytes arrive in order, and
// only the final flush sends less than a whole buffer.
TEST_F(IOBufferFilterTest, WritesKeepTheirOrderAndGoOutInWholeBuffers)
{
    for (uint32_t writeSize : {1u, 7u, 64u, 1000u}) {
        SCOPED_TRACE("write size " + std::to_string(writeSize));
        // Seeding with the write size gives the same sequence in each run, so a failure can be
        // repeated.
        std::mt19937 generator(writeSize);
        const std::string data = randomBytes(20000, writeSize);
        auto target = adoptRef(new ScriptedStream());
        auto filter = adoptRef(new IOBufferFilter(target, 0, writeSize));
        for (std::size_t at = 0; at < data.size();) {
            // Between 1 and three times the write size, cut to what is left. With a size of 64
            // that is 1 to 192 bytes, which mixes buffered writes with ones large enough to bypass
            // the buffer.
            uint32_t n = std::min<uint32_t>(generator() % (3 * writeSize) + 1, data.size() - at);
            ASSERT_TRUE(filter->write(data.data() + at, n));
            at += n;
        }
        ASSERT_TRUE(filter->flush());
        EXPECT_EQ(target->written(), data);
        // Stops before the last write, which is the flush and may be short. Writing the bound as i
        // + 1 also keeps an empty list from wrapping around.
        for (std::size_t i = 0; i + 1 < target->writes.size(); ++i)
            EXPECT_GE(target->writes[i].size(), writeSize) << "write " << i;
    }
}

TEST_F(IOBufferFilterTest, WriteSizeZeroPassesEveryWriteStraightThrough)
{
    auto target = adoptRef(new ScriptedStream());
    auto filter = adoptRef(new IOBufferFilter(target, 0, 0));
    EXPECT_TRUE(filter->write("ab", 2));
    EXPECT_TRUE(filter->write("c", 1));
    // Two separate entries show that the writes were not merged, and they arrived without a flush.
    EXPECT_EQ(target->writes, (std::vector<std::string>{"ab", "c"}));
}

TEST_F(IOBufferFilterTest, AFailedWriteOfTheWrappedStreamIsReported)
{
    auto target = adoptRef(new ScriptedStream());
    target->failWrites = true;
    auto filter = adoptRef(new IOBufferFilter(target, 0, 8));
    EXPECT_TRUE(filter->write("abc", 3));
    EXPECT_FALSE(filter->flush());
    // With 3 bytes pending, 5 more ("defgh") fill the buffer of 8, and sending it fails. The other
    // 7 are never taken, so the later flush delivers 8 bytes, not 15.
    EXPECT_FALSE(filter->write("defghijklmno", 12));

    // The pending bytes were kept: they go out once the stream takes them.
    target->failWrites = false;
    EXPECT_TRUE(filter->flush());
    EXPECT_EQ(target->written(), "abcdefgh");
}

// ---- reading ----------------------------------------------------------------------

TEST_F(IOBufferFilterTest, SmallReadsShareRefills)
{
    const std::string data = textBytes(40);
    auto source = adoptRef(new ScriptedStream(data));
    auto filter = adoptRef(new IOBufferFilter(source, 16, 0));
    std::string got;
    for (int i = 0; i < 40; ++i) {
        char byte;
        uint32_t count = 1;
        ASSERT_TRUE(filter->read(&byte, count));
        ASSERT_EQ(count, 1u);
        got += byte;
    }
    EXPECT_EQ(got, data);
    // 40 bytes through a buffer of 16 take refills of 16, 16 and 8.
    EXPECT_EQ(source->reads, 3);
}

TEST_F(IOBufferFilterTest, ALargeReadWithAnEmptyBufferGoesStraightToTheStream)
{
    const std::string data = textBytes(100);
    auto source = adoptRef(new ScriptedStream(data));
    auto filter = adoptRef(new IOBufferFilter(source, 16, 0));
    std::string got(100, '\0');
    uint32_t count = 100;
    ASSERT_TRUE(filter->read(got.data(), count));
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(got, data);
    // 100 is at least the read size of 16, so one direct read replaces seven refills.
    EXPECT_EQ(source->reads, 1);
}

TEST_F(IOBufferFilterTest, ReadSizeZeroPassesEveryReadStraightThrough)
{
    auto source = adoptRef(new ScriptedStream(textBytes(10)));
    auto filter = adoptRef(new IOBufferFilter(source, 0, 0));
    char bytes[4];
    for (int i = 1; i <= 3; ++i) {
        uint32_t count = 3;
        ASSERT_TRUE(filter->read(bytes, count));
        EXPECT_EQ(count, 3u);
        EXPECT_EQ(source->reads, i);
        // The position advances by just the 3 bytes asked for: nothing is read ahead.
        EXPECT_EQ(source->consumed(), 3u * i);
    }
}

// A wrapped stream that delivers a few bytes per read still completes the
// request; at its end the bytes served so far are reported, then false.
TEST_F(IOBufferFilterTest, ReadsCompleteTheRequestUntilTheStreamEnds)
{
    const std::string data = textBytes(25);
    auto source = adoptRef(new ScriptedStream(data, 3));
    // Larger than either request, so both go through the buffer and its refill loop.
    auto filter = adoptRef(new IOBufferFilter(source, 32, 0));
    std::string got(30, '\0');
    uint32_t count = 10;
    ASSERT_TRUE(filter->read(got.data(), count));
    // Four reads of 3 bring in 12 bytes, which leaves 2 in the buffer for the next request.
    EXPECT_EQ(count, 10u);
    count = 20;
    ASSERT_TRUE(filter->read(got.data() + 10, count));
    // The 2 buffered bytes and the last 13 of the stream make 15, reported as success although 20
    // were asked for.
    EXPECT_EQ(count, 15u);
    EXPECT_EQ(got.substr(0, 25), data);
    count = 1;
    EXPECT_FALSE(filter->read(got.data(), count));
    EXPECT_EQ(count, 0u);
}

// Success without a byte from the wrapped stream is a failure, not a reason to
// try again forever.
TEST_F(IOBufferFilterTest, AWrappedReadThatBreaksTheContractFails)
{
    auto source = adoptRef(new ScriptedStream("abc"));
    source->lieAboutProgress = true;
    // Size 0 takes the direct read and size 16 the refill, so both uses of readWrapped are
    // covered.
    for (uint32_t readSize : {0u, 16u}) {
        auto filter = adoptRef(new IOBufferFilter(source, readSize, 0));
        char bytes[4];
        uint32_t count = 4;
        EXPECT_FALSE(filter->read(bytes, count)) << "read size " << readSize;
        EXPECT_EQ(count, 0u);
    }
}

}  // namespace
