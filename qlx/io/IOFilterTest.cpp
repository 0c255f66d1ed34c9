/*
 * Checks the plain forwarding that other filters build on. A table of operations runs against a
 * probe stream that counts calls, so that a lost, repeated or misdirected call shows up. Separate
 * tests cover skip, which is built from reads instead of being forwarded, and the reference the
 * filter holds on its stream.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOFilter.h"
#include "qlx/io/IOFilterTestSupport.h"

namespace {

class IOFilterTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool;
};

// Each operation reaches the wrapped stream once and hands back its result,
// whichever it is.
TEST_F(IOFilterTest, ForwardsEveryOperationWithItsResult)
{
    struct Case {
        const char* operation;
        // Takes int64_t for bool and integer answers alike, so one table fits both; 0 and 1 become
        // false and true.
        std::function<void(ProbeStream&, int64_t)> setResult;
        std::function<int64_t(IOFilter&)> call;
        // For tell and size the list includes 1LL << 40, which would be lost if a step narrowed
        // the value to 32 bits, and -1, which must come back unchanged.
        std::vector<int64_t> results;
    };
    const std::vector<Case> cases = {
        {"read", [](ProbeStream& p, int64_t r) { p.readResult = r; },
         [](IOFilter& f) {
             char byte;
             uint32_t count = 1;
             return static_cast<int64_t>(f.read(&byte, count));
         },
         {0, 1}},
        {"write", [](ProbeStream& p, int64_t r) { p.writeResult = r; },
         [](IOFilter& f) { return static_cast<int64_t>(f.write("x", 1)); }, {0, 1}},
        {"flush", [](ProbeStream& p, int64_t r) { p.flushResult = r; },
         [](IOFilter& f) { return static_cast<int64_t>(f.flush()); }, {0, 1}},
        {"close", [](ProbeStream& p, int64_t r) { p.closeResult = r; },
         [](IOFilter& f) { return static_cast<int64_t>(f.close()); }, {0, 1}},
        {"seek", [](ProbeStream& p, int64_t r) { p.seekResult = r; },
         [](IOFilter& f) { return static_cast<int64_t>(f.seek(7)); }, {0, 1}},
        {"tell", [](ProbeStream& p, int64_t r) { p.tellResult = r; }, [](IOFilter& f) { return f.tell(); },
         {-1, 0, 1LL << 40}},
        {"size", [](ProbeStream& p, int64_t r) { p.sizeResult = r; }, [](IOFilter& f) { return f.size(); },
         {-1, 0, 1LL << 40}},
    };
    for (const Case& c : cases) {
        for (int64_t result : c.results) {
            SCOPED_TRACE(std::string(c.operation) + " answering " + std::to_string(result));
            // A new probe for each result starts with no calls counted.
            auto probe = adoptRef(new ProbeStream());
            auto filter = adoptRef(new IOFilter(probe));
            c.setResult(*probe, result);
            EXPECT_EQ(c.call(*filter), result);
            EXPECT_EQ(probe->calls[c.operation], 1);
            // The map gains an entry for each operation called, so a size of 1 shows that no other
            // operation was used.
            EXPECT_EQ(probe->calls.size(), 1u);
        }
    }
}

TEST_F(IOFilterTest, SeekPassesThePositionAndSkipReadsThroughTheFilter)
{
    auto buffer = adoptRef(new BaseBuffer("abcdefgh", 8));
    auto filter = adoptRef(new IOFilter(buffer));
    EXPECT_TRUE(filter->seek(2));
    EXPECT_TRUE(filter->skip(3));
    // Position 2 plus 3 skipped gives 5, which leaves 3 bytes, so the skip of 4 below must fail.
    EXPECT_EQ(buffer->tell(), 5);
    EXPECT_FALSE(filter->skip(4));

    auto probe = adoptRef(new ProbeStream());
    auto probeFilter = adoptRef(new IOFilter(probe));
    EXPECT_TRUE(probeFilter->skip(2));
    // Looking up a missing key yields 0, so this passes when skip was never called on the probe.
    EXPECT_EQ(probe->calls["skip"], 0);
    // The probe delivers one byte per read, so skipping 2 takes two reads.
    EXPECT_EQ(probe->calls["read"], 2);
}

TEST_F(IOFilterTest, HoldsTheWrappedStreamForItsLifetime)
{
    auto buffer = adoptRef(new BaseBuffer());
    // The checks compare with this count, so they don't depend on how many references exist at the
    // start.
    int32_t before = buffer->retainCount();
    // Held as a raw pointer so that the test can release it at a chosen point and look at the
    // count afterwards.
    auto* filter = new IOFilter(buffer);
    EXPECT_EQ(buffer->retainCount(), before + 1);
    EXPECT_EQ(filter->stream(), buffer.get());
    BaseObject::release(filter);
    // Equal again only if the filter's destructor ran and gave its reference back.
    EXPECT_EQ(buffer->retainCount(), before);
}

}  // namespace
