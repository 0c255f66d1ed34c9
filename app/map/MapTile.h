#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "kit/ui/PLDLayer.h"
#include "app/map/MapManagerTile.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSOperation.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"

class UIColor;
class UIImage;

namespace app {
class MapSourceList;
}

// One square of the raster map background on screen: a layer in the map
// view's terrain layer whose picture is made on the shared tile queue, from
// the map sources or, for a calibrated chart, from a picture file. The map's
// background colour and the pictures made from it live here too, shared by
// the sources and tiles of the moving map.
//
// A job on the tile queue holds its tile, so a tile is never freed under a
// running job and nothing waits for one: the manager discards a tile it no
// longer shows, which cancels a pending job and drops the picture of a
// running one.
class MapTile : public MapManagerTile {
public:
    // The shared queue of tile pictures (and the start-up source scan): at
    // most two jobs at a time.
    static NSOperationQueue* tilesOperationQueue();
    // A new tile covering span × span degrees from its south-west corner.
    static Ref<MapTile> tileForKey(const std::string& key, double latitude, double longitude, double span);

    const std::string& tileKey() const noexcept { return tileKey_; }
    double latitude() const noexcept { return latitude_; }
    double longitude() const noexcept { return longitude_; }
    double spanW() const noexcept { return spanW_; }
    double spanH() const noexcept { return spanH_; }
    void setSpanH(double span) noexcept { spanH_ = span; }
    bool foreground() const noexcept { return foreground_; }
    // The tile's layer, made with the tile (main thread): 512 x 512, its
    // position the top-left corner.
    PLDLayer* layer() const override { return layer_.get(); }
    // The picture once made; nil until then. Any thread.
    Ref<UIImage> layerImage() const;
    bool hasPendingImageOperation() const;

    // Main thread. Gives the layer the rectangle, starts the picture (from
    // the sources for a background tile, from the picture file named by the
    // key otherwise) and puts the layer under the parent's other sublayers
    // (background) or over them (a chart).
    CALayer* loadTileContentInLayer(CALayer* parent, CGRect rect, bool inBackground, app::MapSourceList* sources);
    // Starts making the picture unless the tile has one; a job still
    // pending is replaced. The job holds `sources` (null for a chart).
    void loadFromManager(app::MapSourceList* sources);
    // Hands the picture to the layer on the main thread, without waiting.
    void renderLayerContent();
    void setPosition(CGPoint position);
    void setFrame(CGRect frame);
    // Main thread. The tile leaves the screen: its layer leaves its parent,
    // a pending job is cancelled and a running one's picture is dropped.
    void discard();
    bool discarded() const noexcept { return discarded_.load(); }

    // Made once from the setting "noBackgroundColor": 2 transparent, 1 the
    // sea colour, anything else white; kept until replaced.
    static Ref<UIColor> defaultBackgroundColor();
    // Replaces the kept colour (nil: rebuilt from the setting on the next
    // read) and drops the background picture made with the old one.
    static void setDefaultBackgroundColor(Ref<UIColor> colour);
    // A 32 x 32 picture of the background colour, kept until the colour changes.
    static Ref<UIImage> imageWithDefaultBackgroundColor();
    // What the map view paints behind its tiles, showing through transparent
    // ones: the picture "placeholder_pattern.png" repeated, made once; a plain
    // light grey (reported once) when the picture is missing.
    static Ref<UIColor> placeHolderColor();

protected:
    MapTile(std::string key, double latitude, double longitude, double span);

private:
    void produceImage(app::MapSourceList* sources, unsigned generation);

    const std::string tileKey_;
    const double latitude_, longitude_, spanW_;
    double spanH_;
    bool foreground_ = false;
    Ref<PLDLayer> layer_;
    // Serialises the making of this tile's picture.
    std::mutex renderLock_;
    // Guards the picture and the pending job, which the queue's workers and
    // the main thread share.
    mutable std::mutex stateLock_;
    Ref<UIImage> layerImage_;
    Ref<NSOperation> currentImageOperation_;
    unsigned operationGeneration_ = 0;
    std::atomic<bool> discarded_ {false};
};
