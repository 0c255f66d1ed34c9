// Draws the map's labels on one sheet in the build folder's "snapshots"
// (map_labels.png), for a person to look at: leg labels pointing either way,
// a drop label, and runway pictures of one, two and three runways. The
// sheet is checked to hold each picture where it was put.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pelindor/maprender/DropLabel.h"
#include "pelindor/maprender/RunwayIdentifierLabel.h"
#include "pelindor/maprender/VectorLabel.h"
#include "platform/graphics/CGImage.h"
#include "platform/testing/BuildFolders.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/DrawTestSupport.h"

namespace {

BaseDictionary* aerodromeWith(const char* const* ids, const int* surfaces, int count)
{
    auto* runways = BaseObject::autorelease(new BaseArray());
    for (int i = 0; i < count; ++i) {
        auto* runway = new (0) BaseDictionary();
        runway->setCStringForCStringKey(ids[i], "rw_id");
        runway->setIntForCStringKey(surfaces[i], "sfc_ty", 1);
        runways->addObject(runway);
    }
    auto* waypoint = new (0) BaseDictionary();
    waypoint->setObjectForCStringKey(runways, "waypoint_runways");
    return waypoint;
}

TEST(MapLabelsSheetTest, LabelsAndRunwayPicturesOnOneSheet)
{
    BaseAutoreleasePool pool;
    constexpr int kWidth = 800, kHeight = 360;
    DrawingImage sheet(kWidth, kHeight);
    CGContextSetRGBFillColor(sheet.context(), 0.78, 0.84, 0.72, 1);
    CGContextFillRect(sheet.context(), CGRectMake(0, 0, kWidth, kHeight));

    // y grows upwards on the sheet: labels along the top, runways below.
    BaseImage* labels[] = {
        BaseObject::autorelease(new VectorLabel(BaseString::stringWithCString("LSGG 12 NM"), 0, 24, nullptr)),
        BaseObject::autorelease(new VectorLabel(BaseString::stringWithCString("LFLB 047°"), 1, 24, nullptr)),
        BaseObject::autorelease(new DropLabel(BaseString::stringWithCString("27"), 36, nullptr, nullptr, true)),
    };
    double x = 20;
    for (BaseImage* label : labels) {
        label->drawInRect(x, kHeight - 20 - label->height(), label->width(), label->height(), sheet.context());
        x += label->width() + 30;
    }
    const char* one[] = {"04/22"};
    const char* two[] = {"09/27", "27/09"};
    const char* three[] = {"18/36", "05/23", "13/31"};
    const int surfacesOne[] = {3}, surfacesTwo[] = {1, 3}, surfacesThree[] = {4, 9, 7};
    RunwayIdentifierLabel* runways[] = {
        BaseObject::autorelease(new RunwayIdentifierLabel(aerodromeWith(one, surfacesOne, 1), 2.7)),
        BaseObject::autorelease(new RunwayIdentifierLabel(aerodromeWith(two, surfacesTwo, 2), 0)),
        BaseObject::autorelease(new RunwayIdentifierLabel(aerodromeWith(three, surfacesThree, 3), -3)),
    };
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(runways[i]->isReady()) << i;
        runways[i]->drawInRect(20 + i * 260, 10, 256, 256, sheet.context());
    }
    // Each runway picture's centre is a bar, over the sheet's green.
    for (int i = 0; i < 3; ++i) {
        const Rgba centre = sheet.at(20 + i * 260 + 128, kHeight - 10 - 128);
        EXPECT_FALSE(nearly(centre, {199, 214, 184, 255}, 6)) << i << ": " << centre;
    }
    EXPECT_TRUE(CGImageWritePNG(sheet.image()->cgImage(), BuildFolders::snapshots() + "/map_labels.png"));
}

} // namespace
