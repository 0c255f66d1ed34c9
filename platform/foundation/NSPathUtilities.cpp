#include "platform/foundation/NSPathUtilities.h"

#include <string>

#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSMutableArray.h"

Ref<NSString> NSHomeDirectory()
{
    return NSString::stringWithUTF8String(DeviceHome::path().c_str());
}

Ref<NSString> NSTemporaryDirectory()
{
    return NSString::stringWithUTF8String((DeviceHome::temporaryPath() + "/").c_str());
}

Ref<NSArray> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domainMask,
                                                 bool)
{
    Ref<NSMutableArray> paths = NSMutableArray::arrayWithCapacity(1);
    if (!(domainMask & NSUserDomainMask))
        return paths;
    std::string path;
    switch (directory) {
    case NSLibraryDirectory:
        path = DeviceHome::libraryPath();
        break;
    case NSDocumentDirectory:
        path = DeviceHome::documentsPath();
        break;
    case NSCachesDirectory:
        path = DeviceHome::cachesPath();
        break;
    }
    if (Ref<NSString> text = NSString::stringWithUTF8String(path.c_str()); text && !path.empty())
        paths->addObject(text);
    return paths;
}
