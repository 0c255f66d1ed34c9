#include "platform/ui/UIStyledBar.h"

void UIStyledBar::setBarStyle(UIBarStyle style)
{
    barStyle_ = style;
    setNeedsDisplay();
}
