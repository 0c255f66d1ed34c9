#pragma once

#include "platform/foundation/NSString.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIStringDrawing.h"
#include "platform/ui/UIView.h"

// A read-only text.
class UILabel : public UIView {
public:
    explicit UILabel(CGRect frame = CGRectZero);

    NSString* text() const noexcept { return text_.get(); }
    void setText(Ref<NSString> text);
    UIFont* font() const noexcept { return font_.get(); }
    void setFont(Ref<UIFont> font);
    UIColor* textColor() const noexcept { return textColor_.get(); }
    void setTextColor(Ref<UIColor> color);
    NSTextAlignment textAlignment() const noexcept { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    long numberOfLines() const noexcept { return numberOfLines_; }
    void setNumberOfLines(long lines) noexcept { numberOfLines_ = lines; }
    NSLineBreakMode lineBreakMode() const noexcept { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode) noexcept { lineBreakMode_ = mode; }

    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

private:
    Ref<NSString> text_;
    Ref<UIFont> font_ = UIFont::systemFontOfSize(17);
    Ref<UIColor> textColor_ = UIColor::blackColor();
    NSTextAlignment alignment_ = NSTextAlignmentLeft;
    long numberOfLines_ = 1;
    NSLineBreakMode lineBreakMode_ = NSLineBreakByTruncatingTail;
};
