#include "platform/ui/UIControl.h"

#include <algorithm>

void UIControl::addTarget(const void* target, Action action, unsigned events)
{
    targets_.push_back({target, std::move(action), events});
}

void UIControl::removeTarget(const void* target, unsigned events)
{
    for (auto& entry : targets_)
        if (entry.target == target)
            entry.events &= ~events;
    std::erase_if(targets_, [](const Target& entry) { return entry.events == 0; });
}

void UIControl::sendActionsForControlEvents(unsigned events)
{
    Ref<UIControl> keep(this);
    std::vector<Target> targets = targets_;  // an action may change the list
    for (const auto& entry : targets)
        if (entry.events & events)
            entry.action(this);
}

void UIControl::setEnabled(bool enabled)
{
    enabled_ = enabled;
    setNeedsDisplay();
}

void UIControl::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void UIControl::setSelected(bool selected)
{
    selected_ = selected;
    setNeedsDisplay();
}

unsigned UIControl::state() const noexcept
{
    return (highlighted_ ? UIControlStateHighlighted : 0u) | (enabled_ ? 0u : UIControlStateDisabled) |
           (selected_ ? UIControlStateSelected : 0u);
}

void UIControl::touchEnded(CGPoint point)
{
    if (!enabled_)
        return;
    Ref<UIControl> keep(this);
    setHighlighted(true);
    sendActionsForControlEvents(UIControlEventTouchDown);
    setHighlighted(false);
    tapped(point);
    sendActionsForControlEvents(UIControlEventTouchUpInside);
}
