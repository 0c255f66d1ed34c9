#include "app/map/BitmapSet.h"

#include <gtest/gtest.h>

#include "app/map/GPSView.h"
#include "app/map/MapViewTestSupport.h"

namespace {

class BitmapSetTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        BitmapSet::setDefaultSymbolSource(nullptr);
        BitmapSet::clearSharedSet();
    }
};

TEST_F(BitmapSetTest, SharedSetIsKeptUntilClearedThenRebuiltFromTheDefaultAircraft)
{
    BitmapSet::Symbol current {"HELO", "Red"};
    BitmapSet::setDefaultSymbolSource([&] { return current; });
    BitmapSet::clearSharedSet();
    Ref<BitmapSet> first = BitmapSet::sharedSet();
    EXPECT_EQ(first->name(), "HELO");
    EXPECT_EQ(first->color(), "Red");

    current = {"GLD", "Blue"};
    EXPECT_EQ(BitmapSet::sharedSet(), first);
    BitmapSet::clearSharedSet();
    EXPECT_EQ(BitmapSet::sharedSet()->name(), "GLD");
    EXPECT_EQ(BitmapSet::sharedSet()->color(), "Blue");
}

TEST_F(BitmapSetTest, UnknownOrMissingSymbolsFallBack)
{
    BitmapSet::clearSharedSet();
    EXPECT_EQ(BitmapSet::sharedSet()->name(), "ACFT");
    EXPECT_EQ(BitmapSet::sharedSet()->color(), "Black");

    BitmapSet::setDefaultSymbolSource([] { return BitmapSet::Symbol {"ZEPPELIN", "Pink"}; });
    BitmapSet::clearSharedSet();
    EXPECT_EQ(BitmapSet::sharedSet()->name(), "ACFT");
    EXPECT_EQ(BitmapSet::sharedSet()->color(), "Black");
}

// A map of the test's own: the shared one would run the process's sensor hub.
class BitmapSetMapTest : public MapViewTest {
protected:
    ~BitmapSetMapTest() override
    {
        BitmapSet::setDefaultSymbolSource(nullptr);
        BitmapSet::clearSharedSet();
    }
};

TEST_F(BitmapSetMapTest, TheMapTakesTheNewSymbolWhenToldToUpdateIt)
{
    BitmapSet::setDefaultSymbolSource([] { return BitmapSet::Symbol {"JET", "Green"}; });
    BitmapSet::clearSharedSet();
    map->updatePlaneWidget();
    ASSERT_NE(map->planeSymbolSet(), nullptr);
    EXPECT_EQ(map->planeSymbolSet()->name(), "JET");
}

} // namespace
