#include "platform/foundation/NSProcessInfo.h"

#include <sys/utsname.h>

#include <string>

NSProcessInfo* NSProcessInfo::processInfo()
{
    static NSProcessInfo* const info = keptForever(new NSProcessInfo);
    return info;
}

Ref<NSString> NSProcessInfo::operatingSystemVersionString() const
{
    struct utsname system;
    if (::uname(&system) != 0)
        return NSString::stringWithUTF8String("");
    return NSString::stringWithUTF8String((std::string(system.sysname) + " " + system.release).c_str());
}
