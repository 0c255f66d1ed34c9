#pragma once

#include "platform/ui/UIButton.h"

// A button painted with a two-stop vertical gradient: rounded, bordered, and
// darker while highlighted. Type 0 is red, type 1 blue.
class GradientButton : public UIButton {
public:
    using UIButton::UIButton;

    void setGradientType(int type);
};
