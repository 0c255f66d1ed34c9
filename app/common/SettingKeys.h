// SettingKeys: the names of the settings (platform user defaults) the
// settings screens write and the other areas read, and of the notifications
// that tell them the units may have changed.
#pragma once

struct SettingKeys {
    // Posted (platform centre) when the settings screen or a picker closes.
    static constexpr char kUnitsChangedNotification[] = "UnitsChanged";
    static constexpr char kUnitsChangedGPSNotification[] = "UnitsChangedGPS";

    static constexpr char kUnitsKey[] = "units";
    static constexpr char kRunwayUnitsKey[] = "runwayUnits";
    static constexpr char kHeightUnitKey[] = "heightUnit";
    static constexpr char kPressureUnitKey[] = "pressureUnit";
    static constexpr char kCoordinateModeKey[] = "coordinateMode";
    static constexpr char kCompassModeKey[] = "compassMode";
    static constexpr char kDisableDisclaimerKey[] = "disableDisclaimer";
    static constexpr char kAutoAdjustObsKey[] = "autoAdjustObs";
    static constexpr char kDisableNav1useLegKey[] = "disableNav1useLeg";
    static constexpr char kUseAlternateCourseAndSpeedKey[] = "useAlternateCourseAndSpeed";
    static constexpr char kEnableGPSBridgeKey[] = "enableGPSBridge";
    static constexpr char kRunInBackgroundKey[] = "runInBackground";
    static constexpr char kEnable3GDownloadKey[] = "enable3GDownload";
    static constexpr char kEnableWebsiteKey[] = "enableWebsite";
    static constexpr char kEnableDesktopSyncKey[] = "enableDesktopSync";
    static constexpr char kEnableFlightRecorderKey[] = "enableFlightRecorder";
    static constexpr char kDisableAutoFlightTimeKey[] = "disableAutoFlightTime";
    static constexpr char kDisableAutoBlockTimeKey[] = "disableAutoBlockTime";
    static constexpr char kEnableHiddenPointsSelectionKey[] = "enableHiddenPointsSelection";
    static constexpr char kAllowManualRotationsKey[] = "allowManualRotations";
    static constexpr char kTimeTotalAsDecimalKey[] = "timeTotalAsDecimal";
    static constexpr char kRawWeatherKey[] = "raw_weather";
    static constexpr char kDefaultEmailKey[] = "defaultEmail";
    // The runway filter: the index of its choice, and the paved-only switch.
    static constexpr char kRunwaysFilterKey[] = "runwaysFilter";
    static constexpr char kPavedRunwayOnlyKey[] = "pavedRunwayOnly";
};
