#include "platform/ui/UIBarButtonItem.h"

Ref<UIBarButtonItem> UIBarButtonItem::itemWithTitle(Ref<NSString> title, UIBarButtonItemStyle style, Action action)
{
    Ref<UIBarButtonItem> item(new UIBarButtonItem);
    item->title_ = std::move(title);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

Ref<UIBarButtonItem> UIBarButtonItem::itemWithImage(Ref<UIImage> image, UIBarButtonItemStyle style, Action action)
{
    Ref<UIBarButtonItem> item(new UIBarButtonItem);
    item->image_ = std::move(image);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

Ref<UIBarButtonItem> UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItem systemItem, Action action)
{
    Ref<UIBarButtonItem> item(new UIBarButtonItem);
    item->systemItem_ = systemItem;
    item->style_ = systemItem == UIBarButtonSystemItemDone ? UIBarButtonItemStyleDone : UIBarButtonItemStyleBordered;
    item->action_ = std::move(action);
    return item;
}

Ref<UIBarButtonItem> UIBarButtonItem::itemWithCustomView(Ref<UIView> view)
{
    Ref<UIBarButtonItem> item(new UIBarButtonItem);
    item->customView_ = std::move(view);
    return item;
}

bool UIBarButtonItem::isSpace() const noexcept
{
    return systemItem_ == UIBarButtonSystemItemFlexibleSpace || systemItem_ == UIBarButtonSystemItemFixedSpace;
}

std::string UIBarButtonItem::displayText() const
{
    if (title_)
        return title_->text();
    switch (systemItem_) {
    case UIBarButtonSystemItemDone:
        return "Done";
    case UIBarButtonSystemItemCancel:
        return "Cancel";
    case UIBarButtonSystemItemEdit:
        return "Edit";
    case UIBarButtonSystemItemAdd:
        return "+";
    case UIBarButtonSystemItemRefresh:
        return "\u21BB";
    case UIBarButtonSystemItemAction:
        return "\u2197";
    default:
        return {};
    }
}

void UIBarButtonItem::tap()
{
    Ref<UIBarButtonItem> keep(this);
    if (enabled_ && action_)
        action_(this);
}
