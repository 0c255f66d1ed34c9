#include "platform/peer/PeerFrame.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(PeerFrameTest, FramesSurviveAnyCutOfTheStream)
{
    const PeerFrame first {PeerFrame::data, {'a', 'b', 'c'}};
    const PeerFrame empty {PeerFrame::accept, {}};
    const PeerFrame hello = PeerFrame::makeHello({"session", "1234", "Left seat"});
    const std::vector<uint8_t> stream = concat({first.encode(), empty.encode(), hello.encode()});
    EXPECT_EQ(first.encode(), (std::vector<uint8_t> {0, 0, 0, 4, PeerFrame::data, 'a', 'b', 'c'}));

    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        PeerFrameReader reader;
        std::vector<PeerFrame> frames;
        reader.append(stream.data(), cut);
        while (auto frame = reader.next())
            frames.push_back(*frame);
        reader.append(stream.data() + cut, stream.size() - cut);
        while (auto frame = reader.next())
            frames.push_back(*frame);
        ASSERT_EQ(frames.size(), 3u) << "cut at " << cut;
        EXPECT_EQ(frames[0].body, first.body);
        EXPECT_EQ(frames[1].kind, PeerFrame::accept);
        EXPECT_TRUE(frames[1].body.empty());
        ASSERT_TRUE(frames[2].readHello());
        EXPECT_EQ(frames[2].readHello()->displayName, "Left seat");
        EXPECT_FALSE(reader.failed());
    }
}

TEST(PeerFrameTest, MalformedStreamsFailAndYieldNothingMore)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"zero length", {0, 0, 0, 0, 4}},
        {"unknown kind", {0, 0, 0, 1, 9}},
        {"kind zero", {0, 0, 0, 1, 0}},
        {"longer than the limit", {0, 0x10, 0, 2, 4}},
        {"huge length", {0xff, 0xff, 0xff, 0xff, 4}},
    };
    for (const auto& c : cases) {
        PeerFrameReader reader;
        reader.append(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(reader.next()) << c.name;
        EXPECT_TRUE(reader.failed()) << c.name;
        const std::vector<uint8_t> good = PeerFrame {PeerFrame::data, {1}}.encode();
        reader.append(good.data(), good.size());
        EXPECT_FALSE(reader.next()) << c.name;
    }
}

TEST(PeerFrameTest, HelloNeedsThreeLineEndedFieldsAndAPeer)
{
    const struct {
        std::string body;
        bool valid;
    } cases[] = {
        {"s\n1\nname\n", true},
        {"s\n1\n\n", true},           // no display name
        {"s\n\nname\n", false},        // no peer id
        {"s\n1\nname", false},         // unfinished
        {"s\n1\nname\nmore\n", false}, // a fourth field
        {"", false},
    };
    for (const auto& c : cases) {
        PeerFrame frame {PeerFrame::hello, std::vector<uint8_t>(c.body.begin(), c.body.end())};
        EXPECT_EQ(frame.readHello().has_value(), c.valid) << c.body;
    }
    EXPECT_FALSE((PeerFrame {PeerFrame::data, {'s', '\n', '1', '\n', '\n'}}.readHello()));
}

}  // namespace
