#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// A colour in device RGB, components 0–1.
class UIColor : public NSObject {
public:
    static Ref<UIColor> colorWithRed(double red, double green, double blue, double alpha);
    static Ref<UIColor> colorWithWhite(double white, double alpha);
    static Ref<UIColor> blackColor();
    static Ref<UIColor> whiteColor();
    static Ref<UIColor> grayColor();
    static Ref<UIColor> lightGrayColor();
    static Ref<UIColor> redColor();
    static Ref<UIColor> blueColor();
    static Ref<UIColor> yellowColor();
    static Ref<UIColor> clearColor();

    double red() const noexcept { return red_; }
    double green() const noexcept { return green_; }
    double blue() const noexcept { return blue_; }
    double alpha() const noexcept { return alpha_; }

    Ref<UIColor> colorWithAlphaComponent(double alpha) const;

    // The fill, the stroke or both paints of the current graphics context.
    void setFill() const;
    void setStroke() const;
    void set() const;

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

private:
    UIColor(double red, double green, double blue, double alpha);

    const double red_, green_, blue_, alpha_;
};
