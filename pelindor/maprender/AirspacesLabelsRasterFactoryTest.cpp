/*
 * Draws label cards and toponym texts with the two raster factories and checks their pixels,
 * positions and caching. The airspace tests share a fixture that stores the filter mask before it
 * builds the factory, so labels are on from the start, and that counts the factory's
 * notifications. A card goes from an airspace item and a colour request through rasterForKey into
 * CardPixels, which reads it back in bottom-up points. The mask tests rely on a settings change
 * reaching the factory before setMask returns, because they look at counters and cache right after
 * it.
 */
#include "pelindor/maprender/AirspacesLabelsRasterFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "pelindor/aerodata/AirspaceClassFilter.h"
#include "pelindor/maprender/AirspaceDrawingTestSupport.h"
#include "pelindor/maprender/MapToponymsRasterFactory.h"
#include "pelindor/maprender/ToponymImage.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/TestBitmap.h"
#include "platform/graphics/CGImage.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/BaseFont.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// The store takes an int, so the unsigned mask is cast and keeps its bit pattern. Observers are
// expected to have run when this returns: the tests turn no event loop before they check the
// effect.
void setMask(uint32_t mask)
{
    BaseUserDefaults::standardUserDefaults(1)->setIntegerForKey(static_cast<int>(mask), baseString("zonesFilteredMask"));
}

// The label request of a drawn airspace.
BaseDictionary* request(BaseColor* color)
{
    // The colour under "airspaceColor" is the one entry the tests put in, the same key the drawer
    // fills in its label requests.
    auto* style = new (0) BaseDictionary();
    style->setObjectForCStringKey(color, "airspaceColor");
    return style;
}

// A card's pixels, read from its finished picture.
struct CardPixels {
    // Takes over the finished picture once; width and height are kept because up() needs the
    // height to turn rows round. In a card 78 high, up(2, 28) reads bitmap row 78 - 1 - 28 = 49.
    explicit CardPixels(BaseImage* card)
        : bitmap(std::make_unique<TestBitmap>(card->cgImage())), width(static_cast<int>(card->width())),
          height(static_cast<int>(card->height()))
    {
    }
    // In the card's own bottom-up points.
    Rgba up(int x, int y) const { return bitmap->at(x, height - 1 - y); }
    // Counts the pixels that pass the test in a half-open box: x0 and y0 belong to it, x1 and y1
    // do not. The box must lie within the card, as up() does not clamp.
    int count(int x0, int y0, int x1, int y1, bool (*test)(Rgba)) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(up(x, y)) ? 1 : 0;
        return n;
    }
    std::unique_ptr<TestBitmap> bitmap;
    int width, height;
};

// The limits are strict on purpose: a pixel blended at a glyph's edge fails both tests, so counts
// come from solid ink.
bool blue(Rgba p) { return p.a > 200 && p.b > 200 && p.r < 60 && p.g < 60; }
bool white(Rgba p) { return p.a > 200 && p.r > 200 && p.g > 200 && p.b > 200; }

class AirspacesLabelsRasterFactoryTest : public ::testing::Test {
protected:
    // The mask is written before the factory is built, and the style counter comes last because it
    // listens to posts of this one factory and needs its address.
    AirspacesLabelsRasterFactoryTest()
    {
        setMask(AirspaceClassFilter::kDefaultMask | AirspaceClassFilter::kLabelsBit);
        factory = adoptRef(new AirspacesLabelsRasterFactory(1.0));
        styles = std::make_unique<PostCounter>("AIRSPACES_STYLE_DID_UPDATE_NOTIFICATION", factory.get());
    }
    // Runs before the members go, while the factory is still held by its reference.
    ~AirspacesLabelsRasterFactoryTest() override { factory->stopObservingSettings(); }

    // Declared first, so it exists before the constructor body writes a setting and goes after the
    // factory and the counters.
    TemporaryDevice device;
    BaseAutoreleasePool pool;
    BaseRef<AirspacesLabelsRasterFactory> factory;
    PostCounter made {"LABELS_CACHE_DID_UPDATE_NOTIFICATION"};
    // A pointer, since the factory it listens to exists only once the constructor body runs. Being
    // the last member, it is destroyed before the factory.
    std::unique_ptr<PostCounter> styles;
};

