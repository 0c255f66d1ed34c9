#pragma once

#include "app/sensors/SensorsSnapshot.h"

// The one fused aircraft state the sensors manager keeps, with the display
// smoothing of its course, speed, altitude and vertical speed, and the rules
// that keep dependent fields consistent. Metres, metres per second, degrees,
// hectopascals and g. A plain value: the manager guards it with its lock and
// hands out copies, so a reader always sees one whole update.
struct SensorsState {
    // Only a flight simulator source fills it, and sets isValid while it does.
    struct EngineParams {
        bool isValid = false;
        double fuelTank1 = 0, fuelTank2 = 0, manifoldPressure = 0, fuelFlow = 0, fuelPressure = 0, oilPressure = 0,
               oilTemp = 0, CHT = 0, EGT = 0, batteryAmps = 0, batteryVolts = 0, engineRpm = 0;
    };
    // What one display tick changed.
    struct Tick {
        bool anyChanged = false;
        bool verticalSpeedChanged = false;
    };

    // Position fix.
    double latitude = 0, longitude = 0;
    double GPSTimestamp = 0;  // seconds since 1970
    double horizontalAccuracy = -1, verticalAccuracy = -1;
    double speed = 0;   // ground speed
    double course = 0;  // true course over ground
    double altitude = 0;
    bool isLocationValid = false;
    // East positive. Never not-a-number: where the model knows none the last
    // known value stays (0 before the first) and the flag says so.
    double magneticVariation = 0;
    bool isMagneticVariationKnown = false;
    double groundAltitude = 0;
    // Climb positive; written through setVerticalSpeed only.
    double verticalSpeedMPS = 0;
    bool isRateOfClimbValid = false;
    // Air data.
    double rawAirPressureAltitude = 0;
    double pressureOffsethPa = 0;
    float calibratedAirPressureAltitude = 0;
    bool isPressureValid = false;
    double airspeed = 0;
    bool isAirspeedValid = false;
    // Attitude.
    double pitch = 0, roll = 0;
    double slip = 0;
    double accelerationX = 0, accelerationY = 0, accelerationZ = 0;
    bool isAttitudeValid = false;
    double trueHeading = 0, magneticHeading = 0;
    bool isHeadingValid = false;
    EngineParams ep;

    // Display smoothing: the displayed values and what each tick adds.
    double lastCourse = 0, courseStep = 0;
    double lastSpeed = 0, speedStep = 0;
    double lastVertSpeed = 0, vertSpeedStep = 0;
    double lastAltitude = 0, altitudeStep = 0;

    // Derived setters.
    // A small value growing from a smaller one is noise and reads as 0.
    void setVerticalSpeed(double metresPerSecond);
    void setTrueHeading(double degrees);
    void setMagneticHeading(double degrees);
    void setRawPressureAltitude(double metres);
    // Not-a-number keeps the last known variation and marks it unknown.
    void setMagneticVariation(double degrees);

    // Readers.
    double magneticCourse() const;
    // Airspeed when known, else ground speed.
    double bestSpeed() const;
    // Pressure altitude when known, else the GPS altitude.
    double bestAltitude() const;
    double displayedVerticalSpeed() const;
    double bestTrueHeading() const;
    double bestMagneticHeading() const;
    bool accuracyValidForNav() const;
    bool accuracyValidForSpeedAndCourse() const;
    bool courseIsValid() const;
    // 0 (no fix) to 4 (good horizontal and vertical accuracy).
    int accuracyLevel() const;
    // The published copy of these values (its source left empty: the
    // manager knows which source stands).
    SensorsSnapshot snapshot() const;
    // A GPS altitude out of [-500, 60000] m is put to 0 here before it is
    // read; true when the vertical accuracy is below 300 m.
    bool getAltitude(double& accuracy, double& value, bool& isFromPressure);

    // Display smoothing: the steps towards the present values (every 1.25 s)
    // and one tick of 0.04 s.
    void updateSmoothCourse();
    void updateSmoothVerticalSpeed();
    Tick interpolateCourse();
    void clearSmoothing();
};
