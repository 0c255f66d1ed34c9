#include "app/map/MapTileLoader.h"

#include "app/map/MapTile.h"

MapTileLoader* MapTileLoader::install()
{
    static MapTileLoader* const shared = new MapTileLoader();
    // Again on every call: the manager's services may have been replaced since.
    MapTileServices::setShared(shared);
    return shared;
}

void MapTileLoader::enqueue(std::function<void()> job)
{
    MapTile::tilesOperationQueue()->addOperationWithBlock(std::move(job));
}

Ref<MapManagerTile> MapTileLoader::startTile(const Request& request, CALayer* parent, CGRect rect, bool inBackground,
                                             app::MapSourceList* sources)
{
    Ref<MapTile> tile = MapTile::tileForKey(request.key, request.latitude, request.longitude, request.span);
    if (request.spanH > 0)
        tile->setSpanH(request.spanH);
    tile->loadTileContentInLayer(parent, rect, inBackground, sources);
    return tile;
}
