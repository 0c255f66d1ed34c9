#include "pelindor/aerodata/ObstaclesSymbols.h"

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseImage.h"

namespace {

const char* const kImageFiles[ObstaclesSymbols::kImageCount] = {
    "00_300ftLightedObstacle.png", "01_300ftLightedObstacles.png", "02_300ftObstacle.png",
    "03_300ftObstacles.png",       "04_500ftLightedObstacle.png",  "05_500ftObstacle.png",
    "06_Chimney.png",              "07_Church.png",                "08_Factory.png",
    "09_Mountains.png",            "10_PowerSupport.png",          "11_Tank.png",
    "12_Tower.png",                "13_TowerLighted.png",          "14_WindTurbine.png",
    "15_WindTurbineLighted.png",
};

constexpr int kTallLit = 4, kTallUnlit = 5;

// Per type code 0 to 32: {unlit, lit} picture, -1 for none.
constexpr int kTypeImages[ObstaclesSymbols::kTypeCount][2] = {
    {2, 0},   {2, 0},   {-1, -1}, {2, 0},   {2, 0},   {2, 0},   {2, 0},   {-1, -1}, {6, 6},
    {7, 7},   {2, 0},   {8, 8},   {-1, -1}, {9, 9},   {-1, -1}, {-1, -1}, {2, 0},   {14, 15},
    {9, 9},   {-1, -1}, {2, 0},   {10, 10}, {2, 0},   {2, 0},   {2, 0},   {2, 0},   {11, 11},
    {-1, -1}, {12, 13}, {2, 0},   {-1, -1}, {-1, -1}, {14, 15},
};

}  // namespace

std::atomic<ObstaclesSymbols*> ObstaclesSymbols::shared_ {nullptr};

ObstaclesSymbols* ObstaclesSymbols::sharedSymbols()
{
    return createSingleton(shared_, [] { return new ObstaclesSymbols(); });
}

const char* const* ObstaclesSymbols::imageFileNames() { return kImageFiles; }

int ObstaclesSymbols::imageIndexForObstacle(int type, int ground, bool lit)
{
    if (ground >= kTallObstacleHeight)
        return lit ? kTallLit : kTallUnlit;
    if (type < 0 || type >= kTypeCount)
        return -1;
    return kTypeImages[type][lit ? 1 : 0];
}

ObstaclesSymbols::ObstaclesSymbols()
{
    BaseAutoreleasePool pool;
    for (int i = 0; i < kImageCount; ++i)
        images_[i] = retain(BaseImage::imageWithContentsOfFile(BaseString::stringWithCString(kImageFiles[i])));
}

ObstaclesSymbols::~ObstaclesSymbols()
{
    for (BaseImage* image : images_)
        release(image);
}

const char* ObstaclesSymbols::className() const { return "ObstaclesSymbols"; }

BaseImage* ObstaclesSymbols::imageForObstacle(const BaseDictionary* obstacle) const
{
    if (!obstacle)
        return nullptr;
    const int index = imageIndexForObstacle(obstacle->intForCStringKey("type", 0), obstacle->intForCStringKey("ground", 0),
                                            obstacle->intForCStringKey("has_light", 0) != 0);
    return index < 0 ? nullptr : images_[index];
}
