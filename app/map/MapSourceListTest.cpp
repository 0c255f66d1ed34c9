/*
 * Checks the map sources from stored file to composed tile, with packages and folders written
 * afresh for each test. The first tests ask single sources for stored and derived tiles; the later
 * ones put sources in a list and look at the picture the walk returns. Tiles are told apart by
 * flat colours read at a few pixels, and by width: 512 for a map tile, 64 for the blank one, 32
 * for the plain background. The last tests run the walk against a second thread and blend an empty
 * collection.
 */
#include "app/map/MapSourceList.h"

#include "app/map/MapSourceFolder.h"
#include "app/map/MapSourcePackage.h"
#include "app/map/MapSourceTestSupport.h"
#include "pelindor/maprender/MapPackageTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

using app::MapSourceAbstract;
using app::MapSourceList;

// The map tiles use the four pure colours, so one pixel tells which picture it came from. White
// and the sea colour are what the background settings are expected to give.
constexpr Rgba kRed {255, 0, 0, 255}, kGreen {0, 255, 0, 255}, kBlue {0, 0, 255, 255}, kYellow {255, 255, 0, 255},
               kWhite {255, 255, 255, 255}, kSea {179, 209, 207, 255};

// Red and green on top, blue and yellow below. The four colours differ, so a tile derived from one
// quarter shows which quarter was cut out.
std::string quartersPng()
{
    return pngOf(512, 512, [](int x, int y) { return y < 256 ? (x < 256 ? kRed : kGreen) : (x < 256 ? kBlue : kYellow); });
}

// White on the left half: the tile shows there, lower sources on the right.
std::string leftHalfMask()
{
    return pngOf(512, 512, [](int x, int) { return x < 256 ? kWhite : Rgba {0, 0, 0, 255}; }, true);
}

// Writes the packages the tests share and opens them as active sources. The members are destroyed
// in reverse order, so the folder goes first and the pool last.
class MapSourceListTest : public ::testing::Test {
protected:
    // Each test starts from setting 0, for which the tests expect a white background.
    void SetUp() override { setBackgroundSetting(0); }
    void TearDown() override { MapTile::setDefaultBackgroundColor(nullptr); }

    // The checks here are EXPECT because a fatal ASSERT can only be used in a function returning
    // void. A source that could not be made comes back as nil, so a caller that goes on to use it
    // directly asserts it first.
    Ref<MapSourceAbstract> activeSource(const std::string& path)
    {
        Ref<MapSourceAbstract> source = MapSourceAbstract::sourceFromPath(path);
        EXPECT_TRUE(source) << path;
        if (source) {
            EXPECT_TRUE(source->setActive(true));
        }
        return source;
    }
    // An opaque package of quarters at code 16, 8..10 east and 46 north.
    std::string opaquePackage(TestPackageIndex mode, const char* name = "base.hpk")
    {
        // The last picture lies in folder 11, outside the box, and one credit file lies in a tile
        // folder. Both are stored but must not be answered: the first for its place, the second
        // because only the credit file at the root counts.
        const std::vector<TestStoredFile> files = {
            {"/8/46/16_8.0000_46.0000.png", quartersPng()},
            {"/10/46/16_10.5000_46.0000.png", solidPng(kGreen)},
            {"/11/46/16_11.0000_46.0000.png", solidPng(kGreen)},
            {"/8/46/credit.txt", "misplaced"},
            {"/credit.txt", "Land: test data, not for navigation"},
        };
        const std::string path = folder_.file(name);
        TestMapPackageWriter().write(path, mapPackageHeader(5, 45, 10, 47), files, mode);
        return path;
    }
    // A package of blue tiles masked to their left half.
    std::string maskedPackage()
    {
        // Tile 8 is also in the opaque package and tile 9 is not, so the pair covers an overlay
        // with a map beneath it and one with nothing beneath it.
        const std::vector<TestStoredFile> files = {
            {"/8/46/16_8.0000_46.0000.png", solidPng(kBlue)},
            {"/8/46/16_8.0000_46.0000.mask", leftHalfMask()},
            {"/9/46/16_9.0000_46.0000.png", solidPng(kBlue)},
            {"/9/46/16_9.0000_46.0000.mask", leftHalfMask()},
        };
        const std::string path = folder_.file("overlay.hpk");
        TestMapPackageWriter().write(path, mapPackageHeader(5, 45, 10, 47), files, TestPackageIndex::binary);
        return path;
    }

    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
    TemporaryFolder folder_ {"map-sources"};
};

