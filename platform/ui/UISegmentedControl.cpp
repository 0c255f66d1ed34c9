#include "platform/ui/UISegmentedControl.h"

#include "platform/ui/UIFlatStyle.h"

UISegmentedControl::UISegmentedControl(std::vector<std::string> titles)
    : UIControl(CGRectMake(0, 0, 60.0 * static_cast<double>(titles.size()), 30)), titles_(std::move(titles))
{
}

std::string UISegmentedControl::titleForSegmentAtIndex(long index) const
{
    return index >= 0 && index < numberOfSegments() ? titles_[static_cast<std::size_t>(index)] : std::string();
}

void UISegmentedControl::setSelectedSegmentIndex(long index)
{
    selected_ = index >= 0 && index < numberOfSegments() ? index : noSegment;
    setNeedsDisplay();
}

void UISegmentedControl::tapped(CGPoint point)
{
    if (titles_.empty())
        return;
    auto index = static_cast<long>(point.x / (bounds().size.width / static_cast<double>(titles_.size())));
    if (index == selected_ || index < 0 || index >= numberOfSegments())
        return;
    setSelectedSegmentIndex(index);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

std::string UISegmentedControl::describeContents() const
{
    std::string text;
    for (long i = 0; i < numberOfSegments(); ++i) {
        std::string title = titles_[static_cast<std::size_t>(i)];
        text += (i ? " | " : "") + (i == selected_ ? "*" + title + "*" : title);
    }
    return text;
}

void UISegmentedControl::drawRect(CGRect rect)
{
    if (titles_.empty())
        return;
    const double width = rect.size.width / static_cast<double>(titles_.size());
    Ref<UIFont> font = UIFont::systemFontOfSize(13);
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        const CGRect segment{{rect.origin.x + width * static_cast<double>(i), rect.origin.y}, {width, rect.size.height}};
        const bool selected = static_cast<long>(i) == selected_;
        if (selected)
            UIFlatStyle::fill(segment, UIFlatStyle::tint);
        else if (i > 0)
            UIFlatStyle::fill({segment.origin, {1, segment.size.height}}, UIFlatStyle::tint);
        UIFlatStyle::text(titles_[i], segment, font.get(), selected ? UIFlatStyle::Color{1, 1, 1} : UIFlatStyle::tint,
                          NSTextAlignmentCenter);
    }
    UIFlatStyle::stroke(rect, UIFlatStyle::tint, 1, 4);
}
