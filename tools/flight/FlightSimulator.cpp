#include "tools/flight/FlightSimulator.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTick = 0.05;  // seconds of one integration step
constexpr double kGravity = 9.80665;
constexpr double kDegree = M_PI / 180;
constexpr double kMetresPerDegree = 6371000 * kDegree;
constexpr double kGlide = 3 * kDegree;

constexpr double kParked = 60;        // seconds at the apron, before and after
constexpr double kTaxiSpeed = 6;      // m/s
constexpr double kRotateSpeed = 30;   // m/s: past the 15.43 m/s of a take-off
constexpr double kClimbSpeed = 38;    // m/s
constexpr double kCruiseSpeed = 55;   // m/s
constexpr double kFinalSpeed = 33;    // m/s
constexpr double kClimbRate = 5;      // m/s
constexpr double kDescentRate = 4;    // m/s
constexpr double kRateOne = 3 * kDegree;  // rad/s, a standard-rate turn

struct Point {
    double north, east;  // metres from the landing threshold
};

Point along(Point from, double heading, double metres)
{
    return {from.north + metres * std::cos(heading * kDegree), from.east + metres * std::sin(heading * kDegree)};
}

double distance(Point a, Point b)
{
    return std::hypot(a.north - b.north, a.east - b.east);
}

double bearing(Point from, Point to)
{
    return std::atan2(to.east - from.east, to.north - from.north) / kDegree;
}

// The signed difference to `target` in (-180, 180].
double headingError(double heading, double target)
{
    double error = std::fmod(target - heading, 360.0);
    if (error > 180)
        error -= 360;
    if (error <= -180)
        error += 360;
    return error;
}

double approach(double value, double target, double maxStep)
{
    return value + std::clamp(target - value, -maxStep, maxStep);
}

enum class Phase { parked, taxiOut, lineUp, takeOffRoll, airborne, final, rollout, taxiIn, parkedAgain, done };

class Flight {
public:
    Flight(const FlightPlan& plan, double cruise) : plan_(plan), cruise_(cruise)
    {
        const Aerodrome& field = plan.aerodrome;
        runwayEnd_ = along({0, 0}, field.runwayHeading, field.runwayLength);
        apron_ = along(along(runwayEnd_, field.runwayHeading + 90, 200), field.runwayHeading, -150);
        touchdown_ = along({0, 0}, field.runwayHeading, 300);
        for (const FlightPlan::Offset& offset : plan.circuit)
            route_.push_back({offset.north * 1000, offset.east * 1000});
        route_.push_back(along({0, 0}, field.runwayHeading + 180, 16000));
        finalFix_ = along({0, 0}, field.runwayHeading + 180, 10000);
        route_.push_back(finalFix_);
        position_ = apron_;
        heading_ = field.runwayHeading;
        altitude_ = field.elevation;
    }

    bool done() const { return phase_ == Phase::done; }

