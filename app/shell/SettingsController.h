#pragma once

#include <string>

#include "platform/foundation/NSObject.h"

// The settings service of the shell: the user's units as conversion factors
// and texts, and the setting keys the other subsystems read. Every answer is
// read from the user defaults when asked, so a change made by the settings
// screen counts at once. Any thread.
class SettingsController : public NSObject {
public:
    // Posted (platform centre) when the settings screen closes after a unit change.
    static constexpr char kUnitsChangedNotification[] = "UnitsChanged";
    static constexpr char kUnitsChangedGPSNotification[] = "UnitsChangedGPS";

    // Keys written by the settings screens.
    static constexpr char kUnitsKey[] = "units";
    static constexpr char kRunwayUnitsKey[] = "runwayUnits";
    static constexpr char kHeightUnitKey[] = "heightUnit";
    static constexpr char kPressureUnitKey[] = "pressureUnit";
    static constexpr char kCoordinateModeKey[] = "coordinateMode";
    static constexpr char kCompassModeKey[] = "compassMode";
    static constexpr char kUseAlternateCourseAndSpeedKey[] = "useAlternateCourseAndSpeed";
    static constexpr char kEnableGPSBridgeKey[] = "enableGPSBridge";
    static constexpr char kEnableFlightRecorderKey[] = "enableFlightRecorder";
    static constexpr char kRunInBackgroundKey[] = "runInBackground";
    static constexpr char kDefaultEmailKey[] = "defaultEmail";
    static constexpr char kRunwaysFilterKey[] = "runwaysFilter";
    static constexpr char kPavedRunwayOnlyKey[] = "pavedRunwayOnly";
    static constexpr char kAutoAdjustObsKey[] = "autoAdjustObs";

    static SettingsController* sharedController();

    // Metres per distance unit: 1852 (nm, "units" 0 and any unknown value),
    // 1609.344 (sm, 1) or 1000 (km, 2).
    double distanceFactor() const;
    std::string distanceUnit() const;
    // Speed units per metre per second: knots, miles per hour or km/h, with "units".
    double speedFactor() const;
    std::string speedUnit() const;
    // Units per metre: 1 for metres ("heightUnit" 1), else 3.2808399 for feet.
    double heightFactor() const;
    std::string heightUnit() const;
    // Runway lengths, the same factors by "runwayUnits".
    double lengthFactor() const;
    // Units per hectopascal: 0.0295300586467 for inHg ("pressureUnit" 1), else 1.
    double pressureFactor() const;
    std::string pressureUnit() const;
    bool autoAdjustObs() const;

    // The stored integer (a boolean as 0 or 1), 0 when missing or not a number.
    static long long integerForKey(const char* key);
    static bool boolForKey(const char* key);

private:
    SettingsController() = default;
};
