#include "pelindor/sensors/AttitudeModuleParser.h"

#include <gtest/gtest.h>

#include "pelindor/sensors/Gdl90TestSupport.h"

using namespace gdl90test;

namespace {

void parse(AttitudeModuleParser& parser, const std::string& stuffedFrame)
{
    // The transport hands the frame over with its closing flag.
    parser.parseData(std::string_view(stuffedFrame).substr(1));
}

}  // namespace

TEST(AttitudeModuleParserTest, TheCrcMatchesTheHeartbeatOfThePublishedExample)
{
    const uint8_t message[] = {0x00, 0x81, 0x41, 0xDB, 0xD0, 0x08, 0x02};
    EXPECT_EQ(AttitudeModuleParser::crc(message, sizeof message), 0x8BB3);
}

TEST(AttitudeModuleParserTest, HeartbeatGivesFixAndSecondsWithTheSeventeenthBit)
{
    SKIP_WITHOUT_PYTHON();
    const auto f = frames({{heartbeat(0x81, 0x80, 0x10, 0x27)}, {heartbeat(0x01, 0x00, 0x10, 0x27)}});
    AttitudeModuleParser parser;
    parse(parser, f[0]);
    EXPECT_TRUE(parser.readings().Fix);
    EXPECT_EQ(parser.readings().UTC_seconds, 65536 + 10000);

    parse(parser, f[1]);
    EXPECT_FALSE(parser.readings().Fix);
    EXPECT_EQ(parser.readings().UTC_seconds, 10000);
}

