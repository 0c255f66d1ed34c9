#pragma once

#include <string>

#include "platform/foundation/NSString.h"
#include "platform/ui/UIView.h"

enum UIProgressOverlayMode : int {
    // A spinning indicator: the wait has no known end.
    UIProgressOverlayModeIndeterminate = 0,
    // A ring filled to the progress.
    UIProgressOverlayModeDeterminate = 1,
};

// The panel a screen lays over its view while it waits for background work:
// an indicator and a label in a dark rounded square in the middle. It covers
// the whole view and takes every touch, so the screen below cannot be used.
class UIProgressOverlay : public UIView {
public:
    static constexpr CGFloat panelSize = 140;

    // A new overlay the size of the view, added on top of it.
    static Ref<UIProgressOverlay> showOverlayAddedTo(UIView* view, bool animated);
    // The topmost overlay shown over the view, none when there is none.
    static UIProgressOverlay* overlayForView(UIView* view);

    UIProgressOverlayMode mode() const noexcept { return mode_; }
    void setMode(UIProgressOverlayMode mode);
    NSString* labelText() const noexcept { return labelText_.get(); }
    void setLabelText(Ref<NSString> text);
    float progress() const noexcept { return progress_; }
    // 0 to 1, for the determinate mode.
    void setProgress(float progress);
    // Taken off its view; showing it again takes a new overlay.
    void hide(bool animated);

    UIView* hitTest(CGPoint point) override;
    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

private:
    explicit UIProgressOverlay(CGRect frame);

    UIProgressOverlayMode mode_ = UIProgressOverlayModeIndeterminate;
    Ref<NSString> labelText_;
    float progress_ = 0;
};
