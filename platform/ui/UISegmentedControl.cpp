#include "platform/ui/UISegmentedControl.h"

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
