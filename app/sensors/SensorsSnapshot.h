#pragma once

#include <string>

// The aircraft's state as the sensors manager publishes it on the main
// thread: one consistent copy, typed, in metres, metres per second, degrees
// and hectopascals. Screens read this instead of asking the manager value by
// value, so that one refresh never mixes two fixes.
struct SensorsSnapshot {
    // What delivers the position: the playing replay, else the first
    // connected source that has a fix.
    struct Source {
        // The adapter's class ("InputAdapterSystemGPS"); empty for none.
        std::string name;
        // Its make and model, as the sensors screens show them ("X-Plane Flight simulator").
        std::string title;
        // Fed by a flight simulator on another machine.
        bool isSimulator = false;
        // A recorded flight played back.
        bool isReplay = false;
    };

    // Position.
    double latitude = 0, longitude = 0;
    double timestamp = 0;  // seconds since 1970
    double horizontalAccuracy = -1, verticalAccuracy = -1;
    bool isLocationValid = false;
    // The accuracy is good enough to navigate, and to trust course and speed.
    bool isValidForNav = false;
    bool isValidForSpeedAndCourse = false;
    // 0 (no fix) to 4 (good horizontal and vertical accuracy).
    int accuracyLevel = 0;

    // Track: true over ground, magnetic, and as displayed (smoothed).
    double trueCourse = 0, magneticCourse = 0, displayedCourse = 0;
    // East positive; the last known one when the model knows none here.
    double magneticVariation = 0;
    bool isMagneticVariationKnown = false;
    bool isCourseValid = false;

    // Speeds: over ground, through the air, and the one to show (airspeed
    // when known, else ground speed); climb positive.
    double groundSpeed = 0, airspeed = 0, bestSpeed = 0;
    bool isAirspeedValid = false;
    double verticalSpeed = 0;
    bool isRateOfClimbValid = false;

    // Altitudes: the satellites', the calibrated pressure altitude, the one
    // to show (pressure when known, else the satellites'), and the ground's.
    double gpsAltitude = 0, pressureAltitude = 0, bestAltitude = 0, groundElevation = 0;
    bool isPressureValid = false;

    // Attitude.
    double pitch = 0, roll = 0, slip = 0;
    bool isAttitudeValid = false;
    double trueHeading = 0, magneticHeading = 0;
    bool isHeadingValid = false;

    Source source;
};
