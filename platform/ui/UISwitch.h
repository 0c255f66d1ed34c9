#pragma once

#include "platform/ui/UIControl.h"

// An on/off switch; a tap flips it and sends value-changed.
class UISwitch : public UIControl {
public:
    explicit UISwitch(CGRect frame = CGRectZero);

    bool isOn() const noexcept { return on_; }
    void setOn(bool on, bool animated = false);

    void drawRect(CGRect rect) override;
    std::string describeContents() const override { return on_ ? "on" : "off"; }

protected:
    void tapped(CGPoint point) override;

private:
    bool on_ = false;
};
