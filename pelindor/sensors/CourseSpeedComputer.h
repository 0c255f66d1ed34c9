#pragma once

#include "qlx/core/BaseObject.h"

class AverageFilterFIR;
class AngleFilterFIR;

// Speed and course derived from successive positions, for sources without a
// trustworthy speed and course of their own: the speed from distance over
// time, the course from the bearing between positions, each smoothed over the
// last three samples. The course moves only while the smoothed speed is above
// 1.5 m/s, so a stationary aircraft keeps its last course.
class CourseSpeedComputer : public BaseObject {
public:
    CourseSpeedComputer();
    ~CourseSpeedComputer() override;
    const char* className() const override;

    void reset();
    // Degrees and seconds since 1970; a negative time stands for now. A time
    // not after the previous one is ignored.
    void add(double latitude, double longitude, double timestamp);

    // Metres per second.
    double speed() const;
    // Degrees true, in [0, 360).
    double course() const;

private:
    double lastLat_ = 0;
    double lastLon_ = 0;
    double lastTimestamp_ = 0;
    bool first_ = true;
    AverageFilterFIR* speedFilter_;
    AngleFilterFIR* courseFilter_;
};
