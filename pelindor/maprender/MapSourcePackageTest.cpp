/*
 * Builds small map packages on disk, opens them as sources and checks which tile keys are
 * answered, with which pixels and masks. A test writes a package into its temporary folder, makes
 * a source from that path, activates it and asks for tiles by key. Solid colours and a picture of
 * four coloured quarters let a single pixel tell which stored picture, or which part of it, an
 * answer came from. The order matters: the file must exist before the source is made, and an
 * inactive source answers no key.
 */
#include "pelindor/maprender/MapSourcePackage.h"

#include "pelindor/maprender/MapPackageTestSupport.h"
#include "platform/testing/PixelProbe.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/testing/BaseStringText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr Rgba kRed {255, 0, 0, 255}, kGreen {0, 255, 0, 255}, kBlue {0, 0, 255, 255}, kYellow {255, 255, 0, 255};

// Red, green, blue and yellow quarters from the top left, clockwise but the
// last two swapped: top left red, top right green, bottom left blue, bottom
// right yellow.
std::string quartersPng()
{
    return pngOf(512, 512, [](int x, int y) { return y < 256 ? (x < 256 ? kRed : kGreen) : (x < 256 ? kBlue : kYellow); });
}

// White on the left half, black on the right: the tile shows on the left.
std::string leftHalfMask()
{
    return pngOf(512, 512, [](int x, int) { return x < 256 ? Rgba {255, 255, 255, 255} : Rgba {0, 0, 0, 255}; },
                 true);
}

// The picture's pixel at x and the row counted from its top, for a bitmap
// whose rows were written bottom-up.
Rgba pixelOfFlipped(BaseImage* image, int x, int row)
{
    // The row length is taken from the image and not worked out from the width, because bitmap
    // rows can carry padding at their end.
    uint32_t bytesPerRow = 0;
    const uint8_t* pixels = image->pixels(&bytesPerRow, nullptr, nullptr, nullptr);
    // Row 10 of a picture 512 high is read from memory row 512 - 1 - 10 = 501.
    return PixelProbe(pixels, int(image->width()), int(image->height()), bytesPerRow).at(x, int(image->height()) - 1 - row);
}

// The counterpart for upright bitmaps. For a picture of one colour either reader gives the same
// answer.
Rgba pixelOf(BaseImage* image, int x, int row)
{
    uint32_t bytesPerRow = 0;
    const uint8_t* pixels = image->pixels(&bytesPerRow, nullptr, nullptr, nullptr);
    return PixelProbe(pixels, int(image->width()), int(image->height()), bytesPerRow).at(x, row);
}

class MapSourcePackageTest : public ::testing::Test {
protected:
    std::string packagePath(const char* name = "map.hpk") const { return folder_.file(name); }

    // The regional package of the tests: coverage 5..10 east, 45..47 north.
    void writeRegion(TestPackageIndex mode, std::vector<int> lods = {})
    {
        // Paths are the whole degrees of longitude, then of latitude, then the key. The entries at
        // 7 (256 pixels) and 6 (a PNG signature followed by text) are there to be refused, and the
        // one at 11 lies past the east edge of the box. The yellow tile at 8_8.0000_46.5000
        // differs from the red quarter its code-16 parent shows there, so the colour tells a
        // stored tile from a cut-out.
        const std::vector<TestStoredFile> files = {
            {"/8/46/16_8.0000_46.0000.png", quartersPng()},
            {"/8/46/4_8.2500_46.7500.png", solidPng(kBlue)},
            {"/8/46/4_8.2500_46.7500.mask", leftHalfMask()},
            {"/5/45/16_5.0000_45.0000.png", solidPng(kRed)},
            {"/10/46/16_10.0000_46.0000.png", solidPng(kGreen)},
            {"/11/46/16_11.0000_46.0000.png", solidPng(kYellow)},
            {"/8/46/8_8.0000_46.5000.png", solidPng(kYellow)},
            {"/7/46/16_7.0000_46.0000.png", solidPng(kRed, 256)},
            {"/6/46/16_6.0000_46.0000.png", "\x89PNG\r\n\x1a\n broken"},
        };
        TestMapPackageWriter().write(packagePath(), mapPackageHeader(5, 45, 10, 47, lods), files, mode);
    }

