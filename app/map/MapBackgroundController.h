// MapBackgroundController: the colour under and between the map tiles
// ("noBackgroundColor": white, sea or checkerboard). Written when the screen
// leaves; the tiles are made again in the new colour. Main thread only.
#pragma once

#include "app/map/AbstractOptionsTableController.h"

class MapBackgroundController : public AbstractOptionsTableController {
public:
    static constexpr char kBackgroundKey[] = "noBackgroundColor";

    // A new screen titled "kBackgroundColor" over the given map manager (the shared one without).
    static Ref<MapBackgroundController> tempBackgroundController(const AppContext* context = nullptr,
                                                                 MapManager* maps = nullptr);

    explicit MapBackgroundController(const AppContext* context = nullptr, MapManager* maps = nullptr);

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};
