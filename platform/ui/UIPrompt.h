#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// A modal question with buttons (an alert or an action sheet). Shown, it is
// handed to the AlertPresenter, which keeps it while it is on screen and
// answers it from the test's script.
class UIPrompt : public NSObject {
public:
    long numberOfButtons() const noexcept { return static_cast<long>(buttonTitles_.size()); }
    // Raises NSRangeException for an index that names no button.
    NSString* buttonTitleAtIndex(long buttonIndex) const;
    // The new button's index; nothing is added for a null title (-1).
    long addButtonWithTitle(Ref<NSString> title);
    bool isVisible() const noexcept { return visible_; }

    // What a user's tap on a button does: the prompt leaves the screen, then
    // its delegate hears of it. Raises NSRangeException for an index that
    // names no button; does nothing when the prompt is not on screen.
    void tapButtonAtIndex(long buttonIndex);

protected:
    explicit UIPrompt(std::string kind) : kind_(std::move(kind)) {}
    void present();
    // Takes it off the screen; false when it was not there.
    bool withdraw();
    // Tells the delegate; the prompt is off the screen.
    virtual void clickedButtonAtIndex(long buttonIndex) = 0;

private:
    const std::string kind_;  // for messages: "alert", "action sheet"
    std::vector<Ref<NSString>> buttonTitles_;
    bool visible_ = false;
};