    // The checks here are EXPECT because the ASSERT macros return without a value and need a void
    // function. A failure therefore still reaches the caller as null, and callers assert on the
    // result before using it.
    MapSourcePackage* activeSource()
    {
        MapSourcePackage* source = MapSourcePackage::sourceFromPath(baseString(packagePath()));
        EXPECT_NE(source, nullptr);
        if (source) {
            EXPECT_TRUE(source->setActive(true));
        }
        return source;
    }

    // Sources, images and strings that a test leaves to the pool stay valid for the whole test, so
    // plain pointers to them are enough.
    BaseAutoreleasePool pool_;
    TemporaryFolder folder_ {"map-source"};
};

TEST_F(MapSourcePackageTest, EveryIndexModeAnswersStoredTilesAndDerivesHalfLevels)
{
    // The same expectations run against each way of storing the index, so the answers must not
    // depend on how the package finds its files.
    for (const TestPackageIndex mode :
         {TestPackageIndex::scanned, TestPackageIndex::binary, TestPackageIndex::carried, TestPackageIndex::side}) {
        SCOPED_TRACE(nameOf(mode));
        // Each round writes to the same path. This inner pool lets go of the round's pool-owned
        // objects before the next round writes the file again.
        BaseAutoreleasePool pool;
        writeRegion(mode);
        MapSourcePackage* source = activeSource();
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(std::string(source->name()->cString()), "Test map");
        EXPECT_EQ(source->availableLODS(), nullptr);
        EXPECT_DOUBLE_EQ(source->west(), 5);
        EXPECT_DOUBLE_EQ(source->width(), 5);
        EXPECT_DOUBLE_EQ(source->height(), 2);

        struct Case {
            const char* key;
            bool found, masked;
            Rgba topLeft, bottomRight; // of the picture
        };
        // The code-16 tile at 8, 46 spans one degree, so a code-8 tile is a quarter of it:
        // 8_8.5000_46.5000 is the north-east quarter and shows green, 8_8.0000_46.0000 the
        // south-west one and shows blue. The edge of the box counts as inside: longitude 10 is
        // answered, while 11 is refused although the package stores it.
        const Case cases[] = {
            {"16_8.0000_46.0000", true, false, kRed, kYellow},
            {"4_8.2500_46.7500", true, true, kBlue, kBlue},
            // Code 8 without a level list: cut out of the code-16 tile, even
            // though the package stores one.
            {"8_8.5000_46.5000", true, false, kGreen, kGreen},
            {"8_8.0000_46.0000", true, false, kBlue, kBlue},
            {"16_5.0000_45.0000", true, false, kRed, kRed},
            {"16_10.0000_46.0000", true, false, kGreen, kGreen},
            {"16_11.0000_46.0000", false, false, {}, {}},  // outside the box
            {"16_9.0000_46.0000", false, false, {}, {}},   // not stored
            {"16_7.0000_46.0000", false, false, {}, {}},   // 256 pixels
            {"16_6.0000_46.0000", false, false, {}, {}},   // damaged
            {"4_8.25", false, false, {}, {}},              // two pieces
            {"8_4.0000_46.0000", false, false, {}, {}},    // parent outside
            {"32_4.0000_44.0000", false, false, {}, {}},   // parent not stored
        };
        for (const Case& c : cases) {
            // Starts as a non-null marker that is not a real image, so the mask check fails if the
            // source leaves the pointer untouched instead of setting it to null.
            BaseImage* mask = reinterpret_cast<BaseImage*>(1);
            BaseImage* tile = source->requestDecodedTile(baseString(c.key), &mask);
            EXPECT_EQ(tile != nullptr, c.found) << c.key;
            EXPECT_EQ(mask != nullptr, c.masked) << c.key;
            // Both request methods must agree on whether a key is answered. The pixels are
            // compared on the decoded tile, so for this one the presence and the width are enough.
            BaseImage* drawable = source->requestTile(baseString(c.key), &mask);
            EXPECT_EQ(drawable != nullptr, c.found) << c.key;
            // Keys expected to be missing stop here; the checks below read both images.
            if (!tile || !drawable)
                continue;
            EXPECT_EQ(tile->width(), 512u);
            EXPECT_EQ(tile->height(), 512u);
            EXPECT_EQ(drawable->width(), 512u);
            // Stored tiles decode bottom-up; derived tiles are drawn upright.
            const bool derived = c.key[0] == '8';
            // Without a level list the code-8 keys are the derived ones, so the first character of
            // the key picks the reader. The wrong reader would swap top and bottom and find blue
            // where the quartered tile should show red.
            const auto at = [&](int x, int row) { return derived ? pixelOf(tile, x, row) : pixelOfFlipped(tile, x, row); };
            EXPECT_TRUE(nearly(at(10, 10), c.topLeft)) << c.key << " " << at(10, 10);
            EXPECT_TRUE(nearly(at(500, 500), c.bottomRight)) << c.key << " " << at(500, 500);
        }
        // The mask comes with its tile, white where the tile shows.
        BaseImage* mask = nullptr;
        ASSERT_NE(source->requestDecodedTile(baseString("4_8.2500_46.7500"), &mask), nullptr);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(pixelOfFlipped(mask, 10, 10), (Rgba {255, 255, 255, 255}));
        // The mask varies from left to right alone, so x = 500 lies in the black half in any row.
        EXPECT_EQ(pixelOfFlipped(mask, 500, 10), (Rgba {0, 0, 0, 255}));
    }
}

