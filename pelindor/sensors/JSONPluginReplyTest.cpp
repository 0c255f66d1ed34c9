#include "pelindor/sensors/JSONPluginReply.h"

#include <gtest/gtest.h>

using Keys = JSONPluginReply::Keys;

TEST(JSONPluginReplyTest, GroupsCountOnlyWithTheirLeadingKey)
{
    auto fsx = JSONPluginReply::read(R"({"ts": 12.5, "lat": 47.5, "alt": 300, "gs": 50, "tc": 90,
                                         "roll": 5, "pitch": -2, "yaw": 181})",
                                     Keys::fsx);
    ASSERT_TRUE(fsx);
    EXPECT_TRUE(fsx->hasLocation);
    EXPECT_FALSE(fsx->hasPressure);
    EXPECT_TRUE(fsx->hasAttitude);
    EXPECT_EQ(fsx->timestamp, 12.5);
    EXPECT_EQ(fsx->latitude, 47.5);
    EXPECT_EQ(fsx->longitude, 0) << "a missing number of a present group reads 0";
    EXPECT_EQ(fsx->speed, 50);
    EXPECT_EQ(fsx->course, 90);
    EXPECT_EQ(fsx->yaw, 181);

    auto plugin = JSONPluginReply::read(R"({"loc_lat": 1, "loc_lon": 2, "loc_alt": 3, "true_course": 4,
                                            "gnd_speed": 5, "air_speed": 6, "pressure_alt": 7,
                                            "att_pitch": 8, "true_heading": 10})",
                                        Keys::plugin);
    ASSERT_TRUE(plugin);
    EXPECT_TRUE(plugin->hasLocation);
    EXPECT_TRUE(plugin->hasPressure);
    EXPECT_FALSE(plugin->hasAttitude) << "no att_roll";
    EXPECT_EQ(plugin->timestamp, 0);
    EXPECT_EQ(plugin->course, 4);
    EXPECT_EQ(plugin->speed, 5);
    EXPECT_EQ(plugin->airspeed, 6);
    EXPECT_EQ(plugin->pressureAltitude, 7);

    // The other key set's names mean nothing.
    auto crossed = JSONPluginReply::read(R"({"lat": 1, "as": 2, "roll": 3})", Keys::plugin);
    ASSERT_TRUE(crossed);
    EXPECT_FALSE(crossed->hasLocation || crossed->hasPressure || crossed->hasAttitude);
}

TEST(JSONPluginReplyTest, RepliesThatAreNotObjectsOfNumbersAreRefused)
{
    for (const char* text : {"", "not json", "[1, 2]", "42", R"({"lat": "47"})", R"({"lat": 1, "lon": nan})",
                             R"({"ts": inf})", R"({"roll": 1, "yaw": [1]})", "{\"lat\": 1"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(JSONPluginReply::read(text, Keys::fsx));
    }
    EXPECT_TRUE(JSONPluginReply::read("{}\r\n\r\n", Keys::fsx));
}
