/*
 * Creates, retains and releases colour spaces that carry nothing but their model; each create call
 * makes a new object, which the caller gives back with CGColorSpaceRelease.
 */
#include "platform/graphics/CGColorSpace.h"

#include "platform/graphics/CGObject.h"

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() { return cgCreated(new CGColorSpace(CGColorSpace::Model::rgb)); }
CGColorSpaceRef CGColorSpaceCreateDeviceGray() { return cgCreated(new CGColorSpace(CGColorSpace::Model::gray)); }

CGColorSpaceRef CGColorSpaceCreatePattern(CGColorSpaceRef)
{
    return cgCreated(new CGColorSpace(CGColorSpace::Model::pattern));
}

CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space) { return cgRetain(space); }
void CGColorSpaceRelease(CGColorSpaceRef space) { cgRelease(space); }
