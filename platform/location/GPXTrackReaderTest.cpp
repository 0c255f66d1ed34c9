/*
 * Checks readTrack and timeFromText on documents built in memory. kHead and kTail wrap the points
 * that point() writes, so each case differs only in its points or in where the text ends. The
 * tests cover motion derived between two fixes, motion given in the document, what is refused and
 * counted, and the accepted forms of a time.
 */
#include "platform/location/GPXTrackReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const std::string kHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1"><trk><trkseg>
)";
const std::string kTail = "</trkseg></trk></gpx>\n";
// 2013-05-04 09:12:40 UTC.
constexpr double kStart = 1367658760;

// Writes one trkpt with a fixed elevation of 500; extra goes in after the time, for elements such
// as hdop or speed. std::to_string keeps six decimals, so 46.901 becomes "46.901000".
std::string point(double lat, double lon, const std::string& time, const std::string& extra = "")
{
    return "<trkpt lat=\"" + std::to_string(lat) + "\" lon=\"" + std::to_string(lon) + "\"><ele>500</ele><time>" +
           time + "</time>" + extra + "</trkpt>\n";
}

TEST(GPXTrackReaderTest, TrackPointsBecomeFixesWithTheMotionOfTheWayBetweenThem)
{
    // Due north by 0.001° (about 111 m) in 2 s.
    const LocationTrack track =
        GPXTrackReader::readTrack(kHead + point(46.9, 7.5, "2013-05-04T09:12:40Z", "<hdop>2</hdop>") +
                                  point(46.901, 7.5, "2013-05-04T09:12:42Z") + kTail);
    ASSERT_EQ(track.fixes.size(), 2u);
    EXPECT_EQ(track.skipped, 0u);
    EXPECT_DOUBLE_EQ(track.fixes[0]->timestampSeconds(), kStart);
    EXPECT_DOUBLE_EQ(track.fixes[0]->horizontalAccuracy(), 10);
    EXPECT_DOUBLE_EQ(track.fixes[0]->speed(), -1);  // nothing before it
    EXPECT_DOUBLE_EQ(track.fixes[1]->altitude(), 500);
    // The distance of about 111.2 m over 2 s gives some 55.6 m/s; the tolerance leaves room for
    // the earth radius used.
    EXPECT_NEAR(track.fixes[1]->speed(), 111.2 / 2, 0.1);
    EXPECT_NEAR(track.fixes[1]->course(), 0, 1e-6);
}

TEST(GPXTrackReaderTest, SpeedAndCourseGivenInTheTrackAreKept)
{
    // Only the second point carries motion, because the first has no predecessor and would never
    // get a derived one. Without the given values this pair would yield about 55.6 m/s and a
    // course of 0.
    const LocationTrack track =
        GPXTrackReader::readTrack(kHead + point(46.9, 7.5, "2013-05-04T09:12:40Z") +
                                  point(46.901, 7.5, "2013-05-04T09:12:42Z", "<course>12.5</course><speed>3</speed>") +
                                  kTail);
    ASSERT_EQ(track.fixes.size(), 2u);
    EXPECT_DOUBLE_EQ(track.fixes[1]->speed(), 3);
    EXPECT_DOUBLE_EQ(track.fixes[1]->course(), 12.5);
}

TEST(GPXTrackReaderTest, BadPointsAndBadDocumentsArePassedOverAndCounted)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t fixes, skipped;
    };
    const std::string two = point(46.9, 7.5, "2013-05-04T09:12:40Z") + point(46.91, 7.5, "2013-05-04T09:12:41Z");
    // The backwards case fails in LocationTrack::add, as second 39 comes after 41. In the cut
    // cases the single skip is the entry for the document; the half-written point is not counted
    // again.
    const Case cases[] = {
        {"good", kHead + two + kTail, 2, 0},
        {"no time", kHead + two + "<trkpt lat=\"46\" lon=\"7\"><ele>1</ele></trkpt>" + kTail, 2, 1},
        {"bad time", kHead + two + point(46, 7, "2013-05-04 nine") + kTail, 2, 1},
        {"no latitude", kHead + "<trkpt lon=\"7\"><time>2013-05-04T09:12:40Z</time></trkpt>" + two + kTail, 2, 1},
        {"off the globe", kHead + point(95, 7, "2013-05-04T09:12:40Z") + two + kTail, 2, 1},
        {"backwards", kHead + two + point(46.92, 7.5, "2013-05-04T09:12:39Z") + kTail, 2, 1},
        {"cut in a point", kHead + two + "<trkpt lat=\"46.92\" lon=\"7.5\"><ele>5", 2, 1},
        {"cut before any point", kHead + "<trkpt lat=", 0, 1},
        {"empty", "", 0, 1},
        {"not gpx", "<kml><Document/></kml>", 0, 1},
    };
    for (const Case& c : cases) {
        const LocationTrack track = GPXTrackReader::readTrack(c.text);
        EXPECT_EQ(track.fixes.size(), c.fixes) << c.name;
        EXPECT_EQ(track.skipped, c.skipped) << c.name;
        // Each skip must leave one line of explanation, so the two counts have to agree.
        EXPECT_EQ(track.problems.size(), c.skipped) << c.name;
    }
}

TEST(GPXTrackReaderTest, TimesWithFractionsAndOffsets)
{
    struct Case {
        const char* text;
        double seconds;  // NAN: refused
    };
    // The offset case reads 11:12:40 minus 7200 s, which is kStart again; the one without a zone
    // counts as UTC.
    const Case cases[] = {
        {"2013-05-04T09:12:40Z", kStart},
        {"2013-05-04T09:12:40.250Z", kStart + 0.25},
        {"2013-05-04T11:12:40+02:00", kStart},
        {"2013-05-04T09:12:40", kStart},
        {"2013-05-04T09:12", NAN},
        {"2013-13-04T09:12:40Z", NAN},
        {"2013-05-04T09:12:40Zjunk", NAN},
    };
    for (const Case& c : cases) {
        const auto seconds = GPXTrackReader::timeFromText(c.text);
        // NAN equals nothing, itself included, so the refused cases need isnan rather than a
        // comparison.
        if (std::isnan(c.seconds)) {
            EXPECT_FALSE(seconds) << c.text;
        } else {
            ASSERT_TRUE(seconds) << c.text;
            EXPECT_DOUBLE_EQ(*seconds, c.seconds) << c.text;
        }
    }
}

}  // namespace
