#include "platform/foundation/NSNotification.h"

NSNotification::NSNotification(Ref<NSString> name, Ref<NSObject> object, Ref<NSDictionary> userInfo)
    : name_(std::move(name)), object_(std::move(object)), userInfo_(std::move(userInfo))
{
}

Ref<NSNotification> NSNotification::notificationWithName(Ref<NSString> name, Ref<NSObject> object,
                                                         Ref<NSDictionary> userInfo)
{
    return Ref<NSNotification>(new NSNotification(std::move(name), std::move(object), std::move(userInfo)));
}
