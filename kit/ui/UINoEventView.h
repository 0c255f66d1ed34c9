#pragma once

#include "platform/ui/UIView.h"

// The night dimming of the whole screen. Where the screen's brightness can be
// set it is set (with software dimming, to go below the hardware's minimum);
// elsewhere a black, partly transparent view lies over everything on screen
// and lets every touch through. Main thread only.
class UINoEventView : public UIView {
public:
    // The one overlay, made on first use with the screen's bounds.
    static UINoEventView* sharedView();
    // Applies the stored "brightness", or (none stored) the screen's current
    // brightness where it can be set, else full brightness.
    static void applyBrightness();

    float fadeValue() const noexcept { return fadeValue_; }
    void setBrightness(float value);
    // Puts the overlay on top of the topmost visible window, or takes it away at full brightness.
    void refresh(NSObject* sender);

    UIView* hitTest(CGPoint point) override;

    explicit UINoEventView(CGRect frame);
    ~UINoEventView() override;

private:
    static bool hasBrightnessControl();
    // The frontmost window on screen (a hidden keyboard window is skipped),
    // or null.
    static UIWindow* frontWindow();

    float fadeValue_ = 1;
};
