/*
 * Keeps the map sources in drawing order and answers a tile by walking them from the top until an
 * opaque picture ends the search. The methods that change or read the list take one lock, and the
 * walk holds it while it asks the sources, so a reorder or toggle waits until one request has
 * gathered its tiles. The gathered pictures are blended after the lock is released. The terrain
 * flag is atomic and is read before the lock is taken.
 */
#include "app/map/MapSourceList.h"

#include <algorithm>

#include "app/map/MapTile.h"
#include "platform/ui/UIImage.h"

namespace app {

void MapSourceList::addSource(Ref<MapSourceAbstract> source)
{
    std::lock_guard<std::mutex> hold(sourcesLock_);
    mapSources_.push_back(std::move(source));
}

bool MapSourceList::moveSource(std::size_t from, std::size_t to)
{
    std::lock_guard<std::mutex> hold(sourcesLock_);
    // Both positions are checked before anything changes, so a refused move leaves the order as it
    // was.
    if (from >= mapSources_.size() || to >= mapSources_.size())
        return false;
    Ref<MapSourceAbstract> moved = mapSources_[from];
    mapSources_.erase(mapSources_.begin() + static_cast<std::ptrdiff_t>(from));
    // `to` is the position in the finished list: moving 0 to 2 in A, B, C erases A and inserts it
    // behind B, C. As `to` was below the old size, it is at most the end of the shortened list.
    mapSources_.insert(mapSources_.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    return true;
}

bool MapSourceList::setSourceActive(std::size_t index, bool flag)
{
    std::lock_guard<std::mutex> hold(sourcesLock_);
    return index < mapSources_.size() && mapSources_[index]->setActive(flag);
}

void MapSourceList::replaceSources(std::vector<Ref<MapSourceAbstract>> sources)
{
    std::lock_guard<std::mutex> hold(sourcesLock_);
    mapSources_ = std::move(sources);
}

bool MapSourceList::registerSource(Ref<MapSourceAbstract> source)
{
    std::lock_guard<std::mutex> hold(sourcesLock_);
    auto listed = std::find_if(mapSources_.begin(), mapSources_.end(),
                               [&](const Ref<MapSourceAbstract>& s) { return s->sourceName() == source->sourceName(); });
    // The listed source keeps its position, and the one passed in is not stored.
    if (listed != mapSources_.end())
        return (*listed)->setActive(true);
    mapSources_.insert(mapSources_.begin(), source);
    return source->setActive(true);
}

bool MapSourceList::removeSourceNamed(const std::string& name)
{
    std::lock_guard<std::mutex> hold(sourcesLock_);
    auto listed = std::find_if(mapSources_.begin(), mapSources_.end(),
                               [&](const Ref<MapSourceAbstract>& s) { return s->sourceName() == name; });
    if (listed == mapSources_.end())
        return false;
    mapSources_.erase(listed);
    return true;
}

std::vector<Ref<MapSourceAbstract>> MapSourceList::sources() const
{
    std::lock_guard<std::mutex> hold(sourcesLock_);
    return mapSources_;
}

std::vector<std::pair<std::string, std::string>> MapSourceList::activeCredits() const
{
    std::vector<std::pair<std::string, std::string>> credits;
    std::lock_guard<std::mutex> hold(sourcesLock_);
    for (const Ref<MapSourceAbstract>& source : mapSources_)
        if (source->isActive())
            if (std::optional<std::string> credit = source->mapCredit(); credit && !credit->empty())
                credits.emplace_back(source->sourceName(), *credit);
    return credits;
}

Ref<UIImage> MapSourceList::loadImageFromSource(const std::string& key)
{
    if (terrainDisabled_.load())
        return MapTile::imageWithDefaultBackgroundColor();
    std::vector<MapSourceAbstract::BlendEntry> collection;
    {
        std::lock_guard<std::mutex> hold(sourcesLock_);
        for (const Ref<MapSourceAbstract>& source : mapSources_) {
            Ref<UIImage> mask;
            Ref<UIImage> tile = source->requestTile(key, &mask);
            if (!tile)
                continue;
            // An opaque tile with nothing above it is the answer as it stands, so the common case
            // needs no blending.
            if (!mask && collection.empty())
                return tile;
            if (collection.empty())
                collection.reserve(10);
            // The lower a tile, the earlier it is drawn.
            collection.insert(collection.begin(), {tile, mask, false});
            // An opaque tile hides whatever lies below. It is already at the front of the
            // collection, so it is drawn first, under the masked ones.
            if (!mask)
                break;
        }
    }
    if (collection.empty())
        return MapSourceAbstract::blankImage();
    return MapSourceAbstract::blendImages(collection);
}

} // namespace app
