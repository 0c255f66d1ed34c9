#include "app/map/BitmapSet.h"

#include <gtest/gtest.h>

#include "app/map/GPSView.h"
#include "app/map/MapSourceTestSupport.h"
#include "app/map/MapViewTestSupport.h"
#include "pelindor/maprender/MapPackageTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/ui/UIDevice.h"
#include "qlx/core/BaseAutoreleasePool.h"

namespace {

constexpr Rgba kWhite {255, 255, 255, 255}, kBlack {0, 0, 0, 255};

// A grey-level picture: white inside the centred square of the half side,
// black elsewhere.
std::string squarePng(int edge, int half)
{
    return pngOf(
        edge, edge,
        [edge, half](int x, int y) {
            const int c = edge / 2;
            return std::abs(x - c) < half && std::abs(y - c) < half ? kWhite : kBlack;
        },
        true);
}

class BitmapSetTest : public ::testing::Test {
protected:
    BitmapSetTest()
    {
        const std::string resources = device_.useOwnResources();
        // A 120-pixel mask square of 50 each side of the centre, the shape 30.
        for (const char* set : {"ACFT", "GLD"}) {
            TemporaryDevice::writeFile(resources + "/" + set + "_MASK@2x.png", squarePng(120, 50));
            TemporaryDevice::writeFile(resources + "/" + set + "@2x.png", squarePng(120, 30));
        }
        TemporaryDevice::writeFile(resources + "/GLD_SIDE.png", solidPng(kBlack, 40));
        TemporaryDevice::writeFile(resources + "/GLD_SIDE@2x.png", solidPng(kBlack, 80));
    }
    ~BitmapSetTest() override
    {
        BitmapSet::setDefaultSymbolSource(nullptr);
        BitmapSet::clearSharedSet();
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    }
    static void useDevice(bool tablet, double scale)
    {
        UIDeviceProfile profile = tablet ? UIDeviceProfile::tablet() : UIDeviceProfile::phone();
        profile.scale = scale;
        UIDevice::currentDevice()->setProfile(profile);
    }

    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
};

TEST_F(BitmapSetTest, SharedSetIsKeptUntilClearedThenRebuiltFromTheDefaultAircraft)
{
    BitmapSet::Symbol current {"GLD", "Orange"};
    BitmapSet::setDefaultSymbolSource([&] { return current; });
    BitmapSet::clearSharedSet();
    Ref<BitmapSet> first = BitmapSet::sharedSet();
    EXPECT_EQ(first->name(), "GLD");
    EXPECT_EQ(first->color(), "Orange");
    Ref<UIImage> top = first->getTopViewImage();
    ASSERT_TRUE(top);
    EXPECT_TRUE(nearly(PicturePixels(top).at(30, 30), Rgba {255, 115, 0, 255}, 1));

    current = {"ACFT", "Blue"};
    EXPECT_EQ(BitmapSet::sharedSet(), first);
    EXPECT_EQ(first->getTopViewImage(), top);
    BitmapSet::clearSharedSet();
    Ref<BitmapSet> second = BitmapSet::sharedSet();
    EXPECT_EQ(second->name(), "ACFT");
    EXPECT_EQ(second->color(), "Blue");
    ASSERT_TRUE(second->getTopViewImage());
    EXPECT_NE(second->getTopViewImage(), top);
    EXPECT_TRUE(nearly(PicturePixels(second->getTopViewImage()).at(30, 30), Rgba {0, 64, 128, 255}, 1));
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

    // A set made with a colour no table knows draws in black.
    Ref<UIImage> pink = BitmapSet::setNamed("ACFT", "Pink")->getTopViewImage();
    ASSERT_TRUE(pink);
    EXPECT_TRUE(nearly(PicturePixels(pink).at(30, 30), kBlack, 1));
    // A set without pictures has none.
    EXPECT_FALSE(BitmapSet::setNamed("JET", "Red")->getTopViewImage());
    EXPECT_FALSE(BitmapSet::setNamed("JET", "Red")->getSideViewImage());
}

TEST_F(BitmapSetTest, TopViewsAreTintedInsideAWhiteRim)
{
    struct Case {
        const char* color;
        Rgba rgba;
    };
    const Case cases[] = {
        {"Black", {0, 0, 0, 255}},     {"Blue", {0, 64, 128, 255}},    {"Red", {191, 0, 0, 255}},
        {"Green", {0, 128, 0, 255}},   {"Purple", {128, 0, 128, 255}}, {"Orange", {255, 115, 0, 255}},
    };
    for (const Case& c : cases) {
        Ref<UIImage> top = BitmapSet::getTopViewImageForSet("ACFT", c.color);
        ASSERT_TRUE(top) << c.color;
        const PicturePixels pixels(top);
        ASSERT_EQ(pixels.width(), 60) << c.color;
        // 60 pixels: the shape 15 each side of the centre, the mask 25.
        EXPECT_TRUE(nearly(pixels.at(30, 30), c.rgba, 1)) << c.color;
        EXPECT_TRUE(nearly(pixels.at(30, 10), kWhite, 1)) << c.color;
        EXPECT_TRUE(nearly(pixels.at(48, 30), kWhite, 1)) << c.color;
        EXPECT_EQ(pixels.at(2, 2).a, 0) << c.color;
        EXPECT_EQ(pixels.at(57, 30).a, 0) << c.color;
    }
    EXPECT_EQ(BitmapSet::availableColors().size(), std::size(cases));
}

TEST_F(BitmapSetTest, SizesAndSideViewsFollowTheScreen)
{
    struct Case {
        bool tablet;
        double scale;
        int edge;
        const char* sideName;
        int sideEdge;
    };
    const Case cases[] = {
        {false, 1, 60, "GLD_SIDE", 40},
        {false, 2, 120, "GLD_SIDE@2x", 80},
        {true, 1, 90, "GLD_SIDE", 40},
        {true, 2, 180, "GLD_SIDE@2x", 80},
    };
    for (const Case& c : cases) {
        useDevice(c.tablet, c.scale);
        Ref<BitmapSet> set = BitmapSet::setNamed("GLD", "Green");
        const PicturePixels top(set->getTopViewImage());
        EXPECT_EQ(top.width(), c.edge) << c.tablet << " " << c.scale;
        EXPECT_EQ(top.height(), c.edge) << c.tablet << " " << c.scale;
        EXPECT_TRUE(nearly(top.at(c.edge / 2, c.edge / 2), Rgba {0, 128, 0, 255}, 1));
        EXPECT_EQ(set->getSideViewImageName(), c.sideName);
        ASSERT_TRUE(set->getSideViewImage());
        EXPECT_EQ(PicturePixels(set->getSideViewImage()).width(), c.sideEdge);
    }
    EXPECT_FALSE(BitmapSet::makeImageFromMask(nullptr, nullptr, nullptr));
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
