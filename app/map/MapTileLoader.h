#pragma once

#include "app/map/MapManagerTile.h"

// The map manager's tiles as the map shows them: MapTile layers whose
// pictures are made on the shared tile queue, where the manager's own jobs
// (the source scan) run too.
class MapTileLoader : public MapTileServices {
public:
    // The one loader (it lives for the run), handed to the map manager.
    static MapTileLoader* install();

    void enqueue(std::function<void()> job) override;
    Ref<MapManagerTile> startTile(const Request& request, CALayer* parent, CGRect rect, bool inBackground,
                                  app::MapSourceList* sources) override;
};