// The same package with a level list answers code 8 from its own files, and a listed level with no
// file for the key is not filled in from the parent.
TEST_F(MapSourcePackageTest, LevelListDecidesWhatIsDerived)
{
    // The levels are given in descending order so that the ascending order checked below must come
    // from the source.
    writeRegion(TestPackageIndex::binary, {16, 8, 4});
    MapSourcePackage* source = activeSource();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->availableLODS(), nullptr);
    ASSERT_EQ(source->availableLODS()->count(), 3u);
    EXPECT_EQ(source->availableLODS()->intAtIndex(0, 0), 4) << "sorted ascending";
    EXPECT_EQ(source->availableLODS()->intAtIndex(2, 0), 16);
    // Code 8 is listed: the stored yellow tile, not the cut-out.
    BaseImage* mask = nullptr;
    BaseImage* tile = source->requestDecodedTile(baseString("8_8.0000_46.5000"), &mask);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(nearly(pixelOfFlipped(tile, 100, 100), kYellow));
    // Code 8 where nothing is stored and the level is listed: missing.
    EXPECT_EQ(source->requestDecodedTile(baseString("8_8.5000_46.5000"), &mask), nullptr);
}

// The package stores a tile and mask for code 16 alone, so both images returned for a code-8 key
// have to be cut from the parent.
TEST_F(MapSourcePackageTest, DerivedTileCarriesTheCutOutOfItsParentsMask)
{
    const std::vector<TestStoredFile> files = {
        {"/8/46/16_8.0000_46.0000.png", quartersPng()},
        {"/8/46/16_8.0000_46.0000.mask", leftHalfMask()},
    };
    TestMapPackageWriter().write(packagePath(), mapPackageHeader(5, 45, 10, 47), files, TestPackageIndex::scanned);
    MapSourcePackage* source = activeSource();
    ASSERT_NE(source, nullptr);
    for (const auto& [key, white] : {std::pair {"8_8.0000_46.5000", true}, std::pair {"8_8.5000_46.5000", false}}) {
        BaseImage* mask = nullptr;
        BaseImage* tile = source->requestTile(baseString(key), &mask);
        ASSERT_NE(tile, nullptr) << key;
        ASSERT_NE(mask, nullptr) << key;
        EXPECT_EQ(mask->width(), 512u);
        // The left cut-out takes parent columns 0 to 255, all white, and the right one columns 256
        // to 511, all black. The centre pixel is therefore far from any edge that scaling could
        // blur, and one channel is enough to tell them apart.
        EXPECT_EQ(pixelOf(mask, 256, 256).r, white ? 255 : 0) << key;
    }
}

// Deactivating silences stored and derived keys alike, and activating again brings the tiles back
// without making a new source.
TEST_F(MapSourcePackageTest, InactiveSourcesAnswerNothing)
{
    writeRegion(TestPackageIndex::scanned);
    MapSourcePackage* source = activeSource();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->setActive(false));
    EXPECT_FALSE(source->isActive());
    // The marker shows that a refused request still clears the caller's mask.
    BaseImage* mask = reinterpret_cast<BaseImage*>(1);
    EXPECT_EQ(source->requestTile(baseString("16_8.0000_46.0000"), &mask), nullptr);
    EXPECT_EQ(mask, nullptr);
    EXPECT_EQ(source->requestDecodedTile(baseString("8_8.5000_46.5000"), &mask), nullptr);
    EXPECT_TRUE(source->setActive(true));
    EXPECT_NE(source->requestTile(baseString("16_8.0000_46.0000"), &mask), nullptr);
}

