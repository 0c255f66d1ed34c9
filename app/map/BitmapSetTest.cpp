#include "app/map/BitmapSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/map/GPSView.h"
#include "app/map/MapSourceTestSupport.h"
#include "app/map/MapViewTestSupport.h"
#include "app/testing/SnapshotFolder.h"
#include "pelindor/maprender/MapPackageTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/graphics/CGImage.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/UIColor.h"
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

// The pictures the bundle ships, as the map and the aircraft editor show them.
class BundleSymbolsTest : public ::testing::Test {
protected:
    ~BundleSymbolsTest() override { UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone()); }

    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
};

// Premultiplied: white at any coverage has its three colours at the coverage.
bool isWhite(Rgba q) { return q.a > 0 && q.r * 255 >= 225 * q.a && q.g * 255 >= 225 * q.a && q.b * 255 >= 225 * q.a; }

TEST_F(BundleSymbolsTest, EverySetShowsItsColourInsideAWhiteRimOnBothScreens)
{
    struct Screen {
        bool tablet;
        double scale;
        int edge;
    };
    for (const Screen screen : {Screen {false, 1, 60}, Screen {true, 2, 180}}) {
        UIDeviceProfile profile = screen.tablet ? UIDeviceProfile::tablet() : UIDeviceProfile::phone();
        profile.scale = screen.scale;
        UIDevice::currentDevice()->setProfile(profile);
        for (const std::string& set : BitmapSet::availableSets())
            for (const std::string& colour : BitmapSet::availableColors()) {
                SCOPED_TRACE(set + " " + colour + " " + std::to_string(screen.edge));
                const PicturePixels top(BitmapSet::getTopViewImageForSet(set, colour));
                ASSERT_EQ(top.width(), screen.edge);
                ASSERT_EQ(top.height(), screen.edge);
                Ref<UIColor> c = BitmapSet::colorNamed(colour);
                const Rgba tint {uint8_t(std::lround(c->red() * 255)), uint8_t(std::lround(c->green() * 255)),
                                 uint8_t(std::lround(c->blue() * 255)), 255};
                const PixelProbe p = top.probe();
                const int n = screen.edge;
                EXPECT_GT(p.count(0, 0, n, n, [&](Rgba q) { return nearly(q, tint, 2); }), n * n / 30);
                // The outer edge of the symbol: covered pixels beside clear ones, all white.
                int edge = 0, tinted = 0;
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x) {
                        if (p.at(x, y).a < 128)
                            continue;
                        bool outer = false;
                        for (const auto& [dx, dy] : {std::pair {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                            const int i = x + dx, j = y + dy;
                            outer = outer || i < 0 || j < 0 || i >= n || j >= n || p.at(i, j).a < 128;
                        }
                        if (outer) {
                            ++edge;
                            tinted += isWhite(p.at(x, y)) ? 0 : 1;
                        }
                    }
                EXPECT_GT(edge, n);
                EXPECT_EQ(tinted, 0);
                for (const auto& [x, y] : {std::pair {0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}})
                    EXPECT_EQ(p.at(x, y).a, 0);
            }
    }
}

// Every set in every colour on a sea and a land ground, for a person to look at.
TEST_F(BundleSymbolsTest, SheetOfTheSymbolsForAPersonToLookAt)
{
    UIDeviceProfile profile = UIDeviceProfile::tablet();
    profile.scale = 1;
    UIDevice::currentDevice()->setProfile(profile);
    constexpr int cell = 100;
    const std::vector<std::string>& sets = BitmapSet::availableSets();
    const std::vector<std::string>& colours = BitmapSet::availableColors();
    const int width = int(colours.size()) * cell, height = int(sets.size()) * 2 * cell;
    TestBitmap sheet(width, height);
    CGContextRef c = sheet.context();
    for (std::size_t row = 0; row < 2 * sets.size(); ++row) {
        if (row % 2)
            CGContextSetRGBFillColor(c, 0.93, 0.91, 0.84, 1);
        else
            CGContextSetRGBFillColor(c, 0.55, 0.72, 0.85, 1);
        CGContextFillRect(c, CGRectMake(0, height - (row + 1) * cell, width, cell));
        for (std::size_t column = 0; column < colours.size(); ++column) {
            Ref<UIImage> top = BitmapSet::getTopViewImageForSet(sets[row / 2], colours[column]);
            ASSERT_TRUE(top);
            const double edge = double(CGImageGetWidth(top->CGImage()));
            CGContextDrawImage(c, CGRectMake(column * cell + (cell - edge) / 2, height - (row + 1) * cell + (cell - edge) / 2,
                                             edge, edge),
                               top->CGImage());
        }
    }
    // The first symbol is drawn where it was placed: its colour in its cell.
    EXPECT_TRUE(sheet.pixels().count(0, 0, cell, cell, [](Rgba q) { return nearly(q, kBlack, 2); }) > 0);
    CGImageRef picture = CGBitmapContextCreateImage(c);
    EXPECT_TRUE(CGImageWritePNG(picture, SnapshotFolder::path("aircraft-symbols.png")));
    CGImageRelease(picture);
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
