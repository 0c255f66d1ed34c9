#include "app/map/GeoGridOverlay.h"

#include <gtest/gtest.h>

#include "app/map/GeoGridManagerCocoa.h"
#include "pelindor/maprender/GeoGridTestSupport.h"
#include "pelindor/maprender/MapRenderTestSupport.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

constexpr double kLongitude = 6.6, kLatitude = 46.5;

TEST(GeoGridOverlayTest, TheAirspacesAtAPointAreThoseOfTheShownCellThatHoldsIt)
{
    BaseAutoreleasePool pool;
    BundledImages images;  // the cells' drawing takes the shared symbols
    Ref<CALayer> parent = CALayer::layer();
    auto* sources = new FakeGeoGridSources();
    auto* drawer = new BoxAirspacesDrawer(sources);
    BaseDictionary* zone = BaseObject::autorelease(new BaseDictionary());
    zone->setDoubleForCStringKey(kLongitude - 0.1, "zone_min_lon", 1);
    zone->setDoubleForCStringKey(kLatitude - 0.05, "zone_min_lat", 1);
    zone->setDoubleForCStringKey(kLongitude + 0.1, "zone_max_lon", 1);
    zone->setDoubleForCStringKey(kLatitude + 0.05, "zone_max_lat", 1);
    zone->setIntForCStringKey(4, "zone_class", 1);  // the database's class is a number
    zone->setObjectForCStringKey(BaseString::stringWithCString("Sion CTR"), "zone_name");
    zone->setObjectForCStringKey(BaseString::stringWithCString("GND"), "zone_lower");
    zone->setObjectForCStringKey(BaseString::stringWithCString("FL100"), "zone_upper");
    sources->setAirspaces(arrayOf({zone}));
    {
        GeoGridOverlay overlay(parent, 1.0, sources, drawer);
        EXPECT_FALSE(overlay.airspacesAtPoint(kLatitude, kLongitude)) << "no cell before the first update";

        overlay.updateVisibleArea(kLongitude, kLatitude, 20, 384, 512, true);
        EXPECT_FALSE(parent->sublayers().empty());
        waitForRenders(overlay.grid());

        const auto inside = overlay.airspacesAtPoint(kLatitude, kLongitude);
        ASSERT_TRUE(inside);
        ASSERT_EQ(inside->size(), 1u);
        EXPECT_EQ((*inside)[0].zoneClass, "4");
        EXPECT_EQ((*inside)[0].zoneName, "Sion CTR");
        EXPECT_EQ((*inside)[0].zoneLower, "GND");
        EXPECT_EQ((*inside)[0].zoneUpper, "FL100");
        const auto beside = overlay.airspacesAtPoint(kLatitude, kLongitude + 0.2);
        ASSERT_TRUE(beside) << "a shown cell holds the point";
        EXPECT_TRUE(beside->empty());
        EXPECT_FALSE(overlay.airspacesAtPoint(kLatitude, kLongitude + 3)) << "far outside the view";

    }
    // The overlay clears its grid as it goes: no cell stays in the map.
    EXPECT_TRUE(parent->sublayers().empty());
    while (NSRunLoop::mainRunLoop()->runOnce()) {
    }
    BaseObject::release(drawer);
    BaseObject::release(sources);
}

}  // namespace
