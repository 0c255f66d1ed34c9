// The detector's inputs as a test sets them (header only, not part of the
// library).
#pragma once

#include "app/navplan/FlightLogValues.h"
#include "app/navplan/GPSEventsController.h"
#include "app/sensors/SensorsGeodesy.h"
#include "platform/foundation/NSMutableDictionary.h"

// Values a test sets one by one.
class FakeInputs : public GPSEventsController::Inputs {
public:
    bool isReplay() const override { return replay; }
    bool getLatitude(double& lat, double& lon, double& accuracy) const override
    {
        lat = latitude;
        lon = longitude;
        accuracy = horizontalAccuracy;
        return valid;
    }
    bool getAltitude(double& accuracy, double& altitude, bool& isFromPressure) override
    {
        accuracy = verticalAccuracy;
        altitude = this->altitudeValue;
        isFromPressure = false;
        return accuracy >= 0 && accuracy < 300;
    }
    double altitude() const override { return altitudeValue; }
    double speed() const override { return speedValue; }
    double groundElevation() const override { return ground; }
    Ref<NSDictionary> nearestAirfield() const override
    {
        if (!hasAirfield)
            return nullptr;
        Ref<NSMutableDictionary> airfield = NSMutableDictionary::dictionaryWithCapacity(2);
        FlightLogValues::putDouble(airfield.get(), "current_distance",
                     SensorsGeodesy::calcDistanceInMetersFromLon(longitude, latitude, airfieldLon, airfieldLat));
        FlightLogValues::putDouble(airfield.get(), "waypoint_elevation", airfieldElevation * 3.2808399);
        return airfield;
    }
    void setDistanceFlown(double metres) override { distanceShown = metres; }
    Ref<NSDictionary> findAirportAtCurrentPosition() const override { return airportHere ? nearestAirfield() : nullptr; }

    bool replay = false, valid = true;
    double latitude = 46, longitude = 7, horizontalAccuracy = 5, verticalAccuracy = 7;
    double altitudeValue = 500, speedValue = 0, ground = -9999;
    bool hasAirfield = false, airportHere = false;
    double airfieldLat = 46, airfieldLon = 7, airfieldElevation = 0;
    double distanceShown = -1;
};
