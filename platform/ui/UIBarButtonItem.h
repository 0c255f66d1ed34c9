#pragma once

#include <functional>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

enum UIBarButtonItemStyle : int {
    UIBarButtonItemStylePlain = 0,
    UIBarButtonItemStyleBordered = 1,
    UIBarButtonItemStyleDone = 2,
};

enum UIBarButtonSystemItem : int {
    UIBarButtonSystemItemDone = 0,
    UIBarButtonSystemItemCancel = 1,
    UIBarButtonSystemItemEdit = 2,
    UIBarButtonSystemItemFlexibleSpace = 5,
    UIBarButtonSystemItemFixedSpace = 6,
    UIBarButtonSystemItemAdd = 4,
    UIBarButtonSystemItemAction = 9,
    UIBarButtonSystemItemRefresh = 13,
};

// A button of a navigation bar or toolbar: a title, an image, a system item or
// a custom view, with an action.
class UIBarButtonItem : public NSObject {
public:
    using Action = std::function<void(UIBarButtonItem*)>;

    static Ref<UIBarButtonItem> itemWithTitle(Ref<NSString> title, UIBarButtonItemStyle style, Action action);
    static Ref<UIBarButtonItem> itemWithImage(Ref<UIImage> image, UIBarButtonItemStyle style, Action action);
    static Ref<UIBarButtonItem> itemWithSystemItem(UIBarButtonSystemItem item, Action action);
    static Ref<UIBarButtonItem> itemWithCustomView(Ref<UIView> view);

    NSString* title() const noexcept { return title_.get(); }
    void setTitle(Ref<NSString> title) noexcept { title_ = std::move(title); }
    UIImage* image() const noexcept { return image_.get(); }
    UIView* customView() const noexcept { return customView_.get(); }
    UIBarButtonItemStyle style() const noexcept { return style_; }
    // -1 when the item is not a system item.
    int systemItem() const noexcept { return systemItem_; }
    bool isSpace() const noexcept;
    bool isEnabled() const noexcept { return enabled_; }
    void setEnabled(bool enabled) noexcept { enabled_ = enabled; }
    double width() const noexcept { return width_; }
    void setWidth(double width) noexcept { width_ = width; }
    // The text the item shows: its title, or the system item's word.
    std::string displayText() const;

    // A tap on the item: its action, when enabled.
    void tap();

private:
    UIBarButtonItem() = default;

    Ref<NSString> title_;
    Ref<UIImage> image_;
    Ref<UIView> customView_;
    Action action_;
    UIBarButtonItemStyle style_ = UIBarButtonItemStylePlain;
    int systemItem_ = -1;
    bool enabled_ = true;
    double width_ = 0;
};
