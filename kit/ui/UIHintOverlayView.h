#pragma once

#include "platform/ui/UITextView.h"

// A rounded, dark panel with a hint's text over a form cell.
class UIHintOverlayView : public UIView {
public:
    explicit UIHintOverlayView(CGRect frame = CGRectZero);

    static Ref<UIHintOverlayView> hintViewWithText(Ref<NSString> text);

    UITextView* textView() const noexcept { return textView_.get(); }
    void setTextView(Ref<UITextView> textView);

private:
    Ref<UITextView> textView_;
};
