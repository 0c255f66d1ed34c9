#include "pelindor/sensors/SocketStreamSplitter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Split {
    std::vector<std::string> frames, messages;
};

Split feed(SocketStreamSplitter& splitter, const std::string& bytes, std::size_t chunk = 7)
{
    Split split;
    for (std::size_t i = 0; i < bytes.size(); i += chunk)
        splitter.feed(bytes.data() + i, std::min(chunk, bytes.size() - i),
                      [&](const std::string& f) { split.frames.push_back(f); },
                      [&](const std::string& m) { split.messages.push_back(m); });
    return split;
}

}  // namespace

TEST(SocketStreamSplitterTest, BinaryFramesKeepTheirClosingFlagAndLoneFlagsAreDropped)
{
    SocketStreamSplitter splitter(0x7E, "\r\n");
    const Split split = feed(splitter, "\x7E" "abc\x7E\x7E" "de\x7E");
    EXPECT_EQ(split.frames, (std::vector<std::string> {"abc\x7E", "de\x7E"}));
    EXPECT_TRUE(split.messages.empty());
    EXPECT_FALSE(splitter.protocolIsTextual());
}

TEST(SocketStreamSplitterTest, TextLosesWhatWasReadWhileProbingThenDeliversEachLine)
{
    const std::string first = "$RPYL,10,-20,1800,5,0,10,0,padding-padding-padding-padding-padding\r\n";
    ASSERT_GT(first.size(), SocketStreamSplitter::kBinaryLimit);
    for (std::size_t chunk : {1u, 5u, 4096u}) {
        SCOPED_TRACE(chunk);
        SocketStreamSplitter splitter(0x7E, "\r\n");
        const Split split = feed(splitter, first + "$APENV1,1,2\r\n$RPYL,1\r\n", chunk);
        EXPECT_EQ(split.messages, (std::vector<std::string> {"$APENV1,1,2\r\n", "$RPYL,1\r\n"}));
        EXPECT_TRUE(split.frames.empty());
        EXPECT_TRUE(splitter.protocolIsTextual());
        EXPECT_EQ(splitter.droppedBytes(), first.size());
    }
}

TEST(SocketStreamSplitterTest, ShortRepliesAreLostUntilTheProbeGivesUp)
{
    // Replies shorter than the probe: the first two go, the third arrives.
    SocketStreamSplitter splitter(0x7E, "\r\n\r\n");
    const std::string reply = "{\"lat\": 1, \"lon\": 2, \"ts\": 3}       \r\n\r\n";
    ASSERT_EQ(reply.size(), 40u);  // the probe ends inside the second reply, well before its end
    const Split split = feed(splitter, reply + reply + reply);
    EXPECT_EQ(split.messages, std::vector<std::string> {reply});
}

TEST(SocketStreamSplitterTest, TextStaysTextAfterAReset)
{
    SocketStreamSplitter splitter(0x7E, "\n");
    (void)feed(splitter, std::string(70, 'x') + "\n");
    ASSERT_TRUE(splitter.protocolIsTextual());
    (void)feed(splitter, "half a li");
    splitter.reset();
    EXPECT_EQ(feed(splitter, "ne\n~\n").messages, (std::vector<std::string> {"ne\n", "~\n"}));
}

TEST(SocketStreamSplitterTest, AnEndlessTextMessageIsDroppedInsteadOfGrowing)
{
    SocketStreamSplitter splitter(0x7E, "\n");
    (void)feed(splitter, std::string(70, 'x') + "\n");
    const Split split = feed(splitter, std::string(SocketStreamSplitter::kTextLimit + 10, 'y') + "\nok\n", 4096);
    EXPECT_EQ(split.messages, std::vector<std::string> {"ok\n"});
}
