// The 2-D affine transform, a plain value record, and the functions that build
// and apply it (gradient shading in the drawing primitives). It maps (x, y) to
// (a·x + b·y + tx, c·x + d·y + ty).
#pragma once

#include "qlx/core/BasePoint.h"

struct BaseAffineTransform {
    double a;
    double b;
    double c;
    double d;
    double tx;
    double ty;
};

// a = d = 1, b = c = tx = ty = 0.
void affineTransformIdentity(BaseAffineTransform& transform);
// Multiplies the transform on the right by the rotation of `angle` degrees
// (counter-clockwise with y up), so the rotation applies before the transform.
// An angle of exactly 0 changes nothing.
void affineTransformRotate(BaseAffineTransform& transform, double angle);
// Applies the translation (x, y) before the transform.
void affineTransformTranslate(BaseAffineTransform& transform, double x, double y);
// The point mapped by the transform (result may be the point itself).
void affineTransformApply(BasePoint& result, const BaseAffineTransform& transform, const BasePoint& point);
