/*
 * Keeps the derived fields of the aircraft state in step and smooths what is displayed. The
 * setters turn one measurement into its dependents, the readers choose the best valid value, and
 * snapshot gathers both into the published copy. Smoothing runs in two stages: updateSmoothCourse
 * and updateSmoothVerticalSpeed work out a step per tick towards the present values, and
 * interpolateCourse adds those steps to the displayed ones. Nothing here locks, so the caller has
 * to guard a shared instance.
 */
#include "app/sensors/SensorsState.h"

#include <cmath>

namespace {

// Into [0, 360) by one turn at most.
double foldOnce(double degrees)
{
    if (degrees < 0)
        return degrees + 360;
    if (degrees >= 360)
        return degrees - 360;
    return degrees;
}

constexpr double kTicksPerStep = 25;  // one second of 0.04 s ticks

}  // namespace

void SensorsState::setVerticalSpeed(double value)
{
    // The comparison is with the stored value: from 0, a reading of 0.3 is put to 0, and so is the
    // next 0.3; from 0.5, the same 0.3 is shrinking and is kept.
    bool growingNoise = std::fabs(value) > std::fabs(verticalSpeedMPS) && std::fabs(value) <= 0.35;
    verticalSpeedMPS = growingNoise ? 0 : value;
    updateSmoothVerticalSpeed();
}

// Uses the variation held at this moment; a later setMagneticVariation leaves both headings as
// they are until the next heading is set.
void SensorsState::setTrueHeading(double degrees)
{
    trueHeading = degrees;
    magneticHeading = foldOnce(degrees - magneticVariation);
    isHeadingValid = true;
}

void SensorsState::setMagneticHeading(double degrees)
{
    magneticHeading = degrees;
    trueHeading = foldOnce(degrees + magneticVariation);
    isHeadingValid = true;
}

// An offset of 10 hPa adds 280 ft, or 85.344 m. The offset is applied only when this runs, and
// isPressureValid is left to the caller.
void SensorsState::setRawPressureAltitude(double metres)
{
    rawAirPressureAltitude = metres;
    // 28 ft for each hectopascal of the altimeter setting.
    calibratedAirPressureAltitude = static_cast<float>(metres + pressureOffsethPa * 28 * 0.3048);
}

void SensorsState::setMagneticVariation(double degrees)
{
    // A not-a-number value would fail both comparisons in foldOnce, pass straight through and
    // spoil the headings and the magnetic course.
    if (std::isnan(degrees)) {
        isMagneticVariationKnown = false;
        return;
    }
    magneticVariation = degrees;
    isMagneticVariationKnown = true;
}

double SensorsState::magneticCourse() const
{
    double magnetic = course - magneticVariation;
    if (magnetic < 0)
        magnetic += 360;
    else if (magnetic > 360)
        magnetic -= 360;
    return magnetic;
}

double SensorsState::bestSpeed() const
{
    return isAirspeedValid ? airspeed : speed;
}

double SensorsState::bestAltitude() const
{
    return isPressureValid ? calibratedAirPressureAltitude : altitude;
}

double SensorsState::displayedVerticalSpeed() const
{
    return isRateOfClimbValid ? lastVertSpeed : 0;
}

double SensorsState::bestTrueHeading() const
{
    return isHeadingValid ? trueHeading : course;
}

double SensorsState::bestMagneticHeading() const
{
    return isHeadingValid ? magneticHeading : magneticCourse();
}

bool SensorsState::accuracyValidForNav() const
{
    return isLocationValid && horizontalAccuracy > -1 && horizontalAccuracy < 5000;
}

bool SensorsState::accuracyValidForSpeedAndCourse() const
{
    return isLocationValid && horizontalAccuracy > -1 && horizontalAccuracy < 100;
}

bool SensorsState::courseIsValid() const
{
    return speed >= 1.2 && horizontalAccuracy > -1 && horizontalAccuracy < 100;
}

int SensorsState::accuracyLevel() const
{
    if (!isLocationValid || horizontalAccuracy == 8000 || horizontalAccuracy == -1)
        return 0;
    // The && chain binds before the conditional, so it is the whole test for level 4: accuracies
    // of 8 m and 12 m give 4, while 60 m and 12 m give 3.
    if (accuracyValidForSpeedAndCourse())
        return verticalAccuracy >= 0 && verticalAccuracy < 100 && horizontalAccuracy < 50 ? 4 : 3;
    return accuracyValidForNav() ? 2 : 1;
}

