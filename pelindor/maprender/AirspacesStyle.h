// AirspacesStyle: the pens airspaces are drawn with. For every class code an
// inner band (the shading style, clip-inside so only its inner half shows)
// and an outline (the border style), in one of three designs chosen by the
// setting "airspaces"; the setting "airspaceShading" fills whole airspaces
// instead of drawing the band. Every change is announced with
// "AIRSPACES_STYLE_DID_UPDATE_NOTIFICATION".
//
// Threads: the settings change on the main thread while the grid worker
// looks styles up as it draws. A design is rebuilt under the process-wide
// airspace-drawing lock (AirspacesManager::drawingLock), which the worker
// holds for a whole cell, so it never draws with a freed style; the
// notification goes out after the lock is let go.
//
// The settings store holds the object while it observes:
// stopObservingSettings lets it go.
#pragma once

#include <atomic>
#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseStyle;

class AirspacesStyle : public BaseObject {
public:
    static constexpr int kClassSlots = 31;
    static constexpr int kLowerLimitSlots = 3;

    AirspacesStyle();
    ~AirspacesStyle() override;
    AirspacesStyle(const AirspacesStyle&) = delete;

    // Borrowed; null for a class without a style, or a code outside 0 to 30.
    // In design 2, class E takes its style from its lower limit's band.
    BaseStyle* shadingStyleFor(int zoneClass, int lowerLimitFeet) const;
    BaseStyle* borderStyleFor(int zoneClass, int lowerLimitFeet) const;
    bool shadingEnabled() const { return shadingSwitch_.load() > 0; }
    int design() const { return design_.load(); }

    void applyDesign(int design);
    void setShading(int shading);
    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override;
    void stopObservingSettings();

private:
    void releaseStyles();
    void buildDesign0();
    void buildDesign1();
    void buildDesign2();
    void postDidUpdate();

    BaseStyle* shading_[kClassSlots] = {};
    BaseStyle* border_[kClassSlots] = {};
    BaseStyle* shadingByLowerLimit_[kLowerLimitSlots] = {};
    BaseStyle* borderByLowerLimit_[kLowerLimitSlots] = {};
    std::atomic<int32_t> design_ {-1};
    std::atomic<int32_t> shadingSwitch_ {-1};
    std::atomic<bool> observing_ {false};
};
