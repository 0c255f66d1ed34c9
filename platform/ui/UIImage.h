#pragma once

#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIGeometry.h"

// A picture with a size in points.
class UIImage : public NSObject {
public:
    static Ref<UIImage> imageWithSize(CGSize size, double scale = 1);

    CGSize size() const noexcept { return size_; }
    double scale() const noexcept { return scale_; }
    // The bundle name it was loaded by, empty for drawn pictures; tests read it back.
    const std::string& name() const noexcept { return name_; }

protected:
    UIImage(CGSize size, double scale, std::string name);

private:
    const CGSize size_;
    const double scale_;
    const std::string name_;
};
