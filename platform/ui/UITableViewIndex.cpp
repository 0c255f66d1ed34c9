#include "platform/ui/UITableViewIndex.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/UIFlatStyle.h"
#include "platform/ui/UITableView.h"

namespace {

constexpr double fullLineHeight = 14;

}  // namespace

UITableViewIndex::UITableViewIndex(UITableView* table) : UIView(CGRectZero), table_(table)
{
    setBackgroundColor(UIColor::clearColor());
}

void UITableViewIndex::setTitles(std::vector<std::string> titles)
{
    titles_ = std::move(titles);
    setNeedsDisplay();
}

// Titles share the strip's height when they cannot all have a full line.
double UITableViewIndex::lineHeight() const
{
    if (titles_.empty())
        return 0;
    return std::min(fullLineHeight, bounds().size.height / static_cast<double>(titles_.size()));
}

// The titles stand as one block in the middle of the strip.
double UITableViewIndex::top() const
{
    return (bounds().size.height - lineHeight() * static_cast<double>(titles_.size())) / 2;
}

CGRect UITableViewIndex::rectForTitleAtIndex(long index) const
{
    if (index < 0 || index >= static_cast<long>(titles_.size()))
        return CGRectZero;
    return {{0, top() + lineHeight() * static_cast<double>(index)}, {bounds().size.width, lineHeight()}};
}

long UITableViewIndex::indexOfTitleAtPoint(CGPoint point) const
{
    const double line = lineHeight();
    if (line <= 0 || !std::isfinite(point.y))
        return -1;
    const double row = std::floor((point.y - top()) / line);
    return row >= 0 && row < static_cast<double>(titles_.size()) ? static_cast<long>(row) : -1;
}

void UITableViewIndex::drawRect(CGRect)
{
    Ref<UIFont> font = UIFont::boldSystemFontOfSize(std::min(11.0, lineHeight()));
    for (std::size_t i = 0; i < titles_.size(); ++i)
        UIFlatStyle::text(titles_[i], rectForTitleAtIndex(static_cast<long>(i)), font.get(), UIFlatStyle::tint,
                          NSTextAlignmentCenter);
}

void UITableViewIndex::touchEnded(CGPoint point)
{
    const long index = indexOfTitleAtPoint(point);
    if (index >= 0)
        table_->scrollToSectionIndexTitle(index);
}

std::string UITableViewIndex::describeContents() const
{
    std::string text = "index";
    for (const auto& title : titles_)
        text += " " + title;
    return text;
}