SensorsSnapshot SensorsState::snapshot() const
{
    SensorsSnapshot s;
    s.latitude = latitude;
    s.longitude = longitude;
    s.timestamp = GPSTimestamp;
    s.horizontalAccuracy = horizontalAccuracy;
    s.verticalAccuracy = verticalAccuracy;
    s.isLocationValid = isLocationValid;
    s.isValidForNav = accuracyValidForNav();
    s.isValidForSpeedAndCourse = accuracyValidForSpeedAndCourse();
    s.accuracyLevel = accuracyLevel();
    s.trueCourse = course;
    s.magneticCourse = magneticCourse();
    // The displayed course and the vertical speed are smoothed values; speeds and altitudes go out
    // unsmoothed, not as lastSpeed and lastAltitude.
    s.displayedCourse = lastCourse;
    s.magneticVariation = magneticVariation;
    s.isMagneticVariationKnown = isMagneticVariationKnown;
    s.isCourseValid = courseIsValid();
    s.groundSpeed = speed;
    s.airspeed = airspeed;
    s.bestSpeed = bestSpeed();
    s.isAirspeedValid = isAirspeedValid;
    s.verticalSpeed = displayedVerticalSpeed();
    s.isRateOfClimbValid = isRateOfClimbValid;
    s.gpsAltitude = altitude;
    s.pressureAltitude = calibratedAirPressureAltitude;
    s.bestAltitude = bestAltitude();
    s.groundElevation = groundAltitude;
    s.isPressureValid = isPressureValid;
    s.pitch = pitch;
    s.roll = roll;
    s.slip = slip;
    s.isAttitudeValid = isAttitudeValid;
    s.trueHeading = bestTrueHeading();
    s.magneticHeading = bestMagneticHeading();
    s.isHeadingValid = isHeadingValid;
    return s;
}

bool SensorsState::getAltitude(double& accuracy, double& value, bool& isFromPressure)
{
    accuracy = verticalAccuracy;
    isFromPressure = isPressureValid;
    if (!isPressureValid && (altitude < -500 || altitude > 60000))
        altitude = 0;
    value = bestAltitude();
    return verticalAccuracy < 300;
}

void SensorsState::updateSmoothCourse()
{
    // Takes the short way round: from 350 to 10 the difference is -340, which becomes 20, and the
    // step is 20 / 25 * 0.85 = 0.68 degrees a tick.
    double d = course - lastCourse;
    while (d > 180)
        d -= 360;
    while (d < -180)
        d += 360;
    if (std::fabs(d) > 0.25) {
        courseStep = d / kTicksPerStep * 0.85;
    } else {
        courseStep = 0;
        lastCourse = course;
    }

    if (std::fabs(speed - lastSpeed) > 0.1) {
        speedStep = (speed - lastSpeed) / kTicksPerStep;
    } else {
        speedStep = 0;
        lastSpeed = speed;
    }

    // Following bestAltitude makes a change between GPS and pressure glide too: 1500 to 1450 m
    // gives -2 m a tick.
    double target = bestAltitude();
    if (std::fabs(target - lastAltitude) >= 1) {
        altitudeStep = (target - lastAltitude) / kTicksPerStep;
    } else {
        altitudeStep = 0;
        lastAltitude = target;
    }
}

void SensorsState::updateSmoothVerticalSpeed()
{
    if (!isRateOfClimbValid)
        return;
    bool growingNoise = std::fabs(verticalSpeedMPS) > std::fabs(lastVertSpeed) && std::fabs(verticalSpeedMPS) <= 0.3;
    double target = growingNoise ? 0 : verticalSpeedMPS;
    vertSpeedStep = (target - lastVertSpeed) / kTicksPerStep;
}

SensorsState::Tick SensorsState::interpolateCourse()
{
    Tick tick;
    // A step is added on each tick without looking at the target; it stays the same until an
    // update method or clearSmoothing changes it.
    if (courseStep != 0) {
        lastCourse += courseStep;
        while (lastCourse > 360)
            lastCourse -= 360;
        while (lastCourse < 0)
            lastCourse += 360;
        tick.anyChanged = true;
    }
    if (speedStep != 0) {
        lastSpeed += speedStep;
        tick.anyChanged = true;
    }
    if (vertSpeedStep != 0) {
        lastVertSpeed += vertSpeedStep;
        tick.verticalSpeedChanged = true;
        tick.anyChanged = true;
    }
    if (altitudeStep != 0) {
        lastAltitude += altitudeStep;
        tick.anyChanged = true;
    }
    return tick;
}

// Only the display fields are cleared; the measurements stay, so the next updates set off from 0
// towards them.
void SensorsState::clearSmoothing()
{
    lastCourse = courseStep = 0;
    lastSpeed = speedStep = 0;
    lastVertSpeed = vertSpeedStep = 0;
    lastAltitude = altitudeStep = 0;
}
