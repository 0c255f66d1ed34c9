#include "platform/ui/UIDevice.h"

#include <unistd.h>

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