TEST_F(MapSourceListTest, PackagesInEveryIndexModeAnswerStoredAndDerivedTiles)
{
    // How the index is stored must not change an answer, so the same expectations run for each
    // mode. The trace names the mode that failed.
    for (const TestPackageIndex mode :
         {TestPackageIndex::scanned, TestPackageIndex::binary, TestPackageIndex::carried, TestPackageIndex::side}) {
        SCOPED_TRACE(nameOf(mode));
        Ref<MapSourceAbstract> source = activeSource(opaquePackage(mode, "pilot's base.hpk"));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->sourceName(), "Test map");
        EXPECT_EQ(source->mapDescription(), "Pelindor 4.0 map");
        EXPECT_EQ(source->mapCredit().value_or("<none>"), "Land: test data, not for navigation");

        struct Case {
            const char* key;
            bool found, masked;
            Rgba centre; // of the picture
        };
        // A key names its tile's lower left corner. At code 8, 8.0 and 46.0 is therefore the lower
        // left quarter of the code-16 tile, which is blue, and 8.5 and 46.5 the upper right one,
        // which is green. The last key has no latitude and must be refused.
        const Case cases[] = {
            {"16_8.0000_46.0000", true, false, kYellow},
            // The halves of the code-16 tile, reported as their own masks.
            {"8_8.0000_46.0000", true, true, kBlue},
            {"8_8.5000_46.5000", true, true, kGreen},
            // Folder 10 lies in the box 5..10 even at 10.5 east; 11 does not.
            {"16_10.5000_46.0000", true, false, kGreen},
            {"16_11.0000_46.0000", false, false, {}},
            {"16_9.0000_46.0000", false, false, {}},
            {"32_8.0000_44.0000", false, false, {}},
            {"16_8.0000", false, false, {}},
        };
        for (const Case& c : cases) {
            // The mask starts as a real picture, so the mask check fails unless the request clears
            // it, both for an opaque tile and for a miss.
            Ref<UIImage> mask = UIImage::imageWithSize({1, 1});
            Ref<UIImage> tile = source->requestTile(c.key, &mask);
            EXPECT_EQ(bool(tile), c.found) << c.key;
            EXPECT_EQ(bool(mask), c.masked) << c.key;
            if (!tile)
                continue;
            const PicturePixels pixels(tile);
            EXPECT_EQ(pixels.width(), 512) << c.key;
            EXPECT_EQ(pixels.height(), 512) << c.key;
            // Pixel 383 is in the lower right quarter both ways, so the undivided tile shows
            // yellow there, while a derived tile shows its single colour.
            EXPECT_TRUE(nearly(pixels.at(383, 383), c.centre)) << c.key << " " << pixels.at(383, 383);
        }
        EXPECT_TRUE(source->setActive(false));
        Ref<UIImage> mask;
        EXPECT_FALSE(source->requestTile("16_8.0000_46.0000", &mask)) << "inactive";
    }
}

TEST_F(MapSourceListTest, LevelListInTheHeaderKeepsListedCodesFromBeingDerived)
{
    const std::vector<TestStoredFile> files = {{"/8/46/16_8.0000_46.0000.png", quartersPng()},
                                               {"/8/46/8_8.0000_46.5000.png", solidPng(kYellow)}};
    const std::string path = folder_.file("levels.hpk");
    // The header lists 16 and 8, so code 8 must come from stored files alone. The first key would
    // be red if cut from the code-16 tile, and yellow proves the stored picture was used. The
    // second would be green if derived, but has no file and must fail.
    TestMapPackageWriter().write(path, mapPackageHeader(5, 45, 10, 47, {16, 8}), files, TestPackageIndex::scanned);
    Ref<MapSourceAbstract> source = activeSource(path);
    ASSERT_TRUE(source);
    Ref<UIImage> mask;
    Ref<UIImage> tile = source->requestTile("8_8.0000_46.5000", &mask);
    ASSERT_TRUE(tile);
    EXPECT_FALSE(mask);
    EXPECT_TRUE(nearly(PicturePixels(tile).at(10, 10), kYellow));
    EXPECT_FALSE(source->requestTile("8_8.5000_46.5000", &mask)) << "listed, not stored";
}

