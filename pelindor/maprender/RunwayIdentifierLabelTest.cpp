#include "pelindor/maprender/RunwayIdentifierLabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "pelindor/maprender/LabelTestSupport.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"

namespace {

BaseDictionary* aerodrome(std::vector<std::pair<const char*, int>> runways)
{
    auto* list = BaseObject::autorelease(new BaseArray());
    for (const auto& [id, surface] : runways) {
        auto* runway = new (0) BaseDictionary();
        if (id)
            runway->setCStringForCStringKey(id, "rw_id");
        runway->setIntForCStringKey(surface, "sfc_ty", 1);
        list->addObject(runway);
    }
    auto* waypoint = new (0) BaseDictionary();
    waypoint->setIntForCStringKey(1, "waypoint_type", 1);
    waypoint->setDoubleForCStringKey(46.2, "waypoint_latitude", 1);
    waypoint->setDoubleForCStringKey(6.1, "waypoint_longitude", 1);
    waypoint->setObjectForCStringKey(list, "waypoint_runways");
    return waypoint;
}

// The label's pixel at `distance` from its centre in the direction `degrees` (clockwise from up).
Rgba along(const LabelPicture& picture, double degrees, double distance)
{
    const double a = degrees * M_PI / 180;
    return picture.at(static_cast<int>(128 + distance * std::sin(a)), static_cast<int>(128 + distance * std::cos(a)));
}

TEST(RunwayIdentifierLabelTest, TheBarAngleIsTheLowNumbersHeadingPlusTheDeclination)
{
    struct Case {
        int low;
        double declination;
        int angle;
    } cases[] = {
        {4, 2.7, 42}, {4, -0.5, 39}, {18, 0, 180}, {9, std::numeric_limits<double>::quiet_NaN(), 90},
        {9, std::numeric_limits<double>::infinity(), 90},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunwayIdentifierLabel::runwayAngle(c.low, c.declination), c.angle) << c.low << " " << c.declination;
}

TEST(RunwayIdentifierLabelTest, RecordsOfOneRunwayMeetAndTheSmallestSurfaceStays)
{
    BaseAutoreleasePool pool;
    BaseDictionary* waypoint = aerodrome({{"27/09", 3}, {"09/27", 1}, {"18/36", 5}, {"00/18", 1}, {"9", 1}, {nullptr, 1}});
    BaseArray* runways = coalesceRunways(static_cast<BaseArray*>(waypoint->objectForCStringKey("waypoint_runways")));
    ASSERT_EQ(runways->count(), 2u);
    auto* first = static_cast<BaseDictionary*>(runways->objectAtIndex(0));
    EXPECT_STREQ(first->stringForCStringKey("rw_id", nullptr)->cString(), "09/27");
    EXPECT_EQ(first->intForCStringKey("sfc_ty", 0), 1);
    EXPECT_STREQ(static_cast<BaseDictionary*>(runways->objectAtIndex(1))->stringForCStringKey("rw_id", nullptr)->cString(),
                 "18/36");

    BaseArray* single = static_cast<BaseArray*>(aerodrome({{"00/18", 1}})->objectForCStringKey("waypoint_runways"));
    EXPECT_EQ(coalesceRunways(single), single) << "fewer than two records come back as they are";
}

TEST(RunwayIdentifierLabelTest, ARunwayIsABarInItsDirectionColouredBySurface)
{
    BaseAutoreleasePool pool;
    auto* label = BaseObject::autorelease(new RunwayIdentifierLabel(aerodrome({{"04/22", 3}}), 2.7));
    ASSERT_TRUE(label->isReady());
    ASSERT_EQ(label->width(), 256u);
    LabelPicture picture(label);
    const Rgba green {0, 128, 64, 255};
    for (const double distance : {20.0, 40.0, -40.0})
        EXPECT_TRUE(nearly(along(picture, 42, distance), green, 3)) << distance << ": " << along(picture, 42, distance);
    EXPECT_EQ(along(picture, 90, 60).a, 0) << "nothing across the bar";
    EXPECT_EQ(along(picture, 0, 60).a, 0);
    // The numbers sit at the bar's ends, in black on white.
    EXPECT_GT(picture.darkIn(150, 150, 230, 230), 20) << "22 at the north-east end";
    EXPECT_GT(picture.darkIn(26, 26, 106, 106), 20) << "04 at the south-west end";
}

TEST(RunwayIdentifierLabelTest, OneRunwayOfTwoRecordsIsOneGreyBarWithADashedCentreLine)
{
    BaseAutoreleasePool pool;
    auto* label = BaseObject::autorelease(new RunwayIdentifierLabel(aerodrome({{"09/27", 1}, {"27/09", 3}}), 0));
    ASSERT_TRUE(label->isReady());
    LabelPicture picture(label);
    int grey = 0, white = 0, green = 0;
    for (int x = 60; x < 196; ++x) {
        const Rgba centre = picture.at(x, 128);
        grey += nearly(centre, {77, 77, 77, 255}, 3);
        white += nearly(centre, {255, 255, 255, 255}, 3);
        green += nearly(picture.at(x, 133), {0, 128, 64, 255}, 3);
    }
    EXPECT_GT(grey, 30);
    EXPECT_GT(white, 30) << "dashes";
    EXPECT_EQ(green, 0) << "the paved record is the one drawn";
    EXPECT_TRUE(nearly(picture.at(128, 134), {77, 77, 77, 255}, 3)) << "beside the centre line";
    EXPECT_EQ(picture.at(128, 160).a, 0) << "one bar, east-west";
}

TEST(RunwayIdentifierLabelTest, WithoutARunwayThatCanBeDrawnThereIsNoLabel)
{
    BaseAutoreleasePool pool;
    EXPECT_EQ(RunwayIdentifierLabel::labelForWaypoint(aerodrome({{"00/18", 1}})), nullptr);
    EXPECT_EQ(RunwayIdentifierLabel::labelForWaypoint(aerodrome({{"09/37", 1}})), nullptr);
    EXPECT_EQ(RunwayIdentifierLabel::labelForWaypoint(aerodrome({})), nullptr);
    EXPECT_EQ(RunwayIdentifierLabel::labelForWaypoint(nullptr), nullptr);
    RunwayIdentifierLabel* label = RunwayIdentifierLabel::labelForWaypoint(aerodrome({{"18/36", 0}}));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->width(), 256u);
}

} // namespace
