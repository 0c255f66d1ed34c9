#pragma once

#include <functional>
#include <vector>

#include "platform/ui/UIView.h"

enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
};

enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

// A view that sends actions to targets on touches and value changes.
class UIControl : public UIView {
public:
    using Action = std::function<void(UIControl*)>;

    using UIView::UIView;

    // `target` only identifies the action for removeTarget.
    void addTarget(const void* target, Action action, unsigned events);
    void removeTarget(const void* target, unsigned events);
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const noexcept { return enabled_; }
    void setEnabled(bool enabled);
    bool isHighlighted() const noexcept { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isSelected() const noexcept { return selected_; }
    void setSelected(bool selected);
    unsigned state() const noexcept;

    // A tap: touch down, then touch up inside, then whatever the control does with it.
    void touchEnded(CGPoint point) override;

protected:
    // The control's own response to a tap, before the touch-up-inside actions.
    virtual void tapped(CGPoint) {}

private:
    struct Target {
        const void* target;
        Action action;
        unsigned events;
    };
    std::vector<Target> targets_;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool selected_ = false;
};