    void tick()
    {
        const Aerodrome& field = plan_.aerodrome;
        double targetSpeed = 0, accel = 1, decel = 1.5, maxRate = 10 * kDegree, rateChange = 10 * kDegree;
        double targetHeading = heading_;
        bool steer = false;
        phaseTime_ += kTick;
        switch (phase_) {
        case Phase::parked:
        case Phase::parkedAgain:
            if (phaseTime_ >= kParked)
                next(phase_ == Phase::parked ? Phase::taxiOut : Phase::done);
            break;
        case Phase::taxiOut:
            targetSpeed = kTaxiSpeed;
            targetHeading = bearing(position_, runwayEnd_);
            steer = true;
            if (distance(position_, runwayEnd_) < 15)
                next(Phase::lineUp);
            break;
        case Phase::lineUp:
            targetHeading = field.runwayHeading + 180;
            steer = true;
            maxRate = 6 * kDegree;
            if (speed_ == 0 && std::fabs(headingError(heading_, targetHeading)) < 0.01 && phaseTime_ > 30)
                next(Phase::takeOffRoll);
            break;
        case Phase::takeOffRoll:
            targetSpeed = kRotateSpeed;
            accel = 2.5;
            if (speed_ >= kRotateSpeed)
                next(Phase::airborne);
            break;
        case Phase::airborne:
            fly(targetSpeed, targetHeading, steer, maxRate, rateChange);
            accel = 1;
            decel = 1;
            break;
        case Phase::final:
            targetSpeed = kFinalSpeed;
            decel = 0.5;
            targetHeading = bearing(position_, along(touchdown_, field.runwayHeading, 2000));
            steer = true;
            maxRate = kRateOne;
            rateChange = 1 * kDegree;
            break;
        case Phase::rollout:
            targetSpeed = kTaxiSpeed;
            decel = 2.5;
            if (speed_ <= kTaxiSpeed)
                next(Phase::taxiIn);
            break;
        case Phase::taxiIn: {
            const Point target = taxiBack_ == 0 ? runwayEnd_ : apron_;
            targetSpeed = distance(position_, target) < 10 && taxiBack_ == 1 ? 0 : kTaxiSpeed;
            targetHeading = bearing(position_, target);
            steer = speed_ > 0.5;
            if (taxiBack_ == 0 && distance(position_, target) < 30)
                taxiBack_ = 1;
            if (taxiBack_ == 1 && targetSpeed == 0 && speed_ == 0)
                next(Phase::parkedAgain);
            break;
        }
        case Phase::done:
            break;
        }

        speed_ = std::max(0.0, approach(speed_, targetSpeed, (targetSpeed > speed_ ? accel : decel) * kTick));
        const double wantedRate =
            steer ? std::clamp(headingError(heading_, targetHeading) * kDegree * 0.15, -maxRate, maxRate) : 0;
        turnRate_ = approach(turnRate_, wantedRate, rateChange * kTick);
        heading_ = std::fmod(heading_ + turnRate_ / kDegree * kTick + 360, 360);
        position_ = along(position_, heading_, speed_ * kTick);
        acceleration_ = (speed_ - previousSpeed_) / kTick;
        previousSpeed_ = speed_;

        if (airborne()) {
            verticalSpeed_ = approach(verticalSpeed_, wantedVerticalSpeed(), (phase_ == Phase::final ? 1 : 0.5) * kTick);
            altitude_ += verticalSpeed_ * kTick;
            if (phase_ == Phase::final && altitude_ <= field.elevation) {
                altitude_ = field.elevation;
                verticalSpeed_ = 0;
                turnRate_ = 0;
                next(Phase::rollout);
            }
        }
    }

    FlightSample sample(double time)
    {
        const Aerodrome& field = plan_.aerodrome;
        FlightSample s{};
        s.time = time;
        s.latitude = field.latitude + position_.north / kMetresPerDegree;
        s.longitude = field.longitude + position_.east / (kMetresPerDegree * std::cos(field.latitude * kDegree));
        s.altitude = altitude_;
        s.speed = speed_;
        s.course = heading_;
        s.verticalSpeed = verticalSpeed_;
        s.turnRate = turnRate_;
        s.acceleration = acceleration_;
        s.onGround = !airborne();
        s.bank = s.onGround ? 0 : std::atan(speed_ * turnRate_ / kGravity);
        s.pitch = s.onGround || speed_ <= 0 ? 0 : std::asin(std::clamp(verticalSpeed_ / speed_, -1.0, 1.0));
        s.rollRate = (s.bank - previousBank_) / sinceSample_;
        s.pitchRate = (s.pitch - previousPitch_) / sinceSample_;
        previousBank_ = s.bank;
        previousPitch_ = s.pitch;
        return s;
    }

    void setSinceSample(double seconds) { sinceSample_ = seconds; }

private:
    bool airborne() const { return phase_ == Phase::airborne || phase_ == Phase::final; }

    void next(Phase phase)
    {
        phase_ = phase;
        phaseTime_ = 0;
    }

