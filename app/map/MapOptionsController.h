// MapOptionsController: the root of the map options, opened from the
// tablet's map button and the phone's edit toolbar. Its modes are the night
// brightness (applied to the whole screen at once), the map tiles on or off
// and the elevation profile under the map, each written as it changes; its
// settings lead to the waypoint, airspace, widget, map, background and
// obstacle options. Main thread only.
#pragma once

#include "app/map/AbstractOptionsTableController.h"

class UINavigationController;
class UISlider;

class MapOptionsController : public AbstractOptionsTableController {
public:
    static constexpr char kBrightnessKey[] = "brightness";
    static constexpr char kElevationGraphKey[] = "elevationGraph";
    // Below this a screen dimmed by an overlay would be all but black.
    static constexpr float kMinimumOverlayBrightness = 0.1f;

    // A new screen titled "kMapOptions" at the root of a new navigation
    // controller with a black bar; without a context, over the shared map
    // state (the tablet's map button), and the shared map manager unless
    // one is given.
    static Ref<UINavigationController> tempController(const AppContext* context = nullptr, MapManager* maps = nullptr);

    explicit MapOptionsController(const AppContext* context = nullptr, MapManager* maps = nullptr);
    UISlider* brightnessSlider();

    void viewWillAppear(bool animated) override;

private:
    void changed(const FormRow& row);
    void brightnessChanged(float value);
};
