#include "platform/ui/UIDevice.h"

#include <unistd.h>

#include "platform/foundation/NSNotificationCenter.h"

UIDevice* UIDevice::currentDevice()
{
    static UIDevice* const device = keptForever(new UIDevice);
    return device;
}

Ref<NSString> UIDevice::name() const
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    Ref<NSString> name = NSString::stringWithUTF8String(host);
    return name ? name : NSString::stringWithUTF8String("");
}

void UIDevice::setProfile(const UIDeviceProfile& profile)
{
    profile_ = profile;
    orientation_ = UIDeviceOrientationPortrait;
}

Ref<NSString> UIDevice::systemVersion() const { return NSString::stringWithUTF8String(profile_.os7 ? "7.0" : "6.1"); }

void UIDevice::setOrientation(UIDeviceOrientation orientation)
{
    if (orientation == orientation_)
        return;
    orientation_ = orientation;
    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::stringWithUTF8String(UIDeviceOrientationDidChangeNotification), Ref<NSObject>(this), nullptr);
}
