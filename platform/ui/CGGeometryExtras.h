#pragma once

#include "platform/graphics/CGGeometry.h"

// The geometry calls the screens use beyond those of the drawing stand-in.
inline CGFloat CGRectGetMidX(CGRect r) { return r.origin.x + r.size.width / 2; }
inline CGFloat CGRectGetMidY(CGRect r) { return r.origin.y + r.size.height / 2; }
inline CGFloat CGRectGetWidth(CGRect r) { return CGRectStandardize(r).size.width; }
inline CGFloat CGRectGetHeight(CGRect r) { return CGRectStandardize(r).size.height; }

inline CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy) { return {{r.origin.x + dx, r.origin.y + dy}, r.size}; }

inline CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy)
{
    return {{r.origin.x + dx, r.origin.y + dy}, {r.size.width - 2 * dx, r.size.height - 2 * dy}};
}

inline bool CGPointEqualToPoint(CGPoint a, CGPoint b) { return a.x == b.x && a.y == b.y; }
inline bool CGSizeEqualToSize(CGSize a, CGSize b) { return a.width == b.width && a.height == b.height; }
inline bool CGRectEqualToRect(CGRect a, CGRect b)
{
    return CGPointEqualToPoint(a.origin, b.origin) && CGSizeEqualToSize(a.size, b.size);
}

inline bool operator==(CGPoint a, CGPoint b) { return CGPointEqualToPoint(a, b); }
inline bool operator==(CGSize a, CGSize b) { return CGSizeEqualToSize(a, b); }
inline bool operator==(CGRect a, CGRect b) { return CGRectEqualToRect(a, b); }
