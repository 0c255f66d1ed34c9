// The day's loads of the current aircraft and the figures computed from
// them: zero-fuel and take-off weight and centre of gravity, checked against
// the maximum weights and the envelope. An in-memory document (never saved)
// whose content mirrors the load stations of a weight-and-balance working
// copy, lists counted from 0 without templates, each load starting unset:
//   "WB.weightsLocations.1_seats"   rows of seats {"~tag", "weight"}
//   "WB.weightsLocations.2_fuel"    tanks {"~tag", "volume"} (fuel unit)
//   "WB.weightsLocations.3_baggage" and "4_misc" {"~tag", "weight"}
// Entry n corresponds to entry n + 1 of the profile's list, which holds the arm.
#pragma once

#include <utility>
#include <vector>

#include "qlx/document/BaseDocument.h"

class BaseDrawPath;
class UnitsAircraftProfile;
class WBAircraftProfile;

class WBCalculation : public BaseDocument {
public:
    // Retains both and builds the loads and the envelope polygon.
    WBCalculation(WBAircraftProfile* wbProfile, UnitsAircraftProfile* unitsProfile);
    ~WBCalculation() override;

    const char* className() const override;

    // The profile and the loads together into the chosen units, or back into
    // kilograms and centimetres (fuel as kilograms).
    void convertToDisplayUnits();
    void convertToInternalUnits();
    // Fills the four figures in the present units; a zero zero-fuel weight
    // leaves the take-off figures as they were.
    void compute();

    bool isTakeOffWeightWithinLimit();
    // The landing limit serves as the zero-fuel limit.
    bool isZeroFuelWeightWithinLimit();
    bool isTakeOffInsideEnvelope() const;
    bool isZeroFuelInsideEnvelope() const;

    bool inInternalUnits() const { return inInternalUnits_; }
    float takeOffArm() const { return takeOffArm_; }
    float takeOffWeight() const { return takeOffWeight_; }
    float zeroFuelArm() const { return zeroFuelArm_; }
    float zeroFuelWeight() const { return zeroFuelWeight_; }
    WBAircraftProfile* wbProfile() const { return wbProfile_; }
    UnitsAircraftProfile* unitsProfile() const { return unitsProfile_; }
    const BaseDrawPath* envelopePath() const { return envelopePath_; }
    // The profile's envelope points (arm, weight), entry 0 left out.
    std::vector<std::pair<float, float>> envelopePoints() const;

private:
    // A new path of the envelope points, closed (owned by the caller).
    BaseDrawPath* newEnvelopePath() const;
    void buildLoads();
    void convertLoads(bool toInternal);

    bool inInternalUnits_ = true;
    float takeOffArm_ = 0;
    float takeOffWeight_ = 0;
    float zeroFuelArm_ = 0;
    float zeroFuelWeight_ = 0;
    WBAircraftProfile* wbProfile_;
    UnitsAircraftProfile* unitsProfile_;
    BaseDrawPath* envelopePath_ = nullptr;
};
