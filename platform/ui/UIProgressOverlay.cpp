#include "platform/ui/UIProgressOverlay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIFlatStyle.h"
#include "platform/ui/UIGraphics.h"

namespace {

constexpr UIFlatColor kPanel{0.1, 0.1, 0.1, 0.8};
constexpr UIFlatColor kInk{1, 1, 1};
constexpr double kIndicatorRadius = 18;

void drawRing(CGContextRef context, CGPoint centre, float progress)
{
    CGContextSetRGBStrokeColor(context, kInk.r, kInk.g, kInk.b, 1);
    CGContextSetLineWidth(context, 2);
    CGContextStrokeEllipseInRect(
        context, {{centre.x - kIndicatorRadius, centre.y - kIndicatorRadius}, {2 * kIndicatorRadius, 2 * kIndicatorRadius}});
    if (progress <= 0)
        return;
    // Filled clockwise from twelve o'clock (y grows downwards here).
    const double start = -std::numbers::pi / 2;
    CGContextSetRGBFillColor(context, kInk.r, kInk.g, kInk.b, 1);
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, centre.x, centre.y);
    CGContextAddArc(context, centre.x, centre.y, kIndicatorRadius - 3, start, start + 2 * std::numbers::pi * progress, 0);
    CGContextClosePath(context);
    CGContextFillPath(context);
}

}  // namespace

UIProgressOverlay::UIProgressOverlay(CGRect frame) : UIView(frame)
{
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

Ref<UIProgressOverlay> UIProgressOverlay::showOverlayAddedTo(UIView* view, bool)
{
    Ref<UIProgressOverlay> overlay(new UIProgressOverlay(view->bounds()));
    view->addSubview(overlay);
    return overlay;
}

UIProgressOverlay* UIProgressOverlay::overlayForView(UIView* view)
{
    const auto& subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (auto* overlay = dynamic_cast<UIProgressOverlay*>(it->get()))
            return overlay;
    return nullptr;
}

void UIProgressOverlay::setMode(UIProgressOverlayMode mode)
{
    mode_ = mode;
    setNeedsDisplay();
}

void UIProgressOverlay::setLabelText(Ref<NSString> text)
{
    labelText_ = std::move(text);
    setNeedsDisplay();
}

void UIProgressOverlay::setProgress(float progress)
{
    progress_ = std::clamp(progress, 0.0f, 1.0f);
    setNeedsDisplay();
}

void UIProgressOverlay::hide(bool) { removeFromSuperview(); }

UIView* UIProgressOverlay::hitTest(CGPoint point) { return pointInside(point) && !isHidden() ? this : nullptr; }

void UIProgressOverlay::drawRect(CGRect)
{
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context)
        return;
    const CGRect b = bounds();
    const CGRect panel{{CGRectGetMidX(b) - panelSize / 2, CGRectGetMidY(b) - panelSize / 2}, {panelSize, panelSize}};
    UIFlatStyle::fill(panel, kPanel, 10);
    const bool labelled = labelText_ && !labelText_->text().empty();
    const CGPoint centre{CGRectGetMidX(panel), panel.origin.y + (labelled ? 48 : panelSize / 2)};
    if (mode_ == UIProgressOverlayModeIndeterminate)
        UIActivityIndicatorView::drawSpinner(context, centre, kIndicatorRadius, kInk);
    else
        drawRing(context, centre, progress_);
    if (labelled) {
        CGContextSetRGBFillColor(context, kInk.r, kInk.g, kInk.b, 1);
        const CGRect label = CGRectInset({{panel.origin.x, panel.origin.y + 90}, {panelSize, 44}}, 8, 0);
        UIStringDrawing::drawInRect(labelText_->text(), label, UIFont::boldSystemFontOfSize(13).get(),
                                    NSLineBreakByWordWrapping, NSTextAlignmentCenter);
    }
}

std::string UIProgressOverlay::describeContents() const
{
    std::string contents = labelText_ ? "\"" + labelText_->text() + "\"" : std::string();
    if (mode_ == UIProgressOverlayModeDeterminate)
        contents += (contents.empty() ? "" : " ") + std::to_string(static_cast<int>(std::lround(progress_ * 100))) + "%";
    return contents;
}
