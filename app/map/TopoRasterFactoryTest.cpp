// The map's label pictures read back as pixels: identifiers in their fill
// colour with a white halo, upright or flipped, lines centred; the leg's
// label card in both directions; what is kept and flushed; texts and fonts
// that give no picture; the map drawing its names with its own factory.
#include "app/map/TopoRasterFactory.h"

#include <gtest/gtest.h>

#include "app/aerodata/PlatformWaypointsCache.h"
#include "app/aerodata/WaypointVocabulary.h"
#include "app/map/MapOverlayTestSupport.h"
#include "app/map/MapViewTestSupport.h"
#include "app/testing/SnapshotFolder.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/testing/NSStringText.h"

namespace {

// The style the map's overlay hands in for a waypoint type.
Ref<NSDictionary> identifierStyle(Ref<UIColor> fill, bool flipped = false, const char* font = "Futura-CondensedExtraBold")
{
    Ref<NSMutableDictionary> style = NSMutableDictionary::dictionaryWithCapacity(5);
    style->setObject(nsString(font), nsString("font"));
    style->setObject(NSNumber::numberWithDouble(15.5), nsString("fontSize"));
    style->setObject(UIColor::whiteColor(), nsString("strokeColor"));
    style->setObject(fill, nsString("fillColor"));
    style->setObject(NSNumber::numberWithBool(flipped), nsString("flipped"));
    return style;
}

bool isInk(Rgba p) { return p.a > 100; }
bool isHalo(Rgba p) { return p.a > 200 && p.r > 220 && p.g > 220 && p.b > 220; }
bool isDark(Rgba p) { return p.a > 200 && p.r < 90 && p.g < 90 && p.b < 90; }

// The row (0 at the top) with the most pixels passing the test, within the
// rows and columns given.
template <class Test>
int busiestRow(const PixelProbe& p, int x0, int x1, int y0, int y1, Test test)
{
    int best = -1, most = 0;
    for (int y = y0; y < y1; ++y)
        if (const int n = p.count(x0, y, x1, y + 1, test); n > most)
            most = n, best = y;
    return best;
}

// The first and last rows (0 at the top) holding ink.
std::pair<int, int> inkRows(const PixelProbe& p)
{
    int first = -1, last = -1;
    for (int y = 0; y < p.height(); ++y)
        if (p.count(0, y, p.width(), y + 1, isInk) > 0) {
            if (first < 0)
                first = y;
            last = y;
        }
    return {first, last};
}

class TopoRasterFactoryTest : public ::testing::Test {
protected:
    Ref<TopoRasterFactory> factory = makeRef<TopoRasterFactory>();
};

TEST_F(TopoRasterFactoryTest, IdentifierIsFilledInItsColourInsideAWhiteHalo)
{
    struct Case {
        const char* name;
        Ref<UIColor> fill;
        Rgba seen;
    };
    const Case cases[] = {
        {"red", UIColor::colorWithRed(0.9, 0, 0, 1), {230, 0, 0, 255}},
        {"blue", UIColor::colorWithRed(0, 0.2, 0.8, 1), {0, 51, 204, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto local = makeRef<TopoRasterFactory>();
        Ref<UIImage> raster = local->rasterForString("LSZH", identifierStyle(c.fill).get());
        ASSERT_TRUE(raster);
        // Rendered at the screen's scale: the picture's points are the text's.
        EXPECT_DOUBLE_EQ(raster->scale(), local->imageScale());
        CTFontRef font = CTFontCreateWithName("Futura-CondensedExtraBold", 15.5);
        const CGSize text = textLineSize("LSZH", font);
        CTFontRelease(font);
        EXPECT_NEAR(raster->size().width, text.width, 1);
        EXPECT_NEAR(raster->size().height, text.height, 1);

        TestBitmap bitmap(raster->CGImage());
        const PixelProbe p = bitmap.pixels();
        const int fill = p.count(0, 0, p.width(), p.height(), [&](Rgba q) { return nearly(q, c.seen, 12); });
        const int halo = p.count(0, 0, p.width(), p.height(), isHalo);
        EXPECT_GT(fill, 20) << "the letters carry the type's colour";
        EXPECT_GT(halo, 20) << "and a white outline";
    }
}

TEST_F(TopoRasterFactoryTest, FlippedIdentifierIsTheUprightOneMirroredTopToBottom)
{
    const Ref<UIColor> red = UIColor::colorWithRed(1, 0, 0, 1);
    auto flippedFactory = makeRef<TopoRasterFactory>();
    Ref<UIImage> upright = factory->rasterForString("TTT", identifierStyle(red).get());
    Ref<UIImage> flipped = flippedFactory->rasterForString("TTT", identifierStyle(red, true).get());
    ASSERT_TRUE(upright && flipped);
    TestBitmap a(upright->CGImage()), b(flipped->CGImage());
    const PixelProbe p = a.pixels(), q = b.pixels();
    ASSERT_EQ(p.width(), q.width());
    ASSERT_EQ(p.height(), q.height());
    // Upright, the bars of the T are the widest rows and lie at the top of
    // the ink; flipped, at its bottom.
    const auto [top, bottom] = inkRows(p);
    const int bar = busiestRow(p, 0, p.width(), 0, p.height(), isInk);
    EXPECT_LT(bar - top, bottom - bar);
    int differing = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            differing += !nearly(p.at(x, y), q.at(x, p.height() - 1 - y), 8);
    EXPECT_LE(differing, p.width() * p.height() / 50) << "the flipped picture mirrors the upright one";
    EXPECT_GT(p.count(0, 0, p.width(), p.height(), isInk), 30);
}

TEST_F(TopoRasterFactoryTest, LinesAreStackedAndEachCentred)
{
    const Ref<UIColor> black = UIColor::colorWithRed(0, 0, 0, 1);
    CTFontRef font = CTFontCreateWithName("Futura-CondensedExtraBold", 15.5);
    CGFloat lineHeight = 0;
    const CGSize size = TopoRasterFactory::sizeForLines({"I", "WWWWWW"}, font, lineHeight);
    const CGSize wide = textLineSize("WWWWWW", font);
    CTFontRelease(font);
    EXPECT_DOUBLE_EQ(size.width, wide.width);
    EXPECT_DOUBLE_EQ(lineHeight, wide.height);
    EXPECT_DOUBLE_EQ(size.height, 2 * wide.height);

    Ref<UIImage> raster = factory->rasterForString("I\nWWWWWW", identifierStyle(black).get());
    ASSERT_TRUE(raster);
    EXPECT_NEAR(raster->size().width, size.width, 1);
    EXPECT_NEAR(raster->size().height, size.height, 1);
    TestBitmap bitmap(raster->CGImage());
    const PixelProbe p = bitmap.pixels();
    const int half = p.height() / 2;
    // Each line's ink is centred across the picture; the narrow "I" on top
    // covers far less than the wide line below it.
    for (const auto& [y0, y1] : {std::pair {0, half}, std::pair {half, p.height()}}) {
        SCOPED_TRACE(y0);
        int left = p.width(), right = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < p.width(); ++x)
                if (isInk(p.at(x, y)))
                    left = std::min(left, x), right = std::max(right, x);
        ASSERT_GE(right, left);
        EXPECT_NEAR((left + right) / 2.0, p.width() / 2.0, 2.5);
    }
    EXPECT_LT(p.count(0, 0, p.width(), half, isInk) * 3, p.count(0, half, p.width(), p.height(), isInk));
}

TEST_F(TopoRasterFactoryTest, TextsAndFontsThatGiveNoPicture)
{
    const Ref<UIColor> red = UIColor::colorWithRed(1, 0, 0, 1);
    Ref<NSMutableDictionary> noFont = NSMutableDictionary::dictionaryWithDictionary(identifierStyle(red).get());
    noFont->removeObjectForKey(nsString("font").get());
    Ref<NSMutableDictionary> noSize = NSMutableDictionary::dictionaryWithDictionary(identifierStyle(red).get());
    noSize->removeObjectForKey(nsString("fontSize").get());
    struct Case {
        const char* what;
        std::string text;
        Ref<NSDictionary> style;
    };
    const Case cases[] = {
        {"empty text", "", identifierStyle(red)},
        {"font not installed", "LSZH", identifierStyle(red, false, "NoSuchFace-Regular")},
        {"no font", "LSZH", noFont},
        {"no size", "LSZH", noSize},
        {"no style", "LSZH", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(factory->rasterForString(c.text, c.style.get()));
        EXPECT_FALSE(factory->containsToponym(c.text)) << "a failure is not kept";
    }
    EXPECT_FALSE(factory->vectorLabelForString("", false));
    // The same name in a font that is there is drawn.
    EXPECT_TRUE(factory->rasterForString("LSZH", identifierStyle(red).get()));
}

TEST_F(TopoRasterFactoryTest, PicturesAreMadeOnceAndFlushedByName)
{
    const Ref<UIColor> red = UIColor::colorWithRed(1, 0, 0, 1);
    const Ref<UIColor> blue = UIColor::colorWithRed(0, 0, 1, 1);
    Ref<UIImage> first = factory->rasterForString("ALPHA", identifierStyle(red).get());
    ASSERT_TRUE(first);
    // Kept by its text: asked again, in any style, the same picture.
    EXPECT_EQ(factory->rasterForString("ALPHA", identifierStyle(blue).get()).get(), first.get());
    const auto fill = [&](const char* text) {
        factory->rasterForString(text, identifierStyle(red).get());
    };

    struct Case {
        const char* what;
        std::vector<const char*> kept;  // null: a nil array
        std::vector<const char*> left;
    };
    const Case cases[] = {
        {"nil keeps none", {}, {}},
        {"one of three", {"BRAVO"}, {"BRAVO"}},
        {"unknown names", {"ZULU", "BRAVO", "CHARLIE"}, {"BRAVO", "CHARLIE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* text : {"ALPHA", "BRAVO", "CHARLIE"})
            fill(text);
        factory->vectorLabelForString(" 090° 12.0 NM ", false);
        Ref<NSMutableArray> names;
        if (!c.kept.empty()) {
            names = NSMutableArray::arrayWithCapacity(c.kept.size());
            for (const char* name : c.kept)
                names->addObject(nsString(name));
            // The cache may hand in values that are not names.
            names->addObject(NSNumber::numberWithLongLong(7));
        }
        factory->flushRastersNotInArray(names.get());
        for (const char* text : {"ALPHA", "BRAVO", "CHARLIE"}) {
            const bool kept = std::find_if(c.left.begin(), c.left.end(),
                                           [&](const char* l) { return std::string(l) == text; }) != c.left.end();
            EXPECT_EQ(factory->containsToponym(text), kept) << text;
        }
    }
    // A flushed name is drawn afresh.
    EXPECT_NE(factory->rasterForString("ALPHA", identifierStyle(red).get()).get(), first.get());
}

TEST_F(TopoRasterFactoryTest, LegLabelIsAWhiteCardReadableInBothDirections)
{
    const std::string text = " TTTT ";
    Ref<UIImage> eastward = factory->vectorLabelForString(text, false);
    Ref<UIImage> westward = factory->vectorLabelForString(text, true);
    ASSERT_TRUE(eastward && westward);
    // Each direction is kept on its own: asked the other way round, the
    // text would be drawn upside down.
    EXPECT_NE(eastward.get(), westward.get());
    EXPECT_EQ(factory->vectorLabelForString(text, true).get(), westward.get());
    // The leg's label never stands for an identifier of the same text.
    EXPECT_FALSE(factory->containsToponym(text));

    TestBitmap east(eastward->CGImage()), west(westward->CGImage());
    const PixelProbe e = east.pixels(), w = west.pixels();
    ASSERT_EQ(e.width(), w.width());
    ASSERT_EQ(e.height(), w.height());
    // The card is the text plus 20 x 8: white, outlined and lettered in black.
    EXPECT_GT(e.count(0, 0, e.width(), e.height(), isHalo), e.width() * e.height() / 4);
    EXPECT_GT(e.count(0, 0, e.width(), e.height(), isDark), 20);
    // The text sits between the card's top and bottom edges (4 points in);
    // its bars are the darkest rows: at the top of the text eastward, at the
    // bottom westward, where the card is turned half round.
    const int h = e.height(), x0 = e.width() / 4, x1 = e.width() * 3 / 4;
    const int eastBar = busiestRow(e, x0, x1, 6, h - 6, isDark);
    const int westBar = busiestRow(w, x0, x1, 6, h - 6, isDark);
    ASSERT_GE(eastBar, 0);
    ASSERT_GE(westBar, 0);
    EXPECT_LT(eastBar, h / 2);
    EXPECT_GT(westBar, h / 2);
}

// A sheet of the labels over a mid-grey map, written for a person to look at.
TEST_F(TopoRasterFactoryTest, SnapshotOfTheLabels)
{
    const std::vector<std::pair<const char*, Ref<UIColor>>> names = {
        {"LSZH", UIColor::colorWithRed(0.1, 0.3, 0.9, 1)},
        {"KLO", UIColor::colorWithRed(0.2, 0.6, 0.2, 1)},
        {"TRA", UIColor::colorWithRed(0.6, 0.1, 0.5, 1)},
        {"BASEL\nMULHOUSE", UIColor::colorWithRed(0.9, 0.1, 0.1, 1)},
    };
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(320, 200), false, 1);
    CGContextRef c = UIGraphicsGetCurrentContext();
    ASSERT_NE(c, nullptr);
    CGContextSetRGBFillColor(c, 0.55, 0.6, 0.55, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 320, 200));
    double x = 10;
    for (const auto& [text, colour] : names) {
        Ref<UIImage> raster = factory->rasterForString(text, identifierStyle(colour).get());
        ASSERT_TRUE(raster);
        raster->drawInRect(CGRectMake(x, 10, raster->size().width, raster->size().height));
        x += raster->size().width + 12;
    }
    Ref<UIImage> east = factory->vectorLabelForString(" 074° 12.3 NM ", false);
    Ref<UIImage> west = factory->vectorLabelForString(" 254° 12.3 NM ", true);
    ASSERT_TRUE(east && west);
    east->drawInRect(CGRectMake(10, 90, east->size().width, east->size().height));
    west->drawInRect(CGRectMake(10, 140, west->size().width, west->size().height));
    Ref<UIImage> sheet = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(sheet);
    const std::string path = SnapshotFolder::path("map-label-rasters.png");
    ASSERT_TRUE(sheet->writePNG(path));
    auto written = TestBitmap::readPNG(path);
    ASSERT_TRUE(written);
    EXPECT_GT(written->pixels().count(0, 0, 320, 80, isHalo), 50);
}

class MapLabelsTest : public MapViewTest {};

TEST_F(MapLabelsTest, TheMapDrawsItsNamesWithItsOwnFactory)
{
    // The map's factory is the one its waypoint cache takes and flushes.
    ASSERT_NE(map->labelRasters(), nullptr);
    EXPECT_EQ(map->makeTopoRasterFactory().get(), map->labelRasters());
    MovingMapWaypoints* installed = MovingMapWaypoints::shared();
    MovingMapWaypoints::setShared(map.get());
    auto cache = makeRef<PlatformWaypointsCache>();
    MovingMapWaypoints::setShared(installed);
    EXPECT_EQ(cache->toponymsFactory(), map->labelRasters());

    WaypointVocabulary::cacheSymbols();
    Ref<NSMutableDictionary> airfield = NSMutableDictionary::dictionaryWithDictionary(waypoint("LSZH", 46.05, 8).get());
    airfield->setObject(NSNumber::numberWithLongLong(3), nsString("weight"));
    airfield->setObject(NSNumber::numberWithLongLong(1), nsString("waypoint_type"));
    Ref<NSMutableArray> airfields = NSMutableArray::arrayWithCapacity(1);
    airfields->addObject(airfield);
    map->setVisibleWaypoints(1, airfields);
    map->setCurrentScale(17.4);
    fly({.latitude = 46, .longitude = 8});
    map->updateDisplay(nullptr);
    map->setCurrentScale(17.4);

    // The name lies next to its point, 0.05° (52 points) north of the centre.
    const double side = 1280, mid = side / 2, y = mid - 17.4 * 60 * 0.05;
    const auto halo = [&]() {
        auto drawn = drawnLayer(*map, map->overlayLayer());
        return drawn->pixels().count(int(mid) - 20, int(y) - 50, int(mid) + 90, int(y) + 30, isHalo);
    };
    EXPECT_GT(halo(), 20);
    auto* factory = dynamic_cast<TopoRasterFactory*>(map->labelRasters());
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->containsToponym("LSZH"));
    map->setLabelRasters(nullptr);
    EXPECT_EQ(halo(), 0) << "no factory, no names";
}

}  // namespace
