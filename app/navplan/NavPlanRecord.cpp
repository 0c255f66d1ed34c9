/*
 * Reads values out of plan and waypoint dictionaries by key and checks their kind with a cast, so
 * that a missing or unexpected value becomes nil or a default. The typed reads go through
 * object(), which is where a null dictionary is caught; the last two methods build new
 * dictionaries.
 */
#include "app/navplan/NavPlanRecord.h"

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "qlx/localisation/BaseLocalizationManager.h"

Ref<NSObject> NavPlanRecord::object(const NSDictionary* dictionary, const char* key)
{
    return dictionary ? dictionary->objectForKey(nsString(key).get()) : nullptr;
}

double NavPlanRecord::doubleValue(const NSDictionary* dictionary, const char* key, double defaultValue)
{
    // No conversion takes place: the text "50" is not a number here and gives the default.
    const auto* number = dynamic_cast<const NSNumber*>(object(dictionary, key).get());
    return number ? number->doubleValue() : defaultValue;
}

Ref<NSString> NavPlanRecord::string(const NSDictionary* dictionary, const char* key)
{
    Ref<NSObject> value = object(dictionary, key);
    return Ref<NSString>(dynamic_cast<NSString*>(value.get()));
}

std::string NavPlanRecord::text(const NSDictionary* dictionary, const char* key)
{
    Ref<NSString> value = string(dictionary, key);
    // A missing text and an empty one look the same to the caller.
    return value ? value->text() : std::string();
}

Ref<NSArray> NavPlanRecord::legs(const NSDictionary* plan)
{
    Ref<NSObject> value = object(plan, kLegsKey);
    return Ref<NSArray>(dynamic_cast<NSArray*>(value.get()));
}

Ref<NSDictionary> NavPlanRecord::recordAtIndex(const NSArray* legs, std::size_t index)
{
    if (!legs || index >= legs->count())
        return nullptr;
    Ref<NSObject> value = legs->objectAtIndex(index);
    return Ref<NSDictionary>(dynamic_cast<NSDictionary*>(value.get()));
}

Ref<NSMutableDictionary> NavPlanRecord::mutableCopyWithout(const NSDictionary* record, const char* key)
{
    Ref<NSMutableDictionary> copy = NSMutableDictionary::dictionaryWithCapacity(record ? record->count() : 0);
    if (!record)
        return copy;
    // Keys are compared by content, so a separately made string with the same text matches.
    Ref<NSString> left = nsString(key);
    Ref<NSArray> keys = record->allKeys();
    for (std::size_t i = 0; i < keys->count(); ++i) {
        Ref<NSObject> k = keys->objectAtIndex(i);
        // The values are handed on as they are, not cloned, so a mutable value is shared with the
        // record.
        if (!k->isEqual(left.get()))
            copy->setObject(record->objectForKey(k.get()), k);
    }
    return copy;
}

Ref<NSMutableDictionary> NavPlanRecord::newPlan()
{
    Ref<NSMutableDictionary> plan = NSMutableDictionary::dictionaryWithCapacity(2);
    plan->setObject(localizedNSString(nsString("kUntitled").get()), nsString(kTitleKey));
    // The array must be mutable, as NavPlanStore turns down plans whose legs are not.
    plan->setObject(NSMutableArray::arrayWithCapacity(50), nsString(kLegsKey));
    return plan;
}
