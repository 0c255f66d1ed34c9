#include "app/sensors/InputAdapterClass.h"

#include "app/sensors/InputAdapterAbstract.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

Ref<NSDictionary> InputAdapterClass::getDefaults() const
{
    return entryWithOn(defaultOn());
}

Ref<NSDictionary> InputAdapterClass::entryWithOn(bool on) const
{
    Ref<NSMutableDictionary> entry = NSMutableDictionary::dictionaryWithCapacity(3);
    entry->setObject(NSString::stringWithUTF8String(name().c_str()), NSString::stringWithUTF8String("class"));
    entry->setObject(NSNumber::numberWithBool(on), NSString::stringWithUTF8String("on"));
    entry->setObject(NSNumber::numberWithBool(isStandard()), NSString::stringWithUTF8String("standard"));
    return entry;
}

Ref<InputAdapterAbstract> InputAdapterClass::sharedAdapter() const
{
    return nullptr;
}