TEST_F(MapSourceListTest, FolderSourcesReadTruncatedFoldersAndDeriveFromFloorCorners)
{
    const std::string root = folder_.file("Alps");
    // Folder names drop the fraction towards zero: -0.25 belongs in folder 0 and -1.25 in folder
    // -1. Rounding down would look in -1 and -2 and miss both tiles.
    for (const char* folder : {"/0/46", "/-1/46", "/8/46"})
        std::filesystem::create_directories(root + folder);
    TemporaryFolder::write(root + "/0/46/4_-0.2500_46.7500.png", solidPng(kRed));
    TemporaryFolder::write(root + "/-1/46/4_-1.2500_46.7500.png", solidPng(kBlue));
    TemporaryFolder::write(root + "/8/46/16_8.0000_46.0000.png", quartersPng());
    TemporaryFolder::write(root + "/8/46/16_8.0000_46.0000.msk", leftHalfMask());
    Ref<MapSourceAbstract> source = activeSource(root);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->sourceName(), "Alps");
    EXPECT_EQ(source->mapDescription(), "Pelindor 2.0 - 3.0 map");
    EXPECT_FALSE(source->mapCredit());

    Ref<UIImage> mask;
    EXPECT_TRUE(nearly(PicturePixels(source->requestTile("4_-0.2500_46.7500", &mask)).at(5, 5), kRed));
    EXPECT_TRUE(nearly(PicturePixels(source->requestTile("4_-1.2500_46.7500", &mask)).at(5, 5), kBlue));
    Ref<UIImage> tile = source->requestTile("16_8.0000_46.0000", &mask);
    ASSERT_TRUE(tile);
    ASSERT_TRUE(mask);
    // The lower quarters of the code-16 tile, transparent where its mask is
    // black: blue on the left, nothing on the right.
    Ref<UIImage> derived = source->requestTile("8_8.0000_46.0000", &mask);
    ASSERT_TRUE(derived);
    // A derived tile is handed back as its own mask. A mask that is not nil also keeps the list's
    // walk going to the sources below.
    EXPECT_EQ(mask, derived);
    const PicturePixels left(derived);
    EXPECT_EQ(left.width(), 512);
    // Counting the whole picture, not one pixel, shows that the enlarged quarter takes no colour
    // from its neighbours, even at the edges.
    EXPECT_EQ(left.probe().count(0, 0, 512, 512, [](Rgba p) { return nearly(p, kBlue); }), 512 * 512);
    const PicturePixels right(source->requestTile("8_8.5000_46.0000", &mask));
    EXPECT_EQ(right.probe().coveredIn(0, 0, 512, 512), 0);
}

TEST_F(MapSourceListTest, OnlyExistingFoldersAndPackagesWithBoundsBecomeSources)
{
    TemporaryFolder::write(folder_.file("notes.txt"), "x");
    // With one side of the box missing, the bounds check refuses a package that is otherwise well
    // formed.
    auto* noBox = mapPackageHeader(5, 45, 10, 47);
    noBox->removeObjectForCStringKey("rightLon");
    TestMapPackageWriter().write(folder_.file("nobox.hpk"), noBox, {}, TestPackageIndex::scanned);
    TemporaryFolder::write(folder_.file("broken.hpk"), "not a package");
    for (const char* name : {"missing.hpk", "notes.txt", "nobox.hpk", "broken.hpk"})
        EXPECT_FALSE(MapSourceAbstract::sourceFromPath(folder_.file(name))) << name;
}

TEST_F(MapSourceListTest, WalkComposesMaskedTilesOverTheFirstOpaqueOne)
{
    Ref<MapSourceList> held = makeRef<MapSourceList>();
    MapSourceList& list = *held;
    // Added first means on top, so the overlay lies over the opaque package.
    list.addSource(activeSource(maskedPackage()));
    list.addSource(activeSource(opaquePackage(TestPackageIndex::binary)));

    // Blue on the left from the overlay, the quarters on the right.
    const PicturePixels blended(list.loadImageFromSource("16_8.0000_46.0000"));
    ASSERT_EQ(blended.width(), 512);
    EXPECT_TRUE(nearly(blended.at(100, 100), kBlue)) << blended.at(100, 100);
    EXPECT_TRUE(nearly(blended.at(400, 100), kGreen)) << blended.at(400, 100);
    EXPECT_TRUE(nearly(blended.at(400, 400), kYellow)) << blended.at(400, 400);

    // Nothing under the overlay: its masked-out half shows the background.
    const PicturePixels alone(list.loadImageFromSource("16_9.0000_46.0000"));
    EXPECT_TRUE(nearly(alone.at(100, 100), kBlue));
    EXPECT_TRUE(nearly(alone.at(400, 100), kWhite)) << alone.at(400, 100);

    // Only the lower source: its tile as it is.
    EXPECT_TRUE(nearly(PicturePixels(list.loadImageFromSource("16_10.5000_46.0000")).at(5, 5), kGreen));

    // Reordered: the opaque tile on top hides the overlay.
    ASSERT_TRUE(list.moveSource(1, 0));
    // The opaque tile is now met first and ends the walk, so this pixel is red where the overlay
    // made it blue.
    EXPECT_TRUE(nearly(PicturePixels(list.loadImageFromSource("16_8.0000_46.0000")).at(100, 100), kRed));
    // With two sources the positions are 0 and 1, so 2 is the first one out of range.
    EXPECT_FALSE(list.moveSource(2, 0));
    // Switched off: the overlay shows alone again.
    ASSERT_TRUE(list.setSourceActive(0, false));
    EXPECT_TRUE(nearly(PicturePixels(list.loadImageFromSource("16_8.0000_46.0000")).at(400, 100), kWhite));
}

