/*
 * Builds a 2-D transform step by step and maps points with it. Each new rotation or translation
 * acts on the point before the steps already in the transform.
 */
#include "qlx/core/BaseAffineTransform.h"

#include <cmath>
#include <numbers>

void affineTransformIdentity(BaseAffineTransform& transform)
{
    transform = {1, 0, 0, 1, 0, 0};
}

void affineTransformRotate(BaseAffineTransform& transform, double angle)
{
    if (angle == 0)
        return;
    double theta = angle * std::numbers::pi / 180;
    double cosine = std::cos(theta);
    double sine = std::sin(theta);
    // The new b needs the old a, and the new d the old c, so all four are read from a copy. The
    // translation is unaffected.
    const BaseAffineTransform t = transform;
    transform.a = t.a * cosine + t.b * sine;
    transform.b = t.b * cosine - t.a * sine;
    transform.c = t.c * cosine + t.d * sine;
    transform.d = t.d * cosine - t.c * sine;
}

void affineTransformTranslate(BaseAffineTransform& transform, double x, double y)
{
    // The offset passes through the matrix first: after a 90 degree turn, (5, 7) adds (-7, 5).
    transform.tx += transform.a * x + transform.b * y;
    transform.ty += transform.c * x + transform.d * y;
}

void affineTransformApply(BasePoint& result, const BaseAffineTransform& transform, const BasePoint& point)
{
    const BasePoint p = point;
    result.x = transform.a * p.x + transform.b * p.y + transform.tx;
    result.y = transform.c * p.x + transform.d * p.y + transform.ty;
}
