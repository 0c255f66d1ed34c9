#pragma once

#include "platform/foundation/NSNotification.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

// The inclinometer under the instrument on a phone: a ball in a curved glass
// tube that moves sideways with the calibrated lateral acceleration. One
// shared view, moved to whichever instrument screen is showing.
class SlipballView : public UIView {
public:
    static SlipballView* sharedSlipball();

    explicit SlipballView(CGRect frame);
    ~SlipballView() override;

    // From "AccelerationUpdate": twice the posting manager's lateral acceleration.
    void updateValue(NSNotification* notification);
    float acceleration() const noexcept { return acceleration_; }
    // The ball picture's top-left corner (top-left coordinates); it is not
    // limited, so a large acceleration carries it beyond the tube.
    CGPoint ballOrigin() const;

    void drawRect(CGRect rect) override;

private:
    Ref<UIImage> glassTube_, ball_;
    float acceleration_ = 0;
    CGSize tubeSize_{};
    float halfTubeWidth_ = 0, halfBallSize_ = 0;
};
