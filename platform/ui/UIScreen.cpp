#include "platform/ui/UIScreen.h"

#include <algorithm>

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"

UIScreen* UIScreen::mainScreen()
{
    static UIScreen* const screen = keptForever(new UIScreen);
    return screen;
}

CGRect UIScreen::bounds() const
{
    CGSize size = UIDevice::currentDevice()->profile().screenSize;
    if (UIInterfaceOrientationIsLandscape(UIApplication::sharedApplication()->statusBarOrientation()))
        std::swap(size.width, size.height);
    return {{0, 0}, size};
}

CGRect UIScreen::applicationFrame() const
{
    CGRect frame = bounds();
    if (!UIApplication::sharedApplication()->isStatusBarHidden()) {
        frame.origin.y += UIApplication::statusBarHeight;
        frame.size.height -= UIApplication::statusBarHeight;
    }
    return frame;
}

double UIScreen::scale() const { return UIDevice::currentDevice()->profile().scale; }

bool UIScreen::respondsToScale() const { return UIDevice::currentDevice()->profile().screenScale; }

bool UIScreen::respondsToSetBrightness() const { return UIDevice::currentDevice()->profile().brightnessControl; }

void UIScreen::setBrightness(float brightness)
{
    if (respondsToSetBrightness())
        brightness_ = std::clamp(brightness, 0.0f, 1.0f);
}

void UIScreen::reset() noexcept
{
    brightness_ = 1;
    wantsSoftwareDimming_ = false;
}
