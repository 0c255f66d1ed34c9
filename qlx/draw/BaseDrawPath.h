#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGPath.h"
#include "qlx/core/BaseObject.h"
#include "qlx/draw/BaseGeometry.h"
#include "qlx/draw/BaseStyle.h"

// A path built in single-precision coordinates straight into a platform path,
// then stroked or filled with a style.
class BaseDrawPath : public BaseObject {
public:
    BaseDrawPath();
    ~BaseDrawPath() override;

    void moveTo(float x, float y);
    void moveTo(double x, double y) { moveTo(static_cast<float>(x), static_cast<float>(y)); }
    void lineTo(float x, float y);
    void lineTo(double x, double y) { lineTo(static_cast<float>(x), static_cast<float>(y)); }
    void closePath();
    // Angles in degrees: 0 along +y, growing towards +x.
    void addArc(float x, float y, float startAngle, float endAngle, float radius, int reverse);
    void addArc(double x, double y, double startAngle, double endAngle, double radius, int reverse)
    {
        addArc(static_cast<float>(x), static_cast<float>(y), static_cast<float>(startAngle),
               static_cast<float>(endAngle), static_cast<float>(radius), reverse);
    }
    void addEllipseInRect(const BaseRect& rect);
    void addCircle(double x, double y, float radius);
    void addRect(const BaseRect& rect);
    void addRoundedRect(const BaseRect& rect, double radius);

    // The style may be null: the context's own state then applies.
    void stroke(CGContextRef context, const BaseStyle* style) const;
    void fill(CGContextRef context, const BaseStyle* style) const;

    BaseRect boundingBox() const;
    // Non-zero winding.
    bool containsPoint(double x, double y) const;

    CGPathRef path() const { return path_; }

private:
    CGMutablePathRef path_;
};
