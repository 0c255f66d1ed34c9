#include "app/instruments/SlipballView.h"

#include <cmath>

#include "app/sensors/AccelerationManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIGraphics.h"

SlipballView* SlipballView::sharedSlipball()
{
    static SlipballView* const shared = keptForever(new SlipballView(CGRectMake(0, 55, 320, 40)));
    return shared;
}

SlipballView::SlipballView(CGRect frame)
    : UIView(frame), glassTube_(UIImage::imageNamed("glasstube")), ball_(UIImage::imageNamed("slipball"))
{
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    if (glassTube_)
        tubeSize_ = glassTube_->size();
    halfTubeWidth_ = static_cast<float>(frame.size.width / 2);
    halfBallSize_ = ball_ ? static_cast<float>(ball_->size().width / 2) : 0;
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](NSNotification* n) { updateValue(n); },
        NSString::stringWithUTF8String(AccelerationManager::kAccelerationUpdate).get(), nullptr);
    AccelerationManager::sharedManager();
}

SlipballView::~SlipballView() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void SlipballView::updateValue(NSNotification* notification)
{
    auto* manager = dynamic_cast<AccelerationManager*>(notification ? notification->object() : nullptr);
    if (!manager)
        manager = AccelerationManager::sharedManager();
    acceleration_ = static_cast<float>(2 * manager->accelerationX());
    setNeedsDisplay();
}

CGPoint SlipballView::ballOrigin() const
{
    return {halfTubeWidth_ - halfBallSize_ + acceleration_ * halfTubeWidth_ * 0.9,
            4 - 8 * std::fabs(acceleration_)};
}

void SlipballView::drawRect(CGRect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c)
        return;
    UIColor::lightGrayColor()->setFillInContext(c);
    CGContextFillRect(c, CGRectMake(0, 0, tubeSize_.width, tubeSize_.height));
    if (ball_)
        ball_->drawAtPoint(ballOrigin());
    if (glassTube_)
        glassTube_->drawAtPoint({0, 0});
}
