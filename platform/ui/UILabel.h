#pragma once

#include "platform/ui/UITextContent.h"
#include "platform/ui/UIView.h"

// A read-only text.
class UILabel : public UIView, public UITextContent {
public:
    explicit UILabel(CGRect frame = CGRectZero);

    long numberOfLines() const noexcept { return numberOfLines_; }
    void setNumberOfLines(long lines) noexcept { numberOfLines_ = lines; }
    NSLineBreakMode lineBreakMode() const noexcept { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode) noexcept { lineBreakMode_ = mode; }

    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

private:
    long numberOfLines_ = 1;
    NSLineBreakMode lineBreakMode_ = NSLineBreakByTruncatingTail;
};