TEST_F(AirspacesLabelsRasterFactoryTest, CardsShowTheClassInItsBoxAndTheTexts)
{
    BaseColor* color = BaseColor::colorWithRGBA(0, 0, 1, 1);
    const std::vector<ZoneDrawingRecord> box = {ZoneDrawingRecord::moveTo(6, 49), ZoneDrawingRecord::lineTo(6.2, 49),
                                                ZoneDrawingRecord::lineTo(6.2, 49.2)};
    // Both cards get the same outline and colour, so the differences checked below come from the
    // class: 3 has a one-letter text, 20 a three-letter one.
    auto* classC = factory->rasterForKey(baseString("c"), airspaceItem("c", 3, box, 0, "Sample C"), request(color));
    auto* ctr = factory->rasterForKey(baseString("ctr"), airspaceItem("ctr", 20, box, 0, "Sample CTR"), request(color));
    ASSERT_NE(classC, nullptr);
    ASSERT_NE(ctr, nullptr);
    EXPECT_EQ(classC->width(), 104u);
    EXPECT_EQ(classC->height(), 78u);
    const CardPixels c(classC), control(ctr);
    // The short box (0, 7, 25, 25) in the airspace's colour, its letter in
    // white; the long box (0, 10, 32, 17) for "CTR".
    EXPECT_TRUE(blue(c.up(2, 28)));
    // The area is 21 by 25 pixels, 525 in all; more than 15 white ones show a letter without tying
    // the test to exact glyph shapes.
    EXPECT_GT(c.count(4, 7, 25, 32, white), 15) << "the letter";
    EXPECT_TRUE(blue(control.up(2, 12)));
    // Column 30 lies past the 25 points of the short box, so blue here proves the 32 point box.
    // Row 30 is above its top at 10 + 17 = 27, where the short box, which reaches 7 + 25 = 32,
    // would still be blue.
    EXPECT_TRUE(blue(control.up(30, 12)));
    EXPECT_FALSE(blue(control.up(2, 30))) << "above the long box";
    EXPECT_GT(control.count(3, 10, 32, 27, white), 15) << "the letters";
    // Limits and name drawn as glyphs in the colour, not as boxes.
    for (const CardPixels* card : {&c, &control}) {
        // The first area holds the limits to the right of the class box, the second the name above
        // it.
        const int upper = card->count(34, 2, 100, 19, blue), name = card->count(7, 36, 100, 76, blue);
        EXPECT_GT(upper, 20);
        EXPECT_GT(name, 20);
        // The integer bound is 97 * 40 / 3 = 1293, while the name area counted has 93 * 40 = 3720
        // pixels. A filled box would go far over it.
        EXPECT_LT(name, 97 * 40 / 3) << "text, not a filled area";
    }
    EXPECT_TRUE(CGImageWritePNG(ctr->cgImage(), BuildFolders::snapshots() + "/airspace-label-ctr.png"));
    EXPECT_TRUE(CGImageWritePNG(classC->cgImage(), BuildFolders::snapshots() + "/airspace-label-c.png"));
}

TEST_F(AirspacesLabelsRasterFactoryTest, CardsSitAtTheLabelPointOrTheBoxCentre)
{
    // A label point counts as given when either coordinate is not zero, and is then used as it
    // stands: 49.7 with 0 stays at longitude 0. Only with both zero does the card go to the box
    // centre, (49 + 50) / 2 = 49.5 and (6 + 6.5) / 2 = 6.25.
    const struct {
        double labelLat, labelLon, latitude, longitude;
    } cases[] = {
        {0, 0, 49.5, 6.25},
        {49.7, 0, 49.7, 0},
        {0, 6.1, 0, 6.1},
        {49.7, 6.1, 49.7, 6.1},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A fresh key per case is needed, because a repeated key would return the card of the case
        // before.
        const std::string id = "p" + std::to_string(index++);
        BaseDictionary* item = airspaceItem(id, 4, {ZoneDrawingRecord::moveTo(6, 49), ZoneDrawingRecord::lineTo(6.5, 50)});
        item->setDoubleForCStringKey(c.labelLat, "label_lat", 1);
        item->setDoubleForCStringKey(c.labelLon, "label_lon", 1);
        auto* card = dynamic_cast<ToponymImage*>(
            factory->rasterForKey(baseString(id), item, request(BaseColor::colorWithRGBA(1, 0, 0, 1))));
        ASSERT_NE(card, nullptr);
        EXPECT_DOUBLE_EQ(card->latitude(), c.latitude) << id;
        EXPECT_DOUBLE_EQ(card->longitude(), c.longitude) << id;
        EXPECT_STREQ(card->key()->cString(), id.c_str());
    }
    // Class numbers without a text of their own, within the range or far beyond it, give a dash
    // instead of null.
    EXPECT_STREQ(airspaceClassText(12)->cString(), "-");
    EXPECT_STREQ(airspaceClassText(22)->cString(), "WW");
    EXPECT_STREQ(airspaceClassText(99)->cString(), "-");
}

