#include "platform/ui/UIProgressView.h"

#include "platform/ui/UIFlatStyle.h"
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

void UIProgressView::drawRect(CGRect rect)
{
    const CGRect track{{rect.origin.x, CGRectGetMidY(rect) - 1}, {rect.size.width, 2}};
    UIFlatStyle::fill(track, UIFlatStyle::hairline);
    UIFlatStyle::fill({track.origin, {track.size.width * progress_, track.size.height}}, UIFlatStyle::tint);
}
