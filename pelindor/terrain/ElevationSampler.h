#pragma once

#include <mutex>
#include <vector>

#include "qlx/core/BaseObject.h"
#include "terrain_engine/engine/TerrainEngineInterface.h"

class BaseArray;
class BaseNumber;
class BaseString;

// Terrain heights for the whole application: a terrain engine of its own in
// which every installed package with elevation data is open (the 3D packages
// first, then the elevation packages), and engine samplers reading level 8
// of the tile grid over them.
class ElevationSampler : public BaseObject {
public:
    // The answer where no package has elevation data, exactly.
    static constexpr float kNoElevation = -999999.0f;

    // The process-wide sampler, created loaded on first use.
    static ElevationSampler* sharedSampler();

    // loadNow 1 opens the installed packages at once; otherwise the sampler
    // stays empty until the first reload.
    explicit ElevationSampler(int loadNow);
    ~ElevationSampler() override;

    // Closes everything, then opens the "zr3" files of the 3D packages and of
    // the elevation folders as they are now.
    void reload();
    // Closes everything; every query answers kNoElevation until a reload.
    void unload();

    // openSpace for each path (BaseString) in order: a new pool-owned array of
    // the BaseNumber ids of the spaces left open.
    static BaseArray* openSpaces(const BaseArray* paths, ZR3Handle engine);
    // Opens one terrain header in the engine and keeps it open only when it
    // carries elevation levels (a 3D package only when its integrity word
    // holds): a pool-owned BaseNumber of its id, or null.
    static BaseNumber* openSpace(const BaseString* path, ZR3Handle engine);

    // Metres above mean sea level at the position, bilinear between the grid
    // samples; kNoElevation where nothing covers it. Takes the lock, so a
    // reload on another thread never frees the engine under a query.
    float elevationAt(double latitude, double longitude);

    // The recursive lock a profile pass holds for its whole run.
    void lockSampler();
    void unlockSampler();

private:
    // Opens the files' spaces and hands each to the engine sampler, in order.
    void addSpaces(const BaseArray* files);

    std::recursive_mutex lock_;
    ZR3Handle engine_ = nullptr;
    std::vector<int> spaceIds_;
    // The engine samplers, queries shared out among them by tile.
    std::vector<int> samplerIds_;
};
