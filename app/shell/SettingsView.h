// SettingsView: the translucent rounded panel behind an option panel, 15
// points inside the view's edges with corners of 10: black at 0.8 with a
// 5-point light grey rim. The shape is taken from the bounds at the first
// draw and kept, so a later change of size leaves it as it was.
#pragma once

#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UIView.h"

class SettingsView : public UIView {
public:
    static constexpr CGFloat kInset = 15;
    static constexpr CGFloat kCornerRadius = 10;
    static constexpr CGFloat kRimWidth = 5;

    explicit SettingsView(CGRect frame = CGRectZero);

    void drawRect(CGRect rect) override;

private:
    // The panel's rectangle, set at the first draw.
    bool shaped_ = false;
    CGRect panel_ = CGRectZero;
};
