#pragma once

#include "platform/foundation/NSLock.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

class ElevationSampler;

// The platform layer's door to the terrain heights: point queries go to the
// shared elevation sampler; the manager names the folder elevation packages
// are installed in and lends the lock under which a caller runs a batch of
// queries.
class ElevationManager : public NSObject {
public:
    // Created on first use and kept for the life of the process.
    static ElevationManager* sharedManager();
    // "Elevation" in the private documents, after the folders of older
    // layouts (documents, then caches) have been moved there; the same
    // string on every call once resolved; nil, and nothing kept, when both
    // moves fail.
    static Ref<NSString> elevationDirectory();

    ElevationManager();
    // A manager over a sampler of the caller's (a test's own packages); retains it.
    explicit ElevationManager(ElevationSampler* sampler);
    ~ElevationManager() override;
    ElevationManager(const ElevationManager&) = delete;
    ElevationManager& operator=(const ElevationManager&) = delete;

    // Metres above mean sea level, or -999999.0 where no package has data.
    float getElevationAtLon(double longitude, double lat);
    // Held by a batch of queries (a profile) for its whole run.
    Ref<NSLock> elevationLock() const { return elevationLock_; }
    // Waits for a running batch, then closes the sampler's packages (before
    // the store deletes a package file); reload opens them again.
    void unloadPackages();
    // Opens the packages as they are now, so a deleted one stops answering.
    void reload();

private:
    Ref<NSLock> elevationLock_;
    ElevationSampler* elevationSampler_;
};
