/*
 * Holds two retained colours and works out the end points of the gradient between them from the
 * last axis set.
 */
#include "qlx/draw/BaseGradientColor.h"

#include <cmath>
#include <numbers>

BaseGradientColor::BaseGradientColor(BaseColor* startColor, BaseColor* endColor)
    : startColor_(retain(startColor)), endColor_(retain(endColor))
{
}

BaseGradientColor::~BaseGradientColor()
{
    release(startColor_);
    release(endColor_);
}

void BaseGradientColor::setAxis(double halfLength, double angle)
{
    halfLength_ = halfLength;
    angle_ = angle;
}

void BaseGradientColor::axisPoints(BasePoint* start, BasePoint* end) const
{
    // The point (0, L) rotated by the angle, then moved by ∓L along y.
    const double radians = angle_ * std::numbers::pi / 180.0;
    // Half-length 100 and angle 90 give x = -100 and y near 0, so the axis runs from about (-100,
    // -100) to (-100, 100): the angle moves it but never tilts it.
    const double x = -halfLength_ * std::sin(radians);
    const double y = halfLength_ * std::cos(radians);
    if (start)
        *start = {x, y - halfLength_};
    if (end)
        *end = {x, y + halfLength_};
}

const char* BaseGradientColor::className() const { return "BaseGradientColor"; }
