#pragma once

#include "platform/foundation/NSString.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIStringDrawing.h"

class UIView;

// The text a view shows and how it looks: the string, its font, colour and
// alignment, held once for the label, the text field and the text view. Each
// setter asks the view to redraw; a null font or colour falls back to the
// system font and black.
class UITextContent {
public:
    UITextContent(const UITextContent&) = delete;
    UITextContent& operator=(const UITextContent&) = delete;

    NSString* text() const noexcept { return text_.get(); }
    void setText(Ref<NSString> text);
    UIFont* font() const noexcept { return font_.get(); }
    void setFont(Ref<UIFont> font);
    UIColor* textColor() const noexcept { return textColor_.get(); }
    // Virtual so that an input may let its colour follow something else.
    virtual void setTextColor(Ref<UIColor> color);
    NSTextAlignment textAlignment() const noexcept { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);

protected:
    // What text() answers when there is none: a label answers null, an input
    // the empty string.
    enum class NoText { null, emptyString };

    UITextContent(UIView& view, NoText noText);
    virtual ~UITextContent() = default;

private:
    UIView& view_;
    NoText noText_;
    Ref<NSString> text_;
    Ref<UIFont> font_ = UIFont::systemFontOfSize(17);
    Ref<UIColor> textColor_ = UIColor::blackColor();
    NSTextAlignment alignment_ = NSTextAlignmentLeft;
};
