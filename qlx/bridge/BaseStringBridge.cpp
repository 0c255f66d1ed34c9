/*
 * Builds base strings from platform strings; both functions share one constructor call and differ
 * only in who owns the result.
 */
#include "qlx/bridge/BaseStringBridge.h"

#include "platform/foundation/NSString.h"
#include "qlx/core/BaseString.h"

BaseString* BaseStringBridge::initWithNSString(const NSString* string)
{
    return new BaseString(string ? string->UTF8String() : nullptr, -1);
}

BaseString* BaseStringBridge::fromNSString(const NSString* string)
{
    return BaseObject::autorelease(initWithNSString(string));
}
