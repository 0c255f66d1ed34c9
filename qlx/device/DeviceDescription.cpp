#include "qlx/device/DeviceDescription.h"

#include <cstddef>
#include <vector>

#include "platform/device/SystemControl.h"
#include "platform/ui/UIDevice.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSProcessInfo.h"
#include "qlx/core/BaseString.h"

namespace {

BaseString* fromPlatform(const NSObject* object)
{
    const auto* text = dynamic_cast<const NSString*>(object);
    return new (0) BaseString(text ? text->UTF8String() : "");
}

}  // namespace

BaseString* getDevicePlatform()
{
    return BaseString::constantString("mobile");
}

BaseString* getDeviceSoftwarePlatform()
{
    return BaseString::constantString("ios");
}

BaseString* getDeviceSoftwareVersion()
{
    return fromPlatform(NSProcessInfo::processInfo()->operatingSystemVersionString().get());
}

BaseString* getDeviceManufacturer()
{
    return BaseString::constantString("Apple");
}

BaseString* getDeviceModel()
{
    std::size_t size = 0;
    if (sysctlbyname("hw.machine", nullptr, &size, nullptr, 0) != 0 || size == 0)
        return new (0) BaseString();
    std::vector<char> model(size);
    if (sysctlbyname("hw.machine", model.data(), &size, nullptr, 0) != 0)
        return new (0) BaseString();
    return new (0) BaseString(model.data(), -1);
}

BaseString* getDeviceName()
{
    return fromPlatform(UIDevice::currentDevice()->name().get());
}

BaseString* getDeviceAppVersion()
{
    return fromPlatform(NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion").get());
}
