#pragma once

#include "app/map/MapSourceAbstract.h"
#include "platform/foundation/NSObject.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class UIImage;

namespace app {

// The ordered map sources, top first, and the walk that composes a tile from
// them. Every request, reorder and toggle of the sources happens under the
// sources lock, so at most one source request runs at any time. Shared: a
// tile job holds the list it reads, which may outlive the list's owner.
class MapSourceList : public NSObject {
public:
    // Appends at the bottom.
    void addSource(Ref<MapSourceAbstract> source);
    // Moves the source at `from` to the position `to`; false when either is
    // out of range.
    bool moveSource(std::size_t from, std::size_t to);
    // Activates or deactivates the source at the index; false when it is out
    // of range or the source refused.
    bool setSourceActive(std::size_t index, bool flag);
    // Replaces the whole list.
    void replaceSources(std::vector<Ref<MapSourceAbstract>> sources);
    // Puts the source on top unless one of its name is listed, which is then
    // taken instead; activates the one taken. True when that succeeded.
    bool registerSource(Ref<MapSourceAbstract> source);
    // Removes the listed source of that name; false when there is none.
    bool removeSourceNamed(const std::string& name);
    // The sources in order (a copy).
    std::vector<Ref<MapSourceAbstract>> sources() const;
    // The name and credits of each active source that has credits, in order;
    // read under the lock, as a package's credits come from its file.
    std::vector<std::pair<std::string, std::string>> activeCredits() const;

    void setTerrainDisabled(bool disabled) { terrainDisabled_.store(disabled); }
    // The tile for the key composed from the sources: the top opaque tile,
    // with the masked tiles above it blended over it (the lowest first, on
    // the background colour when no opaque tile lies under them), or the
    // blank tile when no source has the key; the background picture while
    // the terrain is disabled.
    Ref<UIImage> loadImageFromSource(const std::string& key);

private:
    mutable std::mutex sourcesLock_;
    std::vector<Ref<MapSourceAbstract>> mapSources_;
    std::atomic<bool> terrainDisabled_ {false};
};

} // namespace app
