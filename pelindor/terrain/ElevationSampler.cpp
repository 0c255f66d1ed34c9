#include "pelindor/terrain/ElevationSampler.h"

#include <atomic>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"
#include "terrain_engine/space/TileGrid.h"

namespace {

std::atomic<ElevationSampler*> sharedInstance {nullptr};

// Heights come from this level of the tile grid.
constexpr int kSamplerLevel = 8;
// Engine samplers, each keeping the last four tiles it read. A profile pass
// walks some thirty tiles in a row; spread over the samplers by tile, a
// pass finds the tiles of the pass before still decoded instead of reading
// every one from its file again.
constexpr int kSamplerBanks = 16;

int bankOf(double longitude, double latitude)
{
    int x = 0, y = 0;
    if (!TileFromLonLat(longitude, latitude, kSamplerLevel, &x, &y))
        return 0;
    // Neighbours along a row and along a column fall in different banks.
    return (x + 5 * y) % kSamplerBanks;
}

}  // namespace

ElevationSampler* ElevationSampler::sharedSampler()
{
    return createSingleton(sharedInstance, [] { return new ElevationSampler(1); });
}

ElevationSampler::ElevationSampler(int loadNow)
{
    if (loadNow == 1)
        reload();
}

ElevationSampler::~ElevationSampler()
{
    unload();
}

void ElevationSampler::reload()
{
    BaseAutoreleasePool pool;
    BaseArray* packages3D = StoragePaths::packages3DTerrainFiles();
    BaseArray* elevation = StoragePaths::elevationTerrainFiles();
    // Held across the unload too, so that no query sees the sampler empty
    // half way through a reload.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    unload();
    // One space slot per file, no view, no marker set.
    const int slotCount = static_cast<int>(packages3D->count() + elevation->count());
    engine_ = ZR3NewEngine(slotCount, 0, kSamplerBanks, 0);
    for (int bank = 0; bank < kSamplerBanks; ++bank) {
        samplerIds_.push_back(ZR3NewSampler(engine_, 2));
        ZR3SetSamplerLevel(engine_, samplerIds_.back(), kSamplerLevel);
    }
    addSpaces(packages3D);
    addSpaces(elevation);
}

void ElevationSampler::addSpaces(const BaseArray* files)
{
    for (BaseObject* id : BaseArray::ConstIterator(openSpaces(files, engine_))) {
        int space = static_cast<BaseNumber*>(id)->intValue();
        spaceIds_.push_back(space);
        for (int sampler : samplerIds_)
            ZR3AddSamplerSpace(engine_, sampler, space);
    }
}

void ElevationSampler::unload()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!engine_)
        return;
    for (int sampler : samplerIds_)
        ZR3DelSampler(engine_, sampler);
    for (int space : spaceIds_)
        ZR3DelSpace(engine_, space);
    ZR3DelEngine(engine_);
    engine_ = nullptr;
    spaceIds_.clear();
    samplerIds_.clear();
}

BaseArray* ElevationSampler::openSpaces(const BaseArray* paths, ZR3Handle engine)
{
    BaseArray* ids = new (0) BaseArray();
    for (BaseObject* path : BaseArray::ConstIterator(paths))
        ids->addObject(openSpace(static_cast<BaseString*>(path), engine));
    return ids;
}

BaseNumber* ElevationSampler::openSpace(const BaseString* path, ZR3Handle engine)
{
    int id = ZR3NewSpace(engine, path->cString(), 0);
    int flags = 0;
    if (!ZR3GetSpaceFlags(engine, id, &flags) || !(flags & kDataElevation)) {
        ZR3DelSpace(engine, id);
        return nullptr;
    }
    if (flags & (kDataMesh | kDataTexture)) {
        // A 3D package is opened again with its integrity word checked.
        ZR3DelSpace(engine, id);
        id = ZR3NewSpace(engine, path->cString(), 1);
        if (id == -1)
            return nullptr;
    }
    szrSpaceInfo info {};
    if (!ZR3GetSpaceInfo(engine, id, &info)) {
        ZR3DelSpace(engine, id);
        return nullptr;
    }
    int32_t levels = 0;
    for (int layer = 0; layer < info.layerCount; ++layer) {
        szrLayerInfo layerInfo {};
        if (!ZR3GetLayerInfo(engine, id, layer, &layerInfo))
            continue;
        for (int32_t levelFlags : layerInfo.flags)
            levels |= levelFlags;
    }
    if (!(levels & kDataElevation)) {
        ZR3DelSpace(engine, id);
        return nullptr;
    }
    return new (0) BaseNumber(id);
}

float ElevationSampler::elevationAt(double latitude, double longitude)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    float height = 0;
    if (!engine_ ||
        !ZR3SampleHeight(engine_, samplerIds_[static_cast<size_t>(bankOf(longitude, latitude))], longitude, latitude, 1,
                         &height))
        return kNoElevation;
    return height;
}

void ElevationSampler::lockSampler()
{
    lock_.lock();
}

void ElevationSampler::unlockSampler()
{
    lock_.unlock();
}
