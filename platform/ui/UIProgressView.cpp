#include "platform/ui/UIProgressView.h"

#include <algorithm>
#include <cmath>

void UIProgressView::setProgress(float progress)
{
    progress_ = std::clamp(progress, 0.0f, 1.0f);
    setNeedsDisplay();
}

std::string UIProgressView::describeContents() const
{
    return std::to_string(static_cast<int>(std::lround(progress_ * 100))) + "%";
}