TEST_F(MapSourceListTest, BackgroundSettingColoursBlankAndMaskedOutAreas)
{
    Ref<MapSourceList> held = makeRef<MapSourceList>();
    MapSourceList& list = *held;
    list.addSource(activeSource(maskedPackage()));
    struct Case {
        long long setting;
        Rgba background;
    };
    // The setting 7 stands for a value without a colour of its own, which is expected to fall back
    // to white like 0.
    for (const Case& c : {Case {0, kWhite}, Case {1, kSea}, Case {2, kClear}, Case {7, kWhite}}) {
        setBackgroundSetting(c.setting);
        // 20 east is outside the package's box, so no source answers and the blank tile comes
        // back.
        const PicturePixels blank(list.loadImageFromSource("16_20.0000_46.0000"));
        EXPECT_EQ(blank.width(), 64) << c.setting;
        EXPECT_TRUE(nearly(blank.at(30, 30), c.background, 1)) << c.setting << " " << blank.at(30, 30);
        const PicturePixels masked(list.loadImageFromSource("16_9.0000_46.0000"));
        EXPECT_TRUE(nearly(masked.at(400, 30), c.background, 1)) << c.setting << " " << masked.at(400, 30);
        EXPECT_TRUE(nearly(masked.at(30, 30), kBlue)) << c.setting;
        const PicturePixels disabled(MapTile::imageWithDefaultBackgroundColor());
        EXPECT_EQ(disabled.width(), 32);
        EXPECT_TRUE(nearly(disabled.at(5, 5), c.background, 1)) << c.setting;
    }
    list.setTerrainDisabled(true);
    // The overlay does have this tile, so getting the background picture shows that the flag wins
    // over the sources.
    EXPECT_EQ(list.loadImageFromSource("16_9.0000_46.0000"), MapTile::imageWithDefaultBackgroundColor());
}

TEST_F(MapSourceListTest, DamagedOrWrongSizedTilesFallThroughToLowerSources)
{
    // One picture decodes but is 256 wide instead of 512; the other has a PNG signature followed
    // by bytes that are no image. Neither may stop the walk: tile 8 then comes from the lower
    // package, and tile 9, which that package lacks, ends as the blank one.
    const std::vector<TestStoredFile> files = {
        {"/8/46/16_8.0000_46.0000.png", solidPng(kBlue, 256)},
        {"/9/46/16_9.0000_46.0000.png", "\x89PNG\r\n\x1a\n damaged"},
    };
    const std::string top = folder_.file("damaged.hpk");
    TestMapPackageWriter().write(top, mapPackageHeader(5, 45, 10, 47), files, TestPackageIndex::scanned);
    Ref<MapSourceList> held = makeRef<MapSourceList>();
    MapSourceList& list = *held;
    list.addSource(activeSource(top));
    list.addSource(activeSource(opaquePackage(TestPackageIndex::side)));
    EXPECT_TRUE(nearly(PicturePixels(list.loadImageFromSource("16_8.0000_46.0000")).at(100, 100), kRed));
    EXPECT_EQ(PicturePixels(list.loadImageFromSource("16_9.0000_46.0000")).width(), 64) << "blank";
}

TEST_F(MapSourceListTest, ReorderingAndTogglingWhileTilesAreComposedKeepsEveryAnswerWhole)
{
    Ref<MapSourceList> held = makeRef<MapSourceList>();
    MapSourceList& list = *held;
    list.addSource(activeSource(maskedPackage()));
    list.addSource(activeSource(opaquePackage(TestPackageIndex::binary)));
    std::atomic<bool> done {false};
    // A dozen tiles give the reordering thousands of turns against them
    // (a composed tile costs seconds under the race detector).
    std::thread walker([&] {
        for (int i = 0; i < 12; ++i) {
            const PicturePixels tile(list.loadImageFromSource("16_8.0000_46.0000"));
            // Whatever the order and state of the sources: a tile or the blank one.
            EXPECT_TRUE(tile.width() == 512 || tile.width() == 64) << tile.width();
        }
        done.store(true);
    });
    // The swap and the index alternate together, so it is the opaque source that is toggled: off
    // at i = 0, 3, 6 and on in between. The overlay stays active throughout.
    for (int i = 0; !done.load(); ++i) {
        EXPECT_TRUE(list.moveSource(0, 1));
        EXPECT_TRUE(list.setSourceActive(std::size_t(i % 2), i % 3 != 0));
    }
    // The thread uses the list and the flag by reference, so it must end before they go out of
    // scope.
    walker.join();
}

// The empty collection gives nil, which is why the list's walk answers with the blank tile before
// it would blend.
TEST_F(MapSourceListTest, BlendingNothingAnswersNil)
{
    EXPECT_FALSE(MapSourceAbstract::blendImages({}));
}

} // namespace
