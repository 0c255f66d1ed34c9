/*
 * Checks that failures surface as a thrown IOException while good results pass unchanged. A probe
 * stream with settable answers covers the filter's own overrides one at a time. A real buffer of 3
 * bytes then covers the inherited operations, which fail partway through their work. The helper
 * below turns a throw into a bool and lets exceptions of other types through.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOException.h"
#include "qlx/io/IOExceptionFilter.h"
#include "qlx/io/IOFilterTestSupport.h"

namespace {

// Runs the call; true when it threw an IOException (which is released, as
// every catcher must).
bool throwsIOException(const std::function<void()>& call)
{
    try {
        call();
    } catch (IOException* exception) {
        BaseObject::release(exception);
        return true;
    }
    return false;
}

class IOExceptionFilterTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last, after the filter and the probe are gone.
    BaseAutoreleasePool pool;
    BaseRef<ProbeStream> probe = adoptRef(new ProbeStream());
    BaseRef<IOExceptionFilter> filter = adoptRef(new IOExceptionFilter(probe));
};

TEST_F(IOExceptionFilterTest, AFalseResultThrowsAndATrueOneIsForwarded)
{
    struct Case {
        const char* operation;
        // A pointer to member lets one loop switch the answer that belongs to each operation.
        bool ProbeStream::*result;
        std::function<bool(IOExceptionFilter&)> call;
    };
    const std::vector<Case> cases = {
        {"read", &ProbeStream::readResult,
         [](IOExceptionFilter& f) {
             char byte;
             uint32_t count = 1;
             return f.read(&byte, count);
         }},
        {"write", &ProbeStream::writeResult, [](IOExceptionFilter& f) { return f.write("x", 1); }},
        {"flush", &ProbeStream::flushResult, [](IOExceptionFilter& f) { return f.flush(); }},
        {"close", &ProbeStream::closeResult, [](IOExceptionFilter& f) { return f.close(); }},
        {"seek", &ProbeStream::seekResult, [](IOExceptionFilter& f) { return f.seek(3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        (*probe).*c.result = true;
        EXPECT_TRUE(c.call(*filter));
        (*probe).*c.result = false;
        EXPECT_TRUE(throwsIOException([&] { c.call(*filter); }));
        // One call for each answer: the throwing call reached the wrapped stream too.
        EXPECT_EQ(probe->calls[c.operation], 2);
    }
}

TEST_F(IOExceptionFilterTest, ANegativePositionOrSizeThrows)
{
    probe->tellResult = 12;
    // Zero is the lowest value that must not throw.
    probe->sizeResult = 0;
    EXPECT_EQ(filter->tell(), 12);
    EXPECT_EQ(filter->size(), 0);

    probe->tellResult = -1;
    probe->sizeResult = -1;
    EXPECT_TRUE(throwsIOException([&] { filter->tell(); }));
    EXPECT_TRUE(throwsIOException([&] { filter->size(); }));
}

// A formatted read deep inside a value stops at the first failing read and
// the failure reaches the caller as one exception; the bytes read before it
// are consumed.
TEST_F(IOExceptionFilterTest, AFailureInsideTheInheritedOperationsThrows)
{
    auto buffer = adoptRef(new BaseBuffer("\x01\x02\x03", 3));
    auto bufferFilter = adoptRef(new IOExceptionFilter(buffer));
    uint16_t first = 0;
    uint16_t second = 0;
    // Two values of 2 bytes need 4, but the buffer has 3. The first value takes 01 02, and the
    // second gets one byte before its read fails.
    EXPECT_TRUE(throwsIOException([&] { (void)bufferFilter->readFormat(0, "22", &first, &second); }));
    EXPECT_EQ(first, 0x0102);
    EXPECT_EQ(buffer->tell(), 3);

    // The position is now at the end, so even a single byte can't be read.
    EXPECT_TRUE(throwsIOException([&] {
        char byte;
        uint32_t count = 1;
        bufferFilter->read(&byte, count);
    }));
    // Rewinds the buffer itself, not through the filter, so that the skip starts with all 3 bytes
    // ahead.
    buffer->seek(0);
    EXPECT_TRUE(throwsIOException([&] { bufferFilter->skip(4); }));
    // The failed skip read through the buffer, so the position must be set again.
    buffer->seek(0);
    // Skipping just to the end is no failure: the limit lies between 3 and 4.
    EXPECT_FALSE(throwsIOException([&] { bufferFilter->skip(3); }));
}

}  // namespace