TEST(AttitudeModuleParserTest, OwnshipFieldsDecode)
{
    SKIP_WITHOUT_PYTHON();
    struct Case {
        const char* what;
        uint32_t latitude;
        uint16_t horizontal, vertical;
        uint8_t track;
        float expectedLatitude, expectedSpeed, expectedVsi, expectedTrack;
    } cases[] = {
        {"north", 0x200000, 100, 1, 64, 45.0f, 100 / 1.9438445f, 0.32512f, 90.0f},
        {"south", 0xE00000, 0, 0xFFF, 128, -45.0f, 0.0f, -0.32512f, 180.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = frames({{heartbeat(0x80, 0, 0, 0)},
                               {ownship(c.latitude, 0x100000, 0x9A, c.horizontal, c.vertical, c.track)}});
        AttitudeModuleParser parser;
        parse(parser, f[0]);
        parse(parser, f[1]);
        const auto& r = parser.readings();
        EXPECT_NEAR(r.GPS_Lat, c.expectedLatitude, 1e-5);
        EXPECT_NEAR(r.GPS_Long, 22.5, 1e-5);
        EXPECT_EQ(r.HPL, 9);
        EXPECT_EQ(r.NACp, 10);
        EXPECT_NEAR(r.Ground_speed, c.expectedSpeed, 1e-4);
        EXPECT_NEAR(r.GPS_VSI, c.expectedVsi, 1e-5);
        EXPECT_NEAR(r.GPS_heading, c.expectedTrack, 1e-5);
        EXPECT_TRUE(r.dirty);
    }
}

TEST(AttitudeModuleParserTest, OwnshipWithoutFixOrWithMissingVelocitiesKeepsThoseFields)
{
    SKIP_WITHOUT_PYTHON();
    const auto f = frames({{heartbeat(0x80, 0, 0, 0)},
                           {ownship(0x200000, 0x200000, 0x9A, 200, 2, 64)},
                           {heartbeat(0x00, 0, 0, 0)},
                           {ownship(0x100000, 0x100000, 0x3B, 100, 1, 128)},
                           {ownship(0x100000, 0x100000, 0x3B, 0xFFF, 0x800, 0)},
                           {ownship(0x100000, 0x100000, 0x30, 0, 0, 0)}});
    AttitudeModuleParser parser;
    parse(parser, f[0]);
    parse(parser, f[1]);

    // Fix lost: speed, track and the categories follow, the position stays.
    parse(parser, f[2]);
    parse(parser, f[3]);
    EXPECT_NEAR(parser.readings().GPS_Lat, 45, 1e-5);
    EXPECT_NEAR(parser.readings().Ground_speed, 100 / 1.9438445, 1e-4);
    EXPECT_EQ(parser.readings().NACp, 11);
    EXPECT_NEAR(parser.readings().GPS_heading, 180, 1e-5);

    // "None" markers for both velocities leave them as they were.
    parse(parser, f[4]);
    EXPECT_NEAR(parser.readings().Ground_speed, 100 / 1.9438445, 1e-4);
    EXPECT_NEAR(parser.readings().GPS_VSI, 0.32512, 1e-5);

    // A zero category keeps the position even with a fix.
    parse(parser, f[0]);
    parse(parser, f[5]);
    EXPECT_NEAR(parser.readings().GPS_Lat, 45, 1e-5);
}

TEST(AttitudeModuleParserTest, AhrsMessageDecodesAndMissingFieldsClearTheirGroup)
{
    SKIP_WITHOUT_PYTHON();
    // roll 1.5, pitch -2.0, yaw 180.0, slip 0.3, G 1.2, 100 kt, 5000 ft, 500 ft/min
    const auto f = frames({{ahrs({15, static_cast<uint16_t>(-20), 1800, 3, 0, 12, 1000, 10000, 500})},
                           {ahrs({0x7FFF, 10, 10, 0, 0, 10, 1000, 0x1388, 0})},
                           {ahrs({10, 10, 10, 0, 0, 10, 1000, 0xFFFF, 0})}});
    AttitudeModuleParser parser;
    parse(parser, f[0]);
    auto r = parser.readings();
    EXPECT_DOUBLE_EQ(r.rollValue, 1.5);
    EXPECT_DOUBLE_EQ(r.pitchValue, -2.0);
    EXPECT_DOUBLE_EQ(r.yawValue, 180.0);
    EXPECT_DOUBLE_EQ(r.slipValue, 0.3);
    EXPECT_DOUBLE_EQ(r.GValue, 1.2);
    EXPECT_NEAR(r.speedInMPS, 100 / 1.9438445, 1e-9);
    EXPECT_DOUBLE_EQ(r.pressureAltitudeFeet, 5000);
    EXPECT_DOUBLE_EQ(r.rateOfClimbMPS, 2.54);
    EXPECT_TRUE(r.attitudeValid);
    EXPECT_TRUE(r.pressureValid);

    // Roll missing: the previous roll stays, the attitude is no longer valid;
    // pressure altitude 0x1388 is 0 ft.
    parse(parser, f[1]);
    r = parser.readings();
    EXPECT_DOUBLE_EQ(r.rollValue, 1.5);
    EXPECT_DOUBLE_EQ(r.pitchValue, 1.0);
    EXPECT_FALSE(r.attitudeValid);
    EXPECT_TRUE(r.pressureValid);
    EXPECT_DOUBLE_EQ(r.pressureAltitudeFeet, -5000 + 0x1388);

    parse(parser, f[2]);
    EXPECT_TRUE(parser.readings().attitudeValid);
    EXPECT_FALSE(parser.readings().pressureValid);
}

TEST(AttitudeModuleParserTest, GeometricAltitudeIsSignedFiveFootSteps)
{
    SKIP_WITHOUT_PYTHON();
    const auto f = frames({{{0x0B, 0x01, 0x00, 0x00, 0x00}}, {{0x0B, 0xFF, 0xFE, 0x00, 0x00}}});
    AttitudeModuleParser parser;
    parse(parser, f[0]);
    EXPECT_NEAR(parser.readings().Geo_Altitude, 256 * 5 * 0.3048, 1e-3);
    parse(parser, f[1]);
    EXPECT_NEAR(parser.readings().Geo_Altitude, -2 * 5 * 0.3048, 1e-4);
}

TEST(AttitudeModuleParserTest, BadShortOrUnknownFramesChangeNothing)
{
    SKIP_WITHOUT_PYTHON();
    std::vector<uint8_t> shortOwnship = ownship(0x200000, 0x200000, 0x9A, 1, 1, 64);
    shortOwnship.resize(18);  // every field the reader takes, but not a whole report
    std::vector<uint8_t> shortAhrs = ahrs({10, 10, 10, 0, 0, 10, 1000, 0, 0});
    shortAhrs.resize(21);
    const char* what[] = {"bad CRC", "short ownship", "short AHRS", "short heartbeat", "short altitude",
                          "unknown identifier", "AHRS of another maker"};
    std::vector<std::string> bad = frames({
        {ahrs({10, 10, 10, 0, 0, 10, 1000, 0, 0}), 0x0001},
        {shortOwnship},
        {shortAhrs},
        {{0x00, 0x81, 0x80}},
        {{0x0B, 0x01}},
        {{0x14, 1, 2, 3, 4, 5, 6, 7}},
        {{0x4C, 0x46, 0x01, 0, 0, 10, 0, 10, 0, 10, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0}},
    });
    struct Case {
        std::string what, frame;
    };
    std::vector<Case> cases;
    for (std::size_t i = 0; i < bad.size(); ++i)
        cases.push_back({what[i], bad[i]});
    cases.push_back({"two bytes", std::string("\x7E\x00\x00\x7E", 4)});
    cases.push_back({"only flags", std::string("\x7E\x7E", 2)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AttitudeModuleParser parser;
        parse(parser, c.frame);
        EXPECT_FALSE(parser.readings().dirty);
        EXPECT_FALSE(parser.readings().Fix);
        EXPECT_EQ(parser.readings().rollValue, 0);
        EXPECT_EQ(parser.readings().GPS_heading, 0);
    }
}

TEST(AttitudeModuleParserTest, StuffedBytesAreRestoredBeforeTheCrc)
{
    SKIP_WITHOUT_PYTHON();
    // A roll of 0x7E7D (negative) and a pitch of 0x007E both need escapes.
    AttitudeModuleParser parser;
    const std::string stuffed = frames({{ahrs({0x7E7D, 0x007E, 0, 0, 0, 10, 0, 0, 0})}})[0];
    ASSERT_NE(stuffed.find('\x7D'), std::string::npos);
    parse(parser, stuffed);
    EXPECT_DOUBLE_EQ(parser.readings().rollValue, static_cast<int16_t>(0x7E7D) * 0.1);
    EXPECT_DOUBLE_EQ(parser.readings().pitchValue, 12.6);
}

TEST(AttitudeModuleParserTest, Sentences)
{
    AttitudeModuleParser parser;
    EXPECT_TRUE(parser.parseMessage("$RPYL,10,-20,1800,5,0,10\r\n"));
    EXPECT_FALSE(parser.readings().dirty) << "seven fields are too few";

    EXPECT_TRUE(parser.parseMessage("$RPYL,10,-20,1800,5,0,10,0\r\n"));
    auto r = parser.readings();
    EXPECT_DOUBLE_EQ(r.rollValue, 1.0);
    EXPECT_DOUBLE_EQ(r.pitchValue, -2.0);
    EXPECT_DOUBLE_EQ(r.yawValue, 180.0);
    EXPECT_DOUBLE_EQ(r.slipValue, 0.5);
    EXPECT_DOUBLE_EQ(r.GValue, 1.0);
    EXPECT_EQ(r.errorValue, 0);
    EXPECT_TRUE(r.attitudeValid);
    EXPECT_FALSE(r.pressureValid);

    EXPECT_TRUE(parser.parseMessage("$APENV1,97.2,3500,x,x,x,-394"));
    r = parser.readings();
    EXPECT_NEAR(r.speedInMPS, 50.0, 1e-2);
    EXPECT_DOUBLE_EQ(r.pressureAltitudeFeet, 3500);
    EXPECT_NEAR(r.rateOfClimbMPS, -2.0, 1e-2);
    EXPECT_TRUE(r.pressureValid);

    EXPECT_TRUE(parser.parseMessage("$RPYL,abc,,1,1,1,1,7\r\n"));
    EXPECT_DOUBLE_EQ(parser.readings().rollValue, 0) << "unreadable text reads 0";
    EXPECT_EQ(parser.readings().errorValue, 7);

    EXPECT_FALSE(parser.parseMessage("$GPGGA,1,2,3,4,5,6,7,8\r\n"));
    EXPECT_FALSE(parser.parseMessage(""));
}

TEST(AttitudeModuleParserTest, ResetForgetsAirDataButKeepsTheGpsFields)
{
    SKIP_WITHOUT_PYTHON();
    const auto f = frames({{heartbeat(0x80, 0, 0, 0)}, {ownship(0x200000, 0x200000, 0x9A, 1, 1, 64)}});
    AttitudeModuleParser parser;
    parse(parser, f[0]);
    parse(parser, f[1]);
    ASSERT_TRUE(parser.parseMessage("$APENV1,97.2,3500,x,x,x,-394"));
    parser.resetValues();
    EXPECT_EQ(parser.readings().speedInMPS, -1);
    EXPECT_FALSE(parser.readings().pressureValid);
    EXPECT_TRUE(parser.readings().Fix);
    EXPECT_NEAR(parser.readings().GPS_Lat, 45, 1e-5);
}

TEST(AttitudeModuleParserTest, HeartbeatSecondsLandOnTheNearestUtcDay)
{
    constexpr double day = 86400;
    constexpr double midnight = 20000 * day;  // a UTC midnight
    const struct {
        const char* what;
        double seconds, now, expected;
    } cases[] = {
        {"same day", 3600, midnight + 3601, midnight + 3600},
        {"late heartbeat just after midnight", day - 1, midnight + 2, midnight - 1},
        {"early heartbeat just before midnight", 1, midnight - 2, midnight + 1},
        {"midnight itself", 0, midnight, midnight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(AttitudeModuleParser::combineWithUtcDate(c.seconds, c.now), c.expected);
    }
}

TEST(AttitudeModuleParserTest, AccuracyByNACp)
{
    double horizontal = 0, vertical = 0;
    EXPECT_FALSE(AttitudeModuleParser::accuracyForNACp(0, horizontal, vertical));
    EXPECT_FALSE(AttitudeModuleParser::accuracyForNACp(12, horizontal, vertical));
    ASSERT_TRUE(AttitudeModuleParser::accuracyForNACp(1, horizontal, vertical));
    EXPECT_EQ(horizontal, 18520);
    EXPECT_EQ(vertical, -1);
    ASSERT_TRUE(AttitudeModuleParser::accuracyForNACp(10, horizontal, vertical));
    EXPECT_EQ(horizontal, 10);
    EXPECT_EQ(vertical, 15);
}
