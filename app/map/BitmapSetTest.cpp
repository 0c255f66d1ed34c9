#include "app/map/BitmapSet.h"

#include <gtest/gtest.h>

#include "app/map/GPSView.h"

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

TEST_F(BitmapSetTest, TheMapTakesTheNewSymbolWhenToldToUpdateIt)
{
    BitmapSet::setDefaultSymbolSource([] { return BitmapSet::Symbol {"JET", "Green"}; });
    BitmapSet::clearSharedSet();
    GPSView::sharedView()->updatePlaneWidget();
    ASSERT_NE(GPSView::sharedView()->planeSymbolSet(), nullptr);
    EXPECT_EQ(GPSView::sharedView()->planeSymbolSet()->name(), "JET");
}

} // namespace
