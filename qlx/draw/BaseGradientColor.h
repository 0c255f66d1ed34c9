#pragma once

#include "qlx/core/BaseObject.h"
#include "qlx/core/BasePoint.h"
#include "qlx/draw/BaseColor.h"

// A two-colour linear gradient along an axis of a half-length and an angle.
class BaseGradientColor : public BaseObject {
public:
    BaseGradientColor(BaseColor* startColor, BaseColor* endColor);
    ~BaseGradientColor() override;

    void setAxis(double halfLength, double angle);
    BaseColor* startColor() const { return startColor_; }
    BaseColor* endColor() const { return endColor_; }
    // The axis ends: for the angle 0 from (0, 0) to (0, 2 × half-length).
    void axisPoints(BasePoint* start, BasePoint* end) const;

    const char* className() const override;

private:
    BaseColor* startColor_;
    BaseColor* endColor_;
    double halfLength_ = 100.0;
    double angle_ = 0.0;
};
