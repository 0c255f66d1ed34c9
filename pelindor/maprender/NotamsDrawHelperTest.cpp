/*
 * Draws NOTAM areas into a 512-pixel cell and checks the pixels, the query sent to the store and
 * the notifications posted. A fake store returns whatever locations a test adds, whatever box is
 * asked for, and remembers the last box. Tests call makeHelper first, which sets the setting,
 * builds the helper and hands it the fake; locations can be added afterwards because they are
 * fetched on each drawing pass.
 */
#include "pelindor/maprender/NotamsDrawHelper.h"

#include <gtest/gtest.h>

#include <vector>

#include "pelindor/maprender/DrawHelperTestSupport.h"
#include "pelindor/maprender/NotamLocationsSource.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/draw/BaseStyle.h"

namespace {

// Answers the boxes the test gives, and records the box it was asked for.
class FakeNotams : public NotamLocationsSource {
public:
    BaseArray* getNotamLocationsInBox(double minLongitude, double minLatitude, double maxLongitude,
                                      double maxLatitude, bool timeFlag) override
    {
        // Kept as corner and size so it can be compared directly with the cell's geoRect.
        asked = {minLongitude, minLatitude, maxLongitude - minLongitude, maxLatitude - minLatitude};
        askedWithTime = timeFlag;
        // A pool-owned copy keeps the contract of the interface and leaves the test free to change
        // its own list afterwards.
        return BaseObject::autorelease(locations->copy(1));
    }
    BaseArray* locations = new BaseArray();
    BaseRect asked {0, 0, 0, 0};
    bool askedWithTime = false;
    ~FakeNotams() override { release(locations); }
};

class NotamsDrawHelperTest : public DrawHelperFixture {
protected:
    // The icon file has to exist before a helper with the setting on is made, since the
    // constructor loads it at once.
    NotamsDrawHelperTest() { pictures.write("warning_yellow@2x.png", {255, 255, 0, 255}); }
    ~NotamsDrawHelperTest() override
    {
        BaseObject::release(helper);
        BaseObject::release(notams);
    }

    void makeHelper(bool on)
    {
        // Set before construction so that the constructor reads it; setting it later would go
        // through the observer and post one more notification.
        store->setBoolForKey(on, BaseString::stringWithCString("notamsOnMap"));
        helper = new NotamsDrawHelper(store.get());
        helper->setDatabase(notams);
    }
    // A location box given in cell pixels.
    void addLocation(double x0, double y0, double x1, double y1)
    {
        auto* location = new (0) BaseDictionary();
        location->setDoubleForCStringKey(latitudeAt(y0), "min_lat", 1);
        location->setDoubleForCStringKey(longitudeAt(x0), "min_lon", 1);
        location->setDoubleForCStringKey(latitudeAt(y1), "max_lat", 1);
        location->setDoubleForCStringKey(longitudeAt(x1), "max_lon", 1);
        notams->locations->addObject(location);
    }

