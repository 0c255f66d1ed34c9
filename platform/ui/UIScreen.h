#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"

// The device's display, sized by the device profile and turned with the
// interface orientation. Main thread only.
class UIScreen : public NSObject {
public:
    static UIScreen* mainScreen();

    CGRect bounds() const;
    // The bounds less the status bar when it is shown.
    CGRect applicationFrame() const;
    double scale() const;
    // The probe for scale, which the oldest systems lack.
    bool respondsToScale() const;

    // The probe for setBrightness:, which only some systems answer.
    bool respondsToSetBrightness() const;
    float brightness() const noexcept { return brightness_; }
    // Ignored where the system lacks the control.
    void setBrightness(float brightness);
    bool wantsSoftwareDimming() const noexcept { return wantsSoftwareDimming_; }
    void setWantsSoftwareDimming(bool wants) noexcept { wantsSoftwareDimming_ = wants; }

    // Back to full brightness without software dimming (tests).
    void reset() noexcept;

private:
    UIScreen() = default;

    float brightness_ = 1;
    bool wantsSoftwareDimming_ = false;
};
