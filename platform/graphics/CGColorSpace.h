#pragma once

#include "platform/foundation/NSObject.h"

// Device RGB and grey, and the pattern space whose colours are patterns.
class CGColorSpace : public NSObject {
public:
    enum class Model { gray, rgb, pattern };
    explicit CGColorSpace(Model model) : model_(model) {}
    Model model() const { return model_; }
    int componentCount() const { return model_ == Model::rgb ? 3 : model_ == Model::gray ? 1 : 0; }

private:
    Model model_;
};

using CGColorSpaceRef = CGColorSpace*;

CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceCreateDeviceGray();
// The base space is not kept: only coloured patterns are drawn.
CGColorSpaceRef CGColorSpaceCreatePattern(CGColorSpaceRef base);
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
void CGColorSpaceRelease(CGColorSpaceRef space);
