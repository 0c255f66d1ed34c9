#pragma once

#include "platform/foundation/NSString.h"
#include "platform/ui/UIView.h"

// A yellow banner with black diagonal bands and an optional caption, red with
// a white shadow. Redraws when its bounds change.
class VectorStripedView : public UIView {
public:
    explicit VectorStripedView(CGRect frame = CGRectZero);

    NSString* displayText() const noexcept { return displayText_.get(); }
    void setDisplayText(Ref<NSString> text);

    void drawRect(CGRect rect) override;

private:
    Ref<NSString> displayText_;
};
