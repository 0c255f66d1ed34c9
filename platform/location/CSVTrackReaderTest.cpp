#include "platform/location/CSVTrackReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CSVTrackReaderTest, RowsBecomeFixesFieldByField)
{
    const LocationTrack track = CSVTrackReader::readTrack(
        "time,latitude,longitude,altitude,speed,course,horizontalAccuracy,verticalAccuracy\n"
        "# the first leg\n"
        "1367658760,46.9125,7.499,510,51.4,34.5,5,8\r\n"
        "\n"
        "1367658761.5,-46.9134,-7.4999,530.5,-1,-1,-1,-1\n");
    ASSERT_EQ(track.fixes.size(), 2u);
    EXPECT_EQ(track.skipped, 0u);
    const CLLocation* first = track.fixes[0].get();
    EXPECT_DOUBLE_EQ(first->timestampSeconds(), 1367658760);
    EXPECT_DOUBLE_EQ(first->coordinate().latitude, 46.9125);
    EXPECT_DOUBLE_EQ(first->coordinate().longitude, 7.499);
    EXPECT_DOUBLE_EQ(first->altitude(), 510);
    EXPECT_DOUBLE_EQ(first->speed(), 51.4);
    EXPECT_DOUBLE_EQ(first->course(), 34.5);
    EXPECT_DOUBLE_EQ(first->horizontalAccuracy(), 5);
    EXPECT_DOUBLE_EQ(first->verticalAccuracy(), 8);
    EXPECT_DOUBLE_EQ(track.fixes[1]->coordinate().latitude, -46.9134);
    EXPECT_DOUBLE_EQ(track.fixes[1]->horizontalAccuracy(), -1);
}

TEST(CSVTrackReaderTest, BadRowsArePassedOverWithTheirLineAndTheRestKept)
{
    const std::string good = "100,46,7,500,10,90,5,8\n";
    struct Case {
        std::string bad;
        const char* problem;
    };
    const Case cases[] = {
        {"101,46,7,500,10,90,5", "line 2: 7 fields instead of 8"},
        {"101,46,7", "line 2: 3 fields instead of 8"},
        {"101,46,7,500,10,90,5,8,9", "line 2: 9 fields instead of 8"},
        {"101,46,7,500,ten,90,5,8", "line 2: a field is not a number"},
        {"101,46,7,500,,90,5,8", "line 2: a field is not a number"},
        {"101,46,7,500,nan,90,5,8", "line 2: a field is not a number"},
        {"101,91,7,500,10,90,5,8", "line 2: position off the globe"},
        {"99,46,7,500,10,90,5,8", "line 2: time runs backwards"},
        {"time,latitude,longitude", "line 2: 3 fields instead of 8"},  // a header only leads
    };
    for (const Case& c : cases) {
        const LocationTrack track = CSVTrackReader::readTrack(good + c.bad + "\n" + "102,46.1,7,500,10,90,5,8");
        EXPECT_EQ(track.fixes.size(), 2u) << c.bad;
        EXPECT_EQ(track.skipped, 1u) << c.bad;
        EXPECT_EQ(track.problems, std::vector<std::string>{c.problem}) << c.bad;
    }
}

TEST(CSVTrackReaderTest, AnEmptyScriptHasNoFixesAndNothingPassedOver)
{
    for (const char* text : {"", "\n\n", "# nothing yet\n"}) {
        const LocationTrack track = CSVTrackReader::readTrack(text);
        EXPECT_TRUE(track.fixes.empty());
        EXPECT_EQ(track.skipped, 0u);
    }
}

}  // namespace
