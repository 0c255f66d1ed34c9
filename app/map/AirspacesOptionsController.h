// AirspacesOptionsController: the airspace classes the map shows, the
// altitude filter (at or up to a flight level, or all) and the airspaces'
// look (names, shading, on the elevation profile, the design). Read from
// "zonesFilteredMask" (class bits, bit 29 the "up to" mode, bit 30 the
// names), "zonesAlt", "airspaces", "airspaceShading" and
// "airspacesOnElevation" when the screen shows; written when it leaves,
// with "UnitsChanged" posted so that the map follows. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/map/AbstractOptionsTableController.h"

class AirspacesOptionsController : public AbstractOptionsTableController {
public:
    static constexpr uint32_t kUpToFlag = 0x20000000, kNamesFlag = 0x40000000;
    // The slider's value standing for every altitude.
    static constexpr int kAllAltitudes = 20;

    // The classes offered, in the order shown: name (localised, and the
    // picture's) and class code.
    struct AirspaceClass {
        const char* name;
        int code;
    };
    static std::span<const AirspaceClass> airspaceClasses();

    // A new screen titled "kAirspaceOptions".
    static Ref<AirspacesOptionsController> tempAirspacesOptionsController(const AppContext* context = nullptr);

    explicit AirspacesOptionsController(const AppContext* context = nullptr);

    // The filter's text for a slider value in the mode (0 at, 1 up to).
    static std::string filterText(double sliderValue, long mode);

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    uint32_t shownMask_ = 0;
};
