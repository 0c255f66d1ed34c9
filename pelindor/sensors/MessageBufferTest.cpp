#include "pelindor/sensors/MessageBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::string> drain(MessageBuffer& buffer)
{
    std::vector<std::string> frames;
    while (auto frame = buffer.nextMessage())
        frames.push_back(*frame);
    return frames;
}

void append(MessageBuffer& buffer, const std::string& bytes)
{
    buffer.append(bytes.data(), bytes.size());
}

}  // namespace

TEST(MessageBufferTest, FramesBetweenBoundaries)
{
    const struct {
        const char* what;
        std::vector<std::string> datagrams;
        std::vector<std::string> frames;
        std::size_t leftOver;
    } cases[] = {
        {"one frame and the start of a second", {"~ab~~cd"}, {"ab"}, 3},
        {"the second completes later", {"~ab~~cd", "e~"}, {"ab", "cde"}, 0},
        {"adjacent boundaries give an empty frame", {"~~"}, {""}, 0},
        {"a lone boundary waits", {"~"}, {}, 1},
        {"text without a boundary stays", {"$RPYL,1\r\n"}, {}, 9},
        {"frame without an opening flag", {"xy~"}, {"xy"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBuffer buffer('~');
        std::vector<std::string> frames;
        for (const std::string& datagram : c.datagrams) {
            append(buffer, datagram);
            for (std::string& frame : drain(buffer))
                frames.push_back(frame);
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(buffer.length(), c.leftOver);
    }
}

TEST(MessageBufferTest, StaysWithinItsCapacityAndCountsWhatItDropped)
{
    MessageBuffer buffer('~', 16);
    for (int i = 0; i < 10; ++i)
        append(buffer, "$RPYL,1,2,3\r\n");  // 13 bytes, never a boundary
    EXPECT_EQ(buffer.length(), 16u);
    EXPECT_EQ(buffer.droppedBytes(), 130u - 16u);

    // Frames still come through once the text has been pushed out (the
    // text before the boundary comes out as a frame of its own, which the
    // frame's CRC then refuses).
    append(buffer, "~frame~");
    const std::vector<std::string> frames = drain(buffer);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], "frame");
    EXPECT_EQ(buffer.length(), 0u);
}
