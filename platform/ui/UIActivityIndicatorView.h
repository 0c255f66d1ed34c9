#pragma once

#include <string>

#include "platform/ui/UIFlatStyle.h"
#include "platform/ui/UIView.h"

enum UIActivityIndicatorViewStyle : int {
    UIActivityIndicatorViewStyleWhiteLarge = 0,
    UIActivityIndicatorViewStyleWhite = 1,
    UIActivityIndicatorViewStyleGray = 2,
};

// The spinner of a wait without a known end: twelve spokes round a centre,
// drawn as a still frame while animating and not at all when stopped (with
// hidesWhenStopped, the default).
class UIActivityIndicatorView : public UIView {
public:
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style);

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const noexcept { return style_; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const noexcept { return animating_; }
    bool hidesWhenStopped() const noexcept { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    // The spokes, fading round the circle, for every spinner of the toolkit.
    static void drawSpinner(CGContextRef context, CGPoint centre, double radius, UIFlatColor ink);

    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

private:
    UIActivityIndicatorViewStyle style_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};
