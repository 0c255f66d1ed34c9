#include "pelindor/maprender/ObstaclesDrawHelper.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "pelindor/aerodata/ObstaclesSymbols.h"
#include "pelindor/maprender/DrawHelperTestSupport.h"
#include "pelindor/maprender/MapRenderTestSupport.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/operation/BaseOperation.h"

namespace {

const Rgba kOther {204, 0, 51, 255}, kPower {0, 140, 255, 255}, kWhite {255, 255, 255, 255};

class ObstaclesDrawHelperTest : public DrawHelperFixture {
protected:
    ObstaclesDrawHelperTest()
    {
        // The symbols are the bundle's, loaded once for the process.
        BundledImages bundle;
        ObstaclesSymbols::sharedSymbols();
    }
    ~ObstaclesDrawHelperTest() override { BaseObject::release(helper); }

    // An obstacle through the given cell pixels, as the cache holds it.
    BaseDictionary* addObstacle(int type, std::initializer_list<std::pair<double, double>> pixels)
    {
        auto* poly = BaseObject::autorelease(new BaseArray());
        for (const auto& [x, y] : pixels) {
            auto* point = new (0) BaseDictionary();
            point->setDoubleForCStringKey(latitudeAt(y), "lat", 1);
            point->setDoubleForCStringKey(longitudeAt(x), "lon", 1);
            poly->addObject(point);
        }
        auto* obstacle = new (0) BaseDictionary();
        obstacle->setIntForCStringKey(type, "type", 1);
        obstacle->setObjectForCStringKey(poly, "poly");
        obstacle->setCStringForCStringKey("@@@", "info");
        obstacles->addObject(obstacle);
        cell->setObstacles(obstacles);
        return obstacle;
    }
    void draw(double scale, DrawingImage& picture, BaseOperation* operation = nullptr)
    {
        cell->setScale(scale);
        helper->drawInContext(cell, picture.context(), operation);
    }
    // The box of the drawn pixels of a region given in cell positions.
    static int drawnWidth(const DrawingImage& picture, int x0, int y0, int x1, int y1)
    {
        int left, top, right, bottom;
        if (!picture.pixels().box(x0, 511 - y1, x1, 512 - y0, [](Rgba p) { return p.a > 0; }, left, top, right, bottom))
            return 0;
        return right - left + 1;
    }

    BaseArray* obstacles = BaseObject::autorelease(new BaseArray());
    ObstaclesDrawHelper* helper = new ObstaclesDrawHelper(store.get());
};

TEST_F(ObstaclesDrawHelperTest, ALinearObstacleIsAHaloedLineWithEndMarkersButType21HasNone)
{
    addObstacle(40, {{100, 300}, {250, 300}, {400, 300}});
    addObstacle(21, {{100, 150}, {400, 150}});
    draw(20, canvas);  // line width 3: halo 9, end circles of radius 3 with a rim to 6

    EXPECT_TRUE(nearly(pixel(250, 300), kOther, 3)) << pixel(250, 300);
    EXPECT_TRUE(nearly(pixel(250, 303), kWhite, 3)) << "halo " << pixel(250, 303);
    EXPECT_TRUE(blank(250, 306));
    EXPECT_TRUE(nearly(pixel(250, 150), kPower, 3)) << pixel(250, 150);
    // Beyond the line's ends only the markers draw.
    EXPECT_TRUE(nearly(pixel(100, 300), kOther, 3)) << "marker fill " << pixel(100, 300);
    EXPECT_TRUE(nearly(pixel(95, 300), kWhite, 3)) << "marker rim " << pixel(95, 300);
    EXPECT_TRUE(nearly(pixel(404, 300), kWhite, 3)) << "marker rim at the last point " << pixel(404, 300);
    EXPECT_TRUE(blank(92, 300));
    EXPECT_TRUE(blank(95, 150)) << "type 21 ends bare";
    EXPECT_TRUE(blank(404, 150));
}

TEST_F(ObstaclesDrawHelperTest, LinesAreThickerAbove18AndNothingIsDrawnUpTo6)
{
    addObstacle(40, {{100, 300}, {400, 300}});
    struct Case {
        double scale;
        bool drawn, wide;
    } cases[] = {{6, false, false}, {6.1, true, false}, {18, true, false}, {18.1, true, true}};
    for (const Case& c : cases) {
        DrawingImage picture(512, 512);
        draw(c.scale, picture);
        const int rows = [&] {
            int left, top, right, bottom;
            return picture.pixels().box(240, 0, 260, 512, [](Rgba p) { return p.a > 0; }, left, top, right, bottom)
                ? bottom - top + 1
                : 0;
        }();
        EXPECT_EQ(rows > 0, c.drawn) << c.scale;
        if (c.drawn) {
            EXPECT_EQ(rows > 6, c.wide) << c.scale << ": " << rows << " rows";
        }
    }
}

TEST_F(ObstaclesDrawHelperTest, PointSymbolsGrowWithTheScaleUpToHalfTheirPicture)
{
    addObstacle(0, {{200, 200}});
    int widths[3] = {};
    const double scales[3] = {25, 37.5, 60};
    for (int i = 0; i < 3; ++i) {
        DrawingImage picture(512, 512);
        draw(scales[i], picture);
        widths[i] = drawnWidth(picture, 150, 150, 250, 250);
    }
    // The picture is 24 pixels wide: 8 drawn at 25, 12 from 37.5 on.
    EXPECT_GT(widths[0], 0);
    EXPECT_LE(widths[0], 8);
    EXPECT_GT(widths[1], widths[0]);
    EXPECT_LE(widths[1], 12);
    EXPECT_EQ(widths[2], widths[1]);
    EXPECT_DOUBLE_EQ(ObstaclesDrawHelper::symbolFactorForScale(25), 1.0);
    EXPECT_DOUBLE_EQ(ObstaclesDrawHelper::symbolFactorForScale(60), 1.5);
}

TEST_F(ObstaclesDrawHelperTest, TheCachedItemsStayAsLoaded)
{
    BaseDictionary* cached = addObstacle(40, {{100, 300}, {400, 300}});
    BaseDictionary* before = BaseObject::autorelease(cached->copy(1));
    draw(20, canvas);
    EXPECT_TRUE(cached->isEqual(before)) << "the packed details are still there";
    EXPECT_GT(canvas.pixels().coveredIn(0, 0, 512, 512), 0);
}

TEST_F(ObstaclesDrawHelperTest, ACancelledRenderStopsBeforeTheNextObstacle)
{
    addObstacle(40, {{100, 300}, {400, 300}});
    auto* operation = BaseObject::autorelease(new BaseOperation());
    operation->cancel();
    draw(20, canvas, operation);
    EXPECT_EQ(canvas.pixels().coveredIn(0, 0, 512, 512), 0);
}

TEST_F(ObstaclesDrawHelperTest, TheSettingIsAnnounced)
{
    NotificationCounter obstacleChanges("OBSTACLES_CACHE_DID_UPDATE_NOTIFICATION");
    store->setBoolForKey(true, BaseString::stringWithCString("obstaclesOnMap"));
    EXPECT_EQ(obstacleChanges.posts, 1);
    EXPECT_EQ(obstacleChanges.lastSender, helper);
    store->setBoolForKey(true, BaseString::stringWithCString("weatherOnMap"));
    EXPECT_EQ(obstacleChanges.posts, 1);
}

} // namespace