    // Along the route at climb, cruise and descent speeds; onto the final
    // approach at the final fix.
    void fly(double& targetSpeed, double& targetHeading, bool& steer, double& maxRate, double& rateChange)
    {
        const Point target = route_[leg_];
        const bool toFinal = leg_ + 2 >= route_.size();
        targetHeading = bearing(position_, target);
        steer = altitude_ > plan_.aerodrome.elevation + 150;
        maxRate = kRateOne;
        rateChange = 1 * kDegree;
        if (toFinal)
            targetSpeed = leg_ + 1 == route_.size() ? kClimbSpeed : 45;
        else
            targetSpeed = altitude_ >= cruise_ - 5 ? kCruiseSpeed : kClimbSpeed;
        const double reach = leg_ + 1 == route_.size() ? 800 : 1500;
        if (distance(position_, target) < reach) {
            if (++leg_ == route_.size())
                next(Phase::final);
        }
    }

    double wantedVerticalSpeed() const
    {
        const double elevation = plan_.aerodrome.elevation;
        if (phase_ == Phase::final) {
            const double heading = plan_.aerodrome.runwayHeading * kDegree;
            const double toGo = std::max(0.0, (touchdown_.north - position_.north) * std::cos(heading) +
                                                  (touchdown_.east - position_.east) * std::sin(heading));
            const double glide = elevation + toGo * std::tan(kGlide) - 0.5;
            return std::clamp((glide - altitude_) / 2 - speed_ * std::tan(kGlide), -6.0, 2.0);
        }
        const bool toFinal = leg_ + 2 >= route_.size();
        const double target = toFinal ? elevation + distance(finalFix_, touchdown_) * std::tan(kGlide) : cruise_;
        return std::clamp((target - altitude_) / 10, -kDescentRate, kClimbRate);
    }

    const FlightPlan& plan_;
    const double cruise_;
    Point runwayEnd_, apron_, touchdown_, finalFix_;
    std::vector<Point> route_;
    std::size_t leg_ = 0;
    int taxiBack_ = 0;
    Phase phase_ = Phase::parked;
    double phaseTime_ = 0;
    Point position_;
    double heading_, altitude_;
    double speed_ = 0, previousSpeed_ = 0, acceleration_ = 0, turnRate_ = 0, verticalSpeed_ = 0;
    double previousBank_ = 0, previousPitch_ = 0, sinceSample_ = 1;
};

}  // namespace

double FlightSimulator::cruiseAltitude(const FlightPlan& plan)
{
    const Aerodrome& field = plan.aerodrome;
    double highest = field.elevation + 300;
    double north = 0, east = 0;
    std::vector<FlightPlan::Offset> legs = plan.circuit;
    legs.push_back({0, 0});
    for (const FlightPlan::Offset& to : legs) {
        for (int i = 0; i <= 200; ++i) {
            const double n = (north + (to.north - north) * i / 200) * 1000;
            const double e = (east + (to.east - east) * i / 200) * 1000;
            highest = std::max(highest, plan.terrain(field.longitude + e / (kMetresPerDegree *
                                                                              std::cos(field.latitude * kDegree)),
                                                     field.latitude + n / kMetresPerDegree));
        }
        north = to.north;
        east = to.east;
    }
    return std::ceil(std::max(highest + 600, field.elevation + 900) / 100) * 100;
}

std::vector<FlightSample> FlightSimulator::fly(const FlightPlan& plan, double startTime, double step)
{
    const long ticksPerSample = std::max(1L, std::lround(step / kTick));
    Flight flight(plan, cruiseAltitude(plan));
    flight.setSinceSample(ticksPerSample * kTick);
    std::vector<FlightSample> samples;
    for (long tick = 0; !flight.done(); ++tick) {
        if (tick % ticksPerSample == 0)
            samples.push_back(flight.sample(startTime + tick * kTick));
        flight.tick();
    }
    return samples;
}
