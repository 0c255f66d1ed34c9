#include "pelindor/aerodata/ObstaclesSymbols.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/graphics/CGImage.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/testing/TestBitmap.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Pictures whose width tells their index: picture i is i + 1 pixels wide.
class ObstaclesSymbolsTest : public ::testing::Test {
protected:
    ObstaclesSymbolsTest()
    {
        for (int i = 0; i < ObstaclesSymbols::kImageCount; ++i) {
            TestBitmap bitmap(i + 1, 4);
            CGImageRef image = CGBitmapContextCreateImage(bitmap.context());
            EXPECT_TRUE(CGImageWritePNG(image, folder.path() + "/" + ObstaclesSymbols::imageFileNames()[i]));
            CGImageRelease(image);
        }
        StoragePaths::setImagesPath(baseString(folder.path().c_str()));
        symbols = adoptRef(new ObstaclesSymbols());
    }
    ~ObstaclesSymbolsTest() override { StoragePaths::setImagesPath(nullptr); }

    int indexFor(int type, int ground, bool lit)
    {
        auto* obstacle = new (0) BaseDictionary();
        obstacle->setIntForCStringKey(type, "type", 1);
        obstacle->setIntForCStringKey(ground, "ground", 1);
        if (lit)
            obstacle->setIntForCStringKey(1, "has_light", 1);
        BaseImage* image = symbols->imageForObstacle(obstacle);
        return image ? static_cast<int>(image->width()) - 1 : -1;
    }

    BaseAutoreleasePool pool;
    TemporaryFolder folder {"pelindor-obstacle-images"};
    BaseRef<ObstaclesSymbols> symbols;
};

TEST_F(ObstaclesSymbolsTest, PictureFollowsHeightTypeAndLight)
{
    struct Case {
        int type, ground;
        bool lit;
        int index;
    } cases[] = {
        {28, 100, true, 13}, {28, 200, true, 4},  {28, 100, false, 12}, {28, 200, false, 5},
        {28, 152, false, 12}, {28, 153, false, 5}, {0, 30, false, 2},    {0, 30, true, 0},
        {29, 30, true, 0},   {17, 90, false, 14}, {17, 90, true, 15},   {32, 90, true, 15},
        {8, 60, true, 6},    {9, 20, false, 7},   {11, 20, false, 8},   {13, 20, true, 9},
        {18, 20, false, 9},  {21, 20, false, 10}, {26, 20, true, 11},   {2, 50, true, -1},
        {31, 50, false, -1}, {40, 50, false, -1}, {-1, 50, false, -1},  {40, 300, false, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(indexFor(c.type, c.ground, c.lit), c.index) << "type " << c.type << ", " << c.ground << " m, lit " << c.lit;
}

TEST_F(ObstaclesSymbolsTest, AMissingPictureGivesNone)
{
    std::filesystem::remove(folder.path() + "/13_TowerLighted.png");
    symbols = adoptRef(new ObstaclesSymbols());
    EXPECT_EQ(indexFor(28, 100, true), -1);
    EXPECT_EQ(indexFor(28, 100, false), 12);
}

}  // namespace