// Longitude -0.25 truncates to 0 but rounds down to -1. Both folders hold a tile of that name in
// different colours, so red proves truncation and green would show rounding down.
TEST_F(MapSourcePackageTest, KeysWestOfZeroLookInTheFolderTruncatedTowardZero)
{
    const std::vector<TestStoredFile> files = {
        {"/0/46/4_-0.2500_46.7500.png", solidPng(kRed)},
        {"/-1/46/4_-1.2500_46.7500.png", solidPng(kBlue)},
        {"/-1/46/4_-0.2500_46.7500.png", solidPng(kGreen)},
    };
    TestMapPackageWriter().write(packagePath(), mapPackageHeader(-2, 45, 2, 47), files, TestPackageIndex::binary);
    MapSourcePackage* source = activeSource();
    ASSERT_NE(source, nullptr);
    BaseImage* mask = nullptr;
    BaseImage* tile = source->requestDecodedTile(baseString("4_-0.2500_46.7500"), &mask);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(nearly(pixelOf(tile, 1, 1), kRed));
    // For -1.25 truncation gives -1, where rounding down would look in a folder -2 that the
    // package does not have.
    tile = source->requestDecodedTile(baseString("4_-1.2500_46.7500"), &mask);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(nearly(pixelOf(tile, 1, 1), kBlue));
}

TEST_F(MapSourcePackageTest, OnlyOpenPackagesWithACoverageBoxBecomeSources)
{
    // No tile is requested in this test, so a picture of 8 pixels is enough to fill the packages.
    const std::vector<TestStoredFile> files = {{"/8/46/16_8.0000_46.0000.png", solidPng(kRed, 8)}};
    struct Case {
        const char* what;
        const char* name;
        BaseDictionary* header;
        bool made;
    };
    // Without its top latitude the header cannot give a height, so the source is refused although
    // the other three edges are present.
    auto* noBox = mapPackageHeader(5, 45, 10, 47);
    noBox->removeObjectForCStringKey("topLat");
    auto* unnamed = mapPackageHeader(5, 45, 10, 47, {}, nullptr);
    const Case cases[] = {
        {"valid", "a.hpk", mapPackageHeader(5, 45, 10, 47), true},
        {"unnamed", "b.hpk", unnamed, true},
        {"apostrophe in the name", "pilot's map.hpk", mapPackageHeader(5, 45, 10, 47), true},
        {"no top", "c.hpk", noBox, false},
        {"empty box", "d.hpk", mapPackageHeader(5, 45, 5, 47), false},
        {"reversed box", "e.hpk", mapPackageHeader(5, 47, 10, 45), false},
        {"other extension", "f.HPK", mapPackageHeader(5, 45, 10, 47), false},
        {"other extension", "g.hpkx", mapPackageHeader(5, 45, 10, 47), false},
    };
    // Each case has its own file name, because the extension is part of what is tested: it is
    // compared with case and in full, so HPK and hpkx are both refused.
    for (const Case& c : cases) {
        TestMapPackageWriter().write(folder_.file(c.name), c.header, files, TestPackageIndex::scanned);
        MapSourcePackage* source = MapSourcePackage::sourceFromPath(baseString(folder_.file(c.name)));
        EXPECT_EQ(source != nullptr, c.made) << c.what;
        // A package without a name is still accepted and answers with a fixed fallback, not with
        // its file name b.hpk.
        if (source && std::string(c.what) == "unnamed") {
            EXPECT_EQ(std::string(source->name()->cString()), "test.map");
        }
    }
    // The right extension alone is not enough: an empty file, a missing file and a null path all
    // give null and not an inactive source.
    TemporaryFolder::write(folder_.file("array.hpk"), "");
    EXPECT_EQ(MapSourcePackage::sourceFromPath(baseString(folder_.file("array.hpk"))), nullptr) << "empty file";
    EXPECT_EQ(MapSourcePackage::sourceFromPath(baseString(folder_.file("missing.hpk"))), nullptr);
    EXPECT_EQ(MapSourcePackage::sourceFromPath(nullptr), nullptr);
}

} // namespace
