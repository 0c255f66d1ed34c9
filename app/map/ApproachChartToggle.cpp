/*
 * Keeps the list of alternative charts, the index of the current one and a button that steps
 * through them. setAltApproachCharts replaces the list and creates, shows or hides the button; a
 * tap runs toggleApproachChart, which names the next chart to the shared manager and then has the
 * map redrawn.
 */
#include "app/map/ApproachChartToggle.h"

#include <algorithm>

#include "app/map/ApproachChartsManager.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIView.h"

ApproachChartToggle::ApproachChartToggle(UIView& map, std::function<void()> redraw, std::function<void()> updateSoon)
    : map_(map), redraw_(std::move(redraw)), updateSoon_(std::move(updateSoon))
{
}

void ApproachChartToggle::showTitle(const std::string& name)
{
    // Both states get the same title, so that the text doesn't change while the button is pressed.
    Ref<NSString> title = NSString::stringWithUTF8String(name.c_str());
    button_->setTitle(title, UIControlStateNormal);
    button_->setTitle(title, UIControlStateHighlighted);
}

void ApproachChartToggle::setAltApproachCharts(const std::vector<std::string>& tags, const std::string& current)
{
    alternatives_ = tags;
    const auto found = std::find(alternatives_.begin(), alternatives_.end(), current);
    // A title not in the list gives -1, so the next tap steps to 0, the first alternative.
    chartIndex_ = found == alternatives_.end() ? -1 : static_cast<long>(found - alternatives_.begin());
    if (alternatives_.empty()) {
        if (button_)
            button_->setHidden(true);
        return;
    }
    // Made once and kept: later lists reuse the button, so its tap action is registered a single
    // time.
    if (!button_) {
        button_ = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button_->setFrame(CGRectMake(5, 220, 60, 40));
        button_->addTarget(this, [this](UIControl*) { toggleApproachChart(ApproachChartsManager::sharedManager()); },
                           UIControlEventTouchUpInside);
    }
    // Checked for each non-empty list, since the map may have gained or changed its parent since
    // the last one.
    if (UIView* parent = map_.superview(); parent && button_->superview() != parent)
        parent->addSubview(button_);
    showTitle(current);
    button_->setHidden(false);
}

void ApproachChartToggle::toggleApproachChart(ApproachChartsManager* charts)
{
    if (alternatives_.empty())
        return;
    // With three charts the index runs 0, 1, 2 and back to 0. The empty list was turned away
    // above, which keeps the modulus from being zero.
    chartIndex_ = (chartIndex_ + 1) % static_cast<long>(alternatives_.size());
    const std::string& name = alternatives_[static_cast<std::size_t>(chartIndex_)];
    showTitle(name);
    // The manager switches the chart before the redraw, so that the map draws the new one.
    if (charts)
        charts->setDisplayedChartName(name);
    redraw_();
}