TEST_F(AirspacesLabelsRasterFactoryTest, RenderedOncePostedOnceAndFlushedWithTheLabelsBit)
{
    BaseDictionary* item = airspaceItem("7", 17, {ZoneDrawingRecord::circle(6, 49, 2000)});
    BaseImage* first = factory->rasterForKey(baseString("7"), item, request(BaseColor::colorWithRGBA(1, 0, 0, 1)));
    // The other colour is ignored: the key alone decides, so a cached card comes back unchanged
    // and nothing is posted again.
    BaseImage* second = factory->rasterForKey(baseString("7"), item, request(BaseColor::colorWithRGBA(0, 0, 1, 1)));
    EXPECT_EQ(first, second);
    EXPECT_EQ(made.posts, 1);
    EXPECT_EQ(factory->cachedRaster(baseString("7")), first);

    // Another bit while labels stay on: nothing here.
    setMask(AirspaceClassFilter::kDefaultMask | AirspaceClassFilter::kLabelsBit | 1u << 17);
    // The change of another bit must neither drop the card nor announce a style update.
    EXPECT_EQ(styles->posts, 0);
    EXPECT_EQ(factory->rasterCount(), 1u);
    setMask(AirspaceClassFilter::kDefaultMask);
    EXPECT_FALSE(factory->labelsEnabled());
    // Switching labels off empties the cache and posts once; switching them on again below posts a
    // second time.
    EXPECT_EQ(styles->posts, 1);
    EXPECT_EQ(factory->rasterCount(), 0u);
    EXPECT_EQ(factory->cachedRaster(baseString("7")), nullptr);
    setMask(AirspaceClassFilter::kDefaultMask | AirspaceClassFilter::kLabelsBit);
    EXPECT_TRUE(factory->labelsEnabled());
    EXPECT_EQ(styles->posts, 2);
}

TEST(MapToponymsRasterFactoryTest, TextRastersFromAStyleOrADrawString)
{
    BaseAutoreleasePool pool;
    auto factory = adoptRef(new MapToponymsRasterFactory());
    auto* style = BaseObject::autorelease(new BaseDictionary());
    style->setCStringForCStringKey("Helvetica-Bold", "font");
    style->setDoubleForCStringKey(18, "fontSize", 1);
    style->setObjectForCStringKey(BaseColor::colorWithRGBA(1, 0, 0, 1), "fillColor");
    style->setObjectForCStringKey(BaseColor::clearColor(), "strokeColor");
    // The first argument is the cache key, the second the text to draw; here they happen to be
    // equal.
    BaseImage* raster = factory->rasterForKey(baseString("Luxembourg"), baseString("Luxembourg"), style);
    ASSERT_NE(raster, nullptr);
    EXPECT_GT(raster->width(), 60u);
    EXPECT_GT(raster->height(), 12u);
    const CardPixels text(raster);
    // Counts over the whole raster, as the place of the glyphs is not fixed; the fill is red and
    // the stroke clear, so solid red pixels are letter ink.
    EXPECT_GT(text.count(0, 0, text.width, text.height, [](Rgba p) { return p.a > 200 && p.r > 200 && p.g < 40; }), 40);

    auto* drawString = BaseObject::autorelease(new BaseDrawString(baseString(""), BaseFont::helveticaFont(12)));
    // Without a key there is nothing to cache under, so no raster is made.
    EXPECT_EQ(factory->rasterForKeyUsingDrawString(nullptr, baseString("x"), drawString), nullptr);
    BaseImage* drawn = factory->rasterForKeyUsingDrawString(baseString("k"), baseString("Echternach"), drawString);
    ASSERT_NE(drawn, nullptr);
    // A known key returns the first raster even though the text differs.
    EXPECT_EQ(factory->rasterForKeyUsingDrawString(baseString("k"), baseString("other"), drawString), drawn);
    // One raster under "Luxembourg" and one under "k": the call without a key and the repeated key
    // added none.
    EXPECT_EQ(factory->rasterCount(), 2u);
}

}  // namespace
