// The World Magnetic Model: the declination (variation) at a position for a
// date, from the coefficients of the resource "WMM.COF" (the published
// layout). Single-precision synthesis to degree 12, after the published
// routine, with the terms that depend only on the time or only on the
// position kept from the last call.
//
// A coefficient file that is missing, malformed, truncated (a coefficient
// or the "9999" end line missing) or over degree 12 is refused as a whole:
// the manager then answers not-a-number, the "no known variation" of every
// caller.
#pragma once

#include <atomic>
#include <mutex>

#include "qlx/core/BaseObject.h"

class BaseDate;
class BaseString;

class MagneticDeclinationManager : public BaseObject {
public:
    static constexpr int kMaxDegree = 12;

    // The singleton over the resource "WMM.COF", created on first use.
    static MagneticDeclinationManager* sharedManager();

    // Loads the file at the path (the resource "WMM.COF" for null).
    explicit MagneticDeclinationManager(const BaseString* path);

    const char* className() const override;

    bool isLoaded() const { return loaded_; }
    float epoch() const { return epoch_; }
    const char* modelName() const { return name_; }

    // Degrees east positive; not-a-number within 0.001° of a pole, where the
    // horizontal field is below 100 nT, or without a model.
    double declinationAt(double longitude, double latitude, const BaseDate* date);

    struct Field {
        float declination;    // degrees, east positive
        float inclination;    // degrees, down positive
        float totalIntensity; // nT
    };
    // The synthesis itself, at a height above the ellipsoid in km and a
    // decimal year (extrapolated linearly outside the model's span). False
    // without a model.
    bool computeField(float longitude, float latitude, float altitudeKm, float decimalYear, Field* field);

private:
    bool load(const BaseString* path);
    void normalise();

    static std::atomic<MagneticDeclinationManager*> shared_;

    std::recursive_mutex lock_;
    bool loaded_ = false;
    float epoch_ = 0;
    char name_[32] = {};

    // c[m][n] = g(n, m), c[n][m - 1] = h(n, m); cd the yearly variations.
    float c_[13][13] = {};
    float cd_[13][13] = {};
    float tc_[13][13] = {};
    float k_[13][13] = {};
    float fn_[13] = {};
    float fm_[13] = {};
    // Legendre functions and derivatives; sines and cosines of m·longitude.
    float p_[13][13] = {};
    float dp_[13][13] = {};
    float pp_[13] = {};
    float sp_[13] = {};
    float cp_[13] = {};

    // The last inputs and the position terms derived from them.
    float lastTime_, lastAltitude_, lastLatitude_, lastLongitude_;
    float ct_ = 0, st_ = 0, r_ = 0, ca_ = 0, sa_ = 0;
};
