#pragma once

#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIAlertViewDelegate.h"

// A modal message with buttons. The cancel button, when there is one, has
// index 0 and the other buttons follow in order. show() hands the alert to the
// AlertPresenter, which keeps it while it is on screen.
class UIAlertView : public NSObject {
public:
    // `delegate` is not retained. Null titles are left out.
    UIAlertView(Ref<NSString> title, Ref<NSString> message, UIAlertViewDelegate* delegate,
                Ref<NSString> cancelButtonTitle, std::vector<Ref<NSString>> otherButtonTitles);

    NSString* title() const noexcept { return title_.get(); }
    NSString* message() const noexcept { return message_.get(); }
    UIAlertViewDelegate* delegate() const noexcept { return delegate_; }
    long numberOfButtons() const noexcept { return static_cast<long>(buttonTitles_.size()); }
    // Raises NSRangeException for an index that names no button.
    NSString* buttonTitleAtIndex(long buttonIndex) const;
    // -1 without a cancel button.
    long cancelButtonIndex() const noexcept { return cancelButtonIndex_; }
    bool isVisible() const noexcept { return visible_; }

    void show();
    // What a user's tap on a button does: the alert leaves the screen, then
    // the delegate hears of it. Raises NSRangeException for an index that names
    // no button; does nothing when the alert is not on screen.
    void tapButtonAtIndex(long buttonIndex);

private:
    const Ref<NSString> title_;
    const Ref<NSString> message_;
    UIAlertViewDelegate* const delegate_;
    std::vector<Ref<NSString>> buttonTitles_;
    long cancelButtonIndex_ = -1;
    bool visible_ = false;
};
