#include "kit/ui/UINoEventView.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

bool UINoEventView::hasBrightnessControl() { return UIScreen::mainScreen()->respondsToSetBrightness(); }

UINoEventView* UINoEventView::sharedView()
{
    static UINoEventView* const shared = [] {
        auto* view = keptForever(new UINoEventView(UIScreen::mainScreen()->bounds()));
        if (hasBrightnessControl()) {
            UIScreen::mainScreen()->setWantsSoftwareDimming(true);
        } else if (UIWindow* window = frontWindow()) {
            window->addSubview(Ref<UIView>(view));
        }
        return view;
    }();
    return shared;
}

// The overlay's set-up serves both kinds of system: with the control it is
// never on screen and refresh does nothing, so the observers are harmless, and
// the device a test configures may change after the one shared view exists.
UINoEventView::UINoEventView(CGRect frame) : UIView(frame)
{
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    auto* centre = NSNotificationCenter::defaultCenter();
    for (const char* name : {UIDeviceOrientationDidChangeNotification, UIKeyboardDidShowNotification})
        centre->addObserver(this, [this](NSNotification*) { refresh(nullptr); },
                            NSString::stringWithUTF8String(name).get(), nullptr);
}

UINoEventView::~UINoEventView() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void UINoEventView::applyBrightness()
{
    Ref<NSObject> stored =
        NSUserDefaults::standardUserDefaults()->objectForKey(NSString::stringWithUTF8String("brightness").get());
    float value = hasBrightnessControl() ? UIScreen::mainScreen()->brightness() : 1.0f;
    if (auto* number = dynamic_cast<NSNumber*>(stored.get()))
        value = static_cast<float>(number->doubleValue());
    sharedView()->setBrightness(value);
}

void UINoEventView::setBrightness(float value)
{
    fadeValue_ = value;
    if (hasBrightnessControl()) {
        UIScreen::mainScreen()->setWantsSoftwareDimming(true);
        UIScreen::mainScreen()->setBrightness(value);
        return;
    }
    if (value == 1.0f) {
        removeFromSuperview();
        return;
    }
    setBackgroundColor(UIColor::colorWithWhite(0, 1 - value));
    NSLog("New brightness value %f", value);
    if (!superview())
        refresh(nullptr);
}

void UINoEventView::refresh(NSObject*)
{
    if (hasBrightnessControl())
        return;
    if (fadeValue_ == 1.0f) {
        removeFromSuperview();
        return;
    }
    if (UIWindow* window = frontWindow()) {
        setFrame(CGRectMake(0, 0, 1024, 1024));
        window->addSubview(Ref<UIView>(this));
    }
}

UIWindow* UINoEventView::frontWindow()
{
    std::vector<UIWindow*> windows = UIApplication::sharedApplication()->windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!(*it)->isHidden())
            return *it;
    }
    return nullptr;
}

UIView* UINoEventView::hitTest(CGPoint) { return nullptr; }
