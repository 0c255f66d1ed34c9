#include "platform/ui/UITableViewCell.h"

#include "platform/ui/UIFlatStyle.h"
#include "platform/ui/UIGraphics.h"

namespace {

constexpr CGFloat padding = 10;
constexpr CGFloat accessoryWidth = 20;
constexpr CGFloat reorderWidth = 38;

}  // namespace

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(makeRef<UIView>(CGRectMake(0, 0, 320, 44))), textLabel_(makeRef<UILabel>()),
      imageView_(makeRef<UIImageView>())
{
    setBackgroundColor(UIColor::whiteColor());
    contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(contentView_);
    contentView_->addSubview(imageView_);
    textLabel_->setFont(UIFont::boldSystemFontOfSize(17));
    contentView_->addSubview(textLabel_);
    if (style != UITableViewCellStyleDefault) {
        detailTextLabel_ = makeRef<UILabel>();
        detailTextLabel_->setFont(UIFont::systemFontOfSize(style == UITableViewCellStyleSubtitle ? 14 : 17));
        detailTextLabel_->setTextColor(UIColor::colorWithRed(0.22, 0.33, 0.53, 1));
        if (style == UITableViewCellStyleValue1)
            detailTextLabel_->setTextAlignment(NSTextAlignmentRight);
        contentView_->addSubview(detailTextLabel_);
    }
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type)
{
    accessoryType_ = type;
    setNeedsLayout();
    setNeedsDisplay();
}

void UITableViewCell::setAccessoryView(Ref<UIView> view)
{
    if (accessoryView_)
        accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_)
        addSubview(accessoryView_);
    setNeedsLayout();
}

void UITableViewCell::setSelected(bool selected, bool)
{
    selected_ = selected;
    setNeedsDisplay();
}

// The cell takes its editing layout at once, as the system lays it out in
// the editing change's own animation.
void UITableViewCell::setEditing(bool editing, bool)
{
    editing_ = editing;
    setNeedsLayout();
    layoutIfNeeded();
}

void UITableViewCell::prepareForReuse() { setSelected(false); }

void UITableViewCell::layoutSubviews()
{
    CGSize size = bounds().size;
    CGFloat right = size.width;
    if (accessoryView_) {
        CGSize accessory = accessoryView_->frame().size;
        right -= accessory.width + padding;
        accessoryView_->setFrame({{right, (size.height - accessory.height) / 2}, accessory});
    } else if (accessoryType_ != UITableViewCellAccessoryNone) {
        right -= accessoryWidth + padding;
    }
    if (editing_ && showsReorderControl_)
        right = std::min(right, size.width - reorderWidth);
    contentView_->setFrame({{0, 0}, {right, size.height}});

    CGFloat x = padding;
    if (imageView_->image()) {
        CGSize image = imageView_->image()->size();
        CGFloat side = std::min(image.height, size.height);
        imageView_->setFrame({{x, (size.height - side) / 2}, {image.width * side / std::max<CGFloat>(1, image.height), side}});
        x = CGRectGetMaxX(imageView_->frame()) + padding;
    } else {
        imageView_->setFrame(CGRectZero);
    }
    CGFloat width = right - x - padding;
    switch (style_) {
    case UITableViewCellStyleDefault:
        textLabel_->setFrame({{x, 0}, {width, size.height}});
        break;
    case UITableViewCellStyleValue1:
    case UITableViewCellStyleValue2:
        textLabel_->setFrame({{x, 0}, {width * 0.55, size.height}});
        detailTextLabel_->setFrame({{x + width * 0.55, 0}, {width * 0.45, size.height}});
        break;
    case UITableViewCellStyleSubtitle:
        textLabel_->setFrame({{x, 2}, {width, size.height * 0.55}});
        detailTextLabel_->setFrame({{x, size.height * 0.55}, {width, size.height * 0.4}});
        break;
    }
}

std::string UITableViewCell::describeContents() const
{
    static const char* const accessories[] = {"", ">", "(i)", "✓"};
    std::string text = accessories[accessoryType_];
    if (selected_)
        text += text.empty() ? "selected" : " selected";
    return text;
}

void UITableViewCell::drawRect(CGRect rect)
{
    if (selected_ && selectionStyle_ != UITableViewCellSelectionStyleNone)
        UIFlatStyle::fill(rect, UIFlatStyle::selection);
    UIFlatStyle::fill({{rect.origin.x + padding, CGRectGetMaxY(rect) - 0.5}, {rect.size.width - padding, 0.5}},
                      UIFlatStyle::hairline);
    if (accessoryView_ || accessoryType_ == UITableViewCellAccessoryNone)
        return;
    const CGRect slot{{rect.size.width - accessoryWidth - padding, 0}, {accessoryWidth, rect.size.height}};
    switch (accessoryType_) {
    case UITableViewCellAccessoryDisclosureIndicator:
        UIFlatStyle::chevron(slot, UIFlatStyle::hairline);
        break;
    case UITableViewCellAccessoryDetailDisclosureButton: {
        const CGRect ring{{slot.origin.x, CGRectGetMidY(slot) - 10}, {20, 20}};
        UIFlatStyle::stroke(ring, UIFlatStyle::tint, 1.5, 10);
        UIFlatStyle::text("i", ring, UIFont::boldSystemFontOfSize(13).get(), UIFlatStyle::tint, NSTextAlignmentCenter);
        break;
    }
    case UITableViewCellAccessoryCheckmark: {
        CGContextRef context = UIGraphicsGetCurrentContext();
        const double x = slot.origin.x + 3, y = CGRectGetMidY(slot);
        CGContextSetRGBStrokeColor(context, UIFlatStyle::tint.r, UIFlatStyle::tint.g, UIFlatStyle::tint.b, 1);
        CGContextSetLineWidth(context, 2);
        CGContextBeginPath(context);
        CGContextMoveToPoint(context, x, y);
        CGContextAddLineToPoint(context, x + 5, y + 5);
        CGContextAddLineToPoint(context, x + 14, y - 6);
        CGContextStrokePath(context);
        break;
    }
    case UITableViewCellAccessoryNone:
        break;
    }
}
