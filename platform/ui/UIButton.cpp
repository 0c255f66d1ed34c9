#include "platform/ui/UIButton.h"

#include "platform/ui/UIFlatStyle.h"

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

void UIButton::drawRect(CGRect rect)
{
    if (UIImage* background = backgroundImageForState(state()))
        background->drawInRect(rect);
    else if (type_ == UIButtonTypeRoundedRect)
        UIFlatStyle::stroke(rect, isHighlighted() ? UIFlatStyle::dimText : UIFlatStyle::tint, 1, 6);
    if (type_ == UIButtonTypeInfoLight || type_ == UIButtonTypeInfoDark || type_ == UIButtonTypeDetailDisclosure) {
        const CGRect ring = CGRectInset(rect, 2, 2);
        UIFlatStyle::stroke(ring, UIFlatStyle::tint, 1.5, ring.size.width / 2);
        UIFlatStyle::text("i", ring, UIFont::boldSystemFontOfSize(13).get(), UIFlatStyle::tint, NSTextAlignmentCenter);
    }
    if (UIImage* image = imageForState(state())) {
        const CGSize size = image->size();
        image->drawInRect({{CGRectGetMidX(rect) - size.width / 2, CGRectGetMidY(rect) - size.height / 2}, size});
    }
}
