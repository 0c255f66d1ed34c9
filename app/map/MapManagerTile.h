#pragma once

#include <functional>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"

class CALayer;

namespace app {
class MapSourceList;
}

// A raster tile the map manager places: the layer it shows in, whose anchor
// point is its top-left corner (the manager moves it by its position).
class MapManagerTile : public NSObject {
public:
    virtual CALayer* layer() const = 0;
};

// How the map manager gets its raster tiles made and loaded. The tile side
// installs its own (setShared); until then a stand-in runs jobs on a queue of
// its own and makes tiles that show nothing.
class MapTileServices {
public:
    // What a tile covers: the south-west corner and spans in degrees. The key
    // of a chart tile is the path of its picture.
    struct Request {
        std::string key;
        double latitude = 0;
        double longitude = 0;
        double span = 0;
        double spanH = 0;
    };

    virtual ~MapTileServices() = default;

    // Runs the job on the tile queue.
    virtual void enqueue(std::function<void()> job) = 0;
    // A new tile added to `parent` with the frame `rect`, its content loading
    // started: in the background from `sources` for a map tile, in the
    // foreground (on top) from the picture at the key's path for a chart.
    virtual Ref<MapManagerTile> startTile(const Request& request, CALayer* parent, CGRect rect, bool inBackground,
                                          app::MapSourceList* sources) = 0;

    static MapTileServices* shared();
    // Null goes back to the stand-in. The services outlive their users.
    static void setShared(MapTileServices* services);
};
