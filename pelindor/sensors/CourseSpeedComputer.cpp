#include "pelindor/sensors/CourseSpeedComputer.h"

#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/sensors/AngleFilterFIR.h"
#include "qlx/core/BaseDate.h"

namespace {

constexpr uint8_t kWindow = 3;
// Below this smoothed speed the bearing between positions is mostly noise.
constexpr double kCourseSpeed = 1.5;

}  // namespace

CourseSpeedComputer::CourseSpeedComputer()
    : speedFilter_(new AverageFilterFIR(kWindow)), courseFilter_(new AngleFilterFIR(kWindow))
{
    speedFilter_->reset();
    courseFilter_->reset();
}

CourseSpeedComputer::~CourseSpeedComputer()
{
    BaseObject::release(speedFilter_);
    BaseObject::release(courseFilter_);
}

const char* CourseSpeedComputer::className() const
{
    return "CourseSpeedComputer";
}

void CourseSpeedComputer::reset()
{
    lastLat_ = 0;
    lastLon_ = 0;
    lastTimestamp_ = 0;
    speedFilter_->reset();
    courseFilter_->reset();
    first_ = true;
}

void CourseSpeedComputer::add(double latitude, double longitude, double timestamp)
{
    if (timestamp < 0)
        timestamp = BaseDate::currentTime();
    if (timestamp <= lastTimestamp_)
        return;
    if (first_) {
        first_ = false;
    } else {
        const double distance = GeoUtilities::distanceBetween(latitude, longitude, lastLat_, lastLon_);
        speedFilter_->add(distance / (timestamp - lastTimestamp_));
        if (speedFilter_->value() > kCourseSpeed)
            courseFilter_->add(GeoUtilities::bearingBetween(lastLat_, lastLon_, latitude, longitude));
    }
    lastLat_ = latitude;
    lastLon_ = longitude;
    lastTimestamp_ = timestamp;
}

double CourseSpeedComputer::speed() const
{
    return speedFilter_->value();
}

double CourseSpeedComputer::course() const
{
    return courseFilter_->value();
}
