#pragma once

#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CTFont.h"

// A font by family name and size in points; the drawing layer maps the name to
// an installed face.
class UIFont : public NSObject {
public:
    static Ref<UIFont> fontWithName(const std::string& name, double pointSize);
    static Ref<UIFont> systemFontOfSize(double pointSize);
    static Ref<UIFont> boldSystemFontOfSize(double pointSize);
    static Ref<UIFont> italicSystemFontOfSize(double pointSize);

    const std::string& fontName() const noexcept { return name_; }
    double pointSize() const noexcept { return pointSize_; }
    bool isBold() const noexcept { return bold_; }
    // The installed face it maps to, found on first use; null when none is installed.
    CTFontRef ctFont() const;
    ~UIFont() override;

private:
    UIFont(std::string name, double pointSize, bool bold);

    const std::string name_;
    const double pointSize_;
    const bool bold_;
    mutable CTFontRef ctFont_ = nullptr;
};