    // The fixture holds its own reference, so the fake outlives a setDatabase(nullptr) and can be
    // handed to the helper again.
    FakeNotams* notams = new FakeNotams();
    NotamsDrawHelper* helper = nullptr;
};

TEST_F(NotamsDrawHelperTest, AnAreaIsADashedRedEllipseWithTheIconAtItsCentre)
{
    makeHelper(true);
    addLocation(100, 150, 300, 250);
    helper->drawInContext(cell, canvas.context());

    EXPECT_EQ(notams->asked.x, cell->geoRect().x);
    EXPECT_EQ(notams->asked.y, cell->geoRect().y);
    // The width comes from subtracting two sums in degrees, so it is compared with a tolerance,
    // unlike the corner.
    EXPECT_NEAR(notams->asked.width, kSpan, 1e-12);
    EXPECT_TRUE(notams->askedWithTime);
    // The icon covers 32 x 32 pixels around the centre (200, 200).
    EXPECT_TRUE(nearly(pixel(200, 200), {255, 255, 0, 255}, 2)) << pixel(200, 200);
    // The icon reaches from 184 to 216 on both axes, so (185, 215) is just inside its corner and
    // (200, 220) just above it.
    EXPECT_TRUE(nearly(pixel(185, 215), {255, 255, 0, 255}, 2)) << pixel(185, 215);
    EXPECT_TRUE(blank(200, 220));
    // Red on the ellipse somewhere along each axis end (dashes leave gaps, so look along a short stretch).
    const auto redNear = [this](int x0, int y0, int x1, int y1) {
        // Turns y counted from the bottom into rows counted from the top: y 185 to 215 becomes the
        // row range 296 to 327.
        return canvas.pixels().count(x0, 511 - y1, x1, 512 - y0, [](Rgba p) { return p.r > 150 && p.g < 40 && p.a > 150; });
    };
    EXPECT_GT(redNear(296, 185, 304, 215), 0) << "east end";
    EXPECT_GT(redNear(96, 185, 104, 215), 0) << "west end";
    EXPECT_GT(redNear(185, 246, 215, 254), 0) << "north end";
    // Inside and outside the ellipse, away from stroke and icon: nothing.
    EXPECT_TRUE(blank(250, 200));
    // With half axes 100 and 50, this point gives 0.5² + 0.4² = 0.41 and lies inside the ellipse.
    // The box corner at (110, 160) gives 0.9² + 0.8² = 1.45 and lies outside.
    EXPECT_TRUE(blank(150, 180));
    EXPECT_TRUE(blank(320, 200));
    EXPECT_TRUE(blank(110, 160)) << "the box's corner is not drawn";
}

TEST_F(NotamsDrawHelperTest, EachStrokeDrawsEveryEarlierEllipseAgain)
{
    makeHelper(true);
    // Three separate areas, left to right.
    addLocation(20, 200, 140, 300);
    addLocation(190, 200, 310, 300);
    addLocation(360, 200, 480, 300);
    helper->drawInContext(cell, canvas.context());
    // One stroke of alpha 0.85 leaves 217; three leave 1 − 0.15³ of 255.
    const auto strongestAlphaNear = [this](int x, int y) {
        // Looks for the strongest pixel in a window 25 high at the west end of an ellipse, which
        // is taller than a dash gap of 4, so a gap cannot hide the stroke.
        int best = 0;
        for (int dy = -12; dy <= 12; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                best = std::max(best, int(pixel(x + dx, y + dy).a));
        return best;
    };
    EXPECT_GE(strongestAlphaNear(20, 250), 252) << "first: three strokes";
    // Two strokes leave 1 - 0.15² = 0.9775 of 255, about 249.
    EXPECT_NEAR(strongestAlphaNear(190, 250), 250, 2) << "second: two strokes";
    EXPECT_NEAR(strongestAlphaNear(360, 250), 217, 2) << "third: one stroke";
    for (const int x : {80, 250, 420})
        EXPECT_TRUE(nearly(pixel(x, 250), {255, 255, 0, 255}, 2)) << "one icon each at x " << x;
}

TEST_F(NotamsDrawHelperTest, TheSettingSwitchesDrawingAndMakesTheGridDropItsCells)
{
    NotificationCounter styleChanges("AIRSPACES_STYLE_DID_UPDATE_NOTIFICATION");
    makeHelper(false);
    // The constructor posts once even if no store is registered, and makeHelper's setDatabase
    // posts again.
    EXPECT_EQ(styleChanges.posts, 2) << "taking the registered store, then the test's";
    EXPECT_EQ(helper->areaStyle(), nullptr) << "no style before the setting was on";
    addLocation(100, 150, 300, 250);
    helper->drawInContext(cell, canvas.context());
    EXPECT_EQ(canvas.pixels().coveredIn(0, 0, 512, 512), 0) << "off: the cell is unchanged";

    store->setBoolForKey(true, BaseString::stringWithCString("notamsOnMap"));
    EXPECT_EQ(styleChanges.posts, 3);
    EXPECT_EQ(styleChanges.lastSender, helper);
    ASSERT_NE(helper->areaStyle(), nullptr);
    EXPECT_NE(helper->warningIcon(), nullptr);
    EXPECT_FLOAT_EQ(helper->areaStyle()->lineWidth(), 5.0f);
    helper->drawInContext(cell, canvas.context());
    EXPECT_TRUE(nearly(pixel(200, 200), {255, 255, 0, 255}, 2));

    store->setBoolForKey(false, BaseString::stringWithCString("notamsOnMap"));
    EXPECT_EQ(styleChanges.posts, 4);
    EXPECT_NE(helper->areaStyle(), nullptr) << "the style stays";
    // The first canvas already carries the earlier drawing, so a fresh one is needed to show that
    // nothing is added.
    DrawingImage second(512, 512);
    helper->drawInContext(cell, second.context());
    EXPECT_EQ(second.pixels().coveredIn(0, 0, 512, 512), 0);

    store->setBoolForKey(true, BaseString::stringWithCString("zonesAlt"));
    EXPECT_EQ(styleChanges.posts, 4) << "another key";
}

TEST_F(NotamsDrawHelperTest, WithoutAStoreOrAnIconNothingBreaks)
{
    makeHelper(true);
    helper->setDatabase(nullptr);
    EXPECT_EQ(helper->notamAreasInRect(6, 46, 1, 1), nullptr);
    // A null list of locations must end the pass quietly while the setting is still on.
    helper->drawInContext(cell, canvas.context());
    EXPECT_EQ(canvas.pixels().coveredIn(0, 0, 512, 512), 0);

    // A missing icon: the ellipse alone.
    TestPictures empty;
    // The icon is looked up when the styles are made, so they are made again for the missing
    // picture to take effect.
    helper->createStyles();
    EXPECT_EQ(helper->warningIcon(), nullptr);
    helper->setDatabase(notams);
    addLocation(100, 150, 300, 250);
    helper->drawInContext(cell, canvas.context());
    EXPECT_TRUE(blank(200, 200));
    EXPECT_GT(canvas.pixels().coveredIn(0, 0, 512, 512), 0);
}

TEST_F(NotamsDrawHelperTest, TheSharedHelperTakesTheRegisteredStore)
{
    // The grid of the fixture made the shared helper; registering hands the store over.
    NotamsDrawHelper* shared = NotamsDrawHelper::sharedHelper();
    ASSERT_NE(shared, nullptr);
    // The registered store is shared by the whole process, so it is remembered here and put back
    // at the end. Putting it back also makes the shared helper let go of this test's fake.
    NotamLocationsSource* before = NotamLocationsSource::shared();
    NotamLocationsSource::setShared(notams);
    notams->locations->removeAllObjects();
    addLocation(100, 150, 300, 250);
    // The fake does not filter by box, so one row shows that the shared helper asked this store;
    // it says nothing about overlap.
    BaseArray* areas = shared->notamAreasInRect(6, 46, 0.1, 0.1);
    ASSERT_NE(areas, nullptr);
    EXPECT_EQ(areas->count(), 1u);
    NotamLocationsSource::setShared(before);
}

} // namespace
