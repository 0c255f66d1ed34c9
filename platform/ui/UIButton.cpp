#include "platform/ui/UIButton.h"

Ref<UIButton> UIButton::buttonWithType(UIButtonType type)
{
    bool info = type == UIButtonTypeInfoLight || type == UIButtonTypeInfoDark || type == UIButtonTypeDetailDisclosure;
    auto button = makeRef<UIButton>(info ? CGRectMake(0, 0, 22, 22) : CGRectZero);
    button->type_ = type;
    if (type == UIButtonTypeRoundedRect)
        button->titleLabel_->setTextColor(UIColor::colorWithRed(0, 0.48, 1, 1));
    return button;
}

UIButton::UIButton(CGRect frame) : UIControl(frame), titleLabel_(makeRef<UILabel>())
{
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    titleLabel_->setTextColor(UIColor::whiteColor());
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(15));
    addSubview(titleLabel_);
}

template <class T>
T* UIButton::lookup(const std::map<unsigned, Ref<T>>& values, unsigned state)
{
    auto it = values.find(state);
    if (it == values.end())
        it = values.find(UIControlStateNormal);
    return it == values.end() ? nullptr : it->second.get();
}

void UIButton::setTitle(Ref<NSString> title, unsigned state)
{
    titles_[state] = std::move(title);
    titleLabel_->setText(Ref<NSString>(currentTitle()));
}

NSString* UIButton::titleForState(unsigned state) const { return lookup(titles_, state); }

void UIButton::setImage(Ref<UIImage> image, unsigned state)
{
    images_[state] = std::move(image);
    setNeedsDisplay();
}

UIImage* UIButton::imageForState(unsigned state) const { return lookup(images_, state); }

void UIButton::setBackgroundImage(Ref<UIImage> image, unsigned state)
{
    backgrounds_[state] = std::move(image);
    setNeedsDisplay();
}

UIImage* UIButton::backgroundImageForState(unsigned state) const { return lookup(backgrounds_, state); }

void UIButton::layoutSubviews()
{
    titleLabel_->setFrame(bounds());
    titleLabel_->setText(Ref<NSString>(currentTitle()));
}

std::string UIButton::describeContents() const
{
    NSString* title = currentTitle();
    return title ? "\"" + title->text() + "\"" : std::string();
}
