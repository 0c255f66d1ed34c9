#pragma once

#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UIActionSheetDelegate.h"
#include "platform/ui/UIPrompt.h"

class UIBarButtonItem;
class UIView;

// A choice of actions: the destructive button first, then the others, then
// the cancel button last, each index fixed when the sheet is made. Where it
// was shown from is kept for reading back.
class UIActionSheet : public UIPrompt {
public:
    // `delegate` is not retained. Null titles are left out.
    UIActionSheet(Ref<NSString> title, UIActionSheetDelegate* delegate, Ref<NSString> cancelButtonTitle,
                  Ref<NSString> destructiveButtonTitle, std::vector<Ref<NSString>> otherButtonTitles);

    NSString* title() const noexcept { return title_.get(); }
    UIActionSheetDelegate* delegate() const noexcept { return delegate_; }
    // -1 when there is none.
    long cancelButtonIndex() const noexcept { return cancelButtonIndex_; }
    long destructiveButtonIndex() const noexcept { return destructiveButtonIndex_; }

    void showInView(UIView* view);
    void showFromBarButtonItem(UIBarButtonItem* item, bool animated);
    void showFromRect(CGRect rect, UIView* view, bool animated);
    // The view it was shown in or from, and the bar button it came from (nil when none).
    UIView* shownInView() const noexcept { return view_; }
    UIBarButtonItem* shownFromItem() const noexcept { return item_; }

    // The program closes it: the delegate hears only of the dismissal.
    void dismissWithClickedButtonIndex(long buttonIndex, bool animated);

private:
    void clickedButtonAtIndex(long buttonIndex) override;

    const Ref<NSString> title_;
    UIActionSheetDelegate* const delegate_;
    long cancelButtonIndex_ = -1;
    long destructiveButtonIndex_ = -1;
    UIView* view_ = nullptr;
    UIBarButtonItem* item_ = nullptr;
};
