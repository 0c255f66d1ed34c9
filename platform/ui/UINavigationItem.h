#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIBarButtonItem.h"

// What a navigation bar shows for one screen.
class UINavigationItem : public NSObject {
public:
    NSString* title() const noexcept { return title_.get(); }
    void setTitle(Ref<NSString> title) noexcept { title_ = std::move(title); }
    UIBarButtonItem* leftBarButtonItem() const noexcept { return left_.get(); }
    void setLeftBarButtonItem(Ref<UIBarButtonItem> item) noexcept { left_ = std::move(item); }
    UIBarButtonItem* rightBarButtonItem() const noexcept { return right_.get(); }
    void setRightBarButtonItem(Ref<UIBarButtonItem> item) noexcept { right_ = std::move(item); }
    bool hidesBackButton() const noexcept { return hidesBackButton_; }
    void setHidesBackButton(bool hides) noexcept { hidesBackButton_ = hides; }

private:
    Ref<NSString> title_;
    Ref<UIBarButtonItem> left_;
    Ref<UIBarButtonItem> right_;
    bool hidesBackButton_ = false;
};
