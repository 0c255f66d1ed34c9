#include "pelindor/terrain/GreatCircleWalk.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegree = M_PI / 180.0;

void unitVector(double longitude, double latitude, double out[3])
{
    const double phi = latitude * kDegree, lambda = longitude * kDegree;
    out[0] = std::cos(phi) * std::cos(lambda);
    out[1] = std::cos(phi) * std::sin(lambda);
    out[2] = std::sin(phi);
}

}  // namespace

GreatCircleWalk::GreatCircleWalk(double startLongitude, double startLatitude, double endLongitude,
                                 double endLatitude)
{
    double end[3];
    unitVector(startLongitude, startLatitude, start_);
    unitVector(endLongitude, endLatitude, end);
    const double cosArc = start_[0] * end[0] + start_[1] * end[1] + start_[2] * end[2];
    // The same arc as the point-by-point form: rounding can put the cosine of
    // an arc of no length just past 1.
    arc_ = std::acos(std::clamp(cosArc, -1.0, 1.0));
    const double sinArc = std::sin(arc_);
    for (int i = 0; i < 3; ++i)
        along_[i] = sinArc == 0 ? 0 : (end[i] - cosArc * start_[i]) / sinArc;
}

void GreatCircleWalk::start(double fraction, double step)
{
    cos_ = std::cos(fraction * arc_);
    sin_ = std::sin(fraction * arc_);
    stepCos_ = std::cos(step * arc_);
    stepSin_ = std::sin(step * arc_);
}

BasePoint GreatCircleWalk::next()
{
    const double x = cos_ * start_[0] + sin_ * along_[0];
    const double y = cos_ * start_[1] + sin_ * along_[1];
    const double z = cos_ * start_[2] + sin_ * along_[2];
    const double c = cos_ * stepCos_ - sin_ * stepSin_;
    sin_ = sin_ * stepCos_ + cos_ * stepSin_;
    cos_ = c;
    return {std::atan2(y, x) / kDegree, std::atan2(z, std::sqrt(x * x + y * y)) / kDegree};
}
