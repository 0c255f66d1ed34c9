#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIImage.h"

// What a tab bar shows for one screen.
class UITabBarItem : public NSObject {
public:
    UITabBarItem(Ref<NSString> title, Ref<UIImage> image, long tag)
        : title_(std::move(title)), image_(std::move(image)), tag_(tag)
    {
    }

    NSString* title() const noexcept { return title_.get(); }
    void setTitle(Ref<NSString> title) noexcept { title_ = std::move(title); }
    UIImage* image() const noexcept { return image_.get(); }
    void setImage(Ref<UIImage> image) noexcept { image_ = std::move(image); }
    long tag() const noexcept { return tag_; }
    NSString* badgeValue() const noexcept { return badgeValue_.get(); }
    void setBadgeValue(Ref<NSString> badge) noexcept { badgeValue_ = std::move(badge); }

private:
    Ref<NSString> title_;
    Ref<UIImage> image_;
    long tag_;
    Ref<NSString> badgeValue_;
};
