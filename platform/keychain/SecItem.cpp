#include "platform/keychain/SecItem.h"

#include <mutex>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/keychain/KeychainFile.h"

namespace {

// One reader or writer of the file at a time in the process.
std::mutex keychainLock;

Ref<NSObject> valueOf(const NSDictionary* dictionary, const char* key)
{
    return dictionary->objectForKey(nsString(key).get());
}

bool isQueryKey(const NSObject* key)
{
    const auto* name = dynamic_cast<const NSString*>(key);
    return name && (name->text() == kSecReturnAttributes || name->text() == kSecReturnData ||
                    name->text() == kSecMatchLimit);
}

bool sameValue(const NSObject* a, const NSObject* b)
{
    return a == b || (a && b && a->isEqual(b));
}

// Every attribute of the query (query keys aside) is the item's too.
bool matches(const NSDictionary* item, const NSDictionary* query)
{
    Ref<NSArray> keys = query->allKeys();
    for (std::size_t i = 0; i < keys->count(); ++i) {
        Ref<NSObject> key = keys->objectAtIndex(i);
        if (!isQueryKey(key.get()) && !sameValue(item->objectForKey(key.get()).get(), query->objectForKey(key.get()).get()))
            return false;
    }
    return true;
}

bool samePrimaryKey(const NSDictionary* a, const NSDictionary* b)
{
    for (const char* key : {kSecClass, kSecAttrAccount, kSecAttrService})
        if (!sameValue(valueOf(a, key).get(), valueOf(b, key).get()))
            return false;
    return true;
}

Ref<NSDictionary> attributesWithoutData(const NSDictionary* item)
{
    Ref<NSMutableDictionary> attributes = NSMutableDictionary::dictionaryWithCapacity(item->count());
    Ref<NSArray> keys = item->allKeys();
    for (std::size_t i = 0; i < keys->count(); ++i) {
        Ref<NSObject> key = keys->objectAtIndex(i);
        if (!nsString(kSecValueData)->isEqual(key.get()))
            attributes->setObject(item->objectForKey(key.get()), key);
    }
    return attributes;
}

bool isTrue(const NSObject* value)
{
    const auto* number = dynamic_cast<const NSNumber*>(value);
    return number && number->boolValue();
}

// What a query asks to be given back of a matching item.
Ref<NSObject> requested(const NSDictionary* query, const NSDictionary* item)
{
    if (isTrue(valueOf(query, kSecReturnAttributes).get()))
        return attributesWithoutData(item);
    if (isTrue(valueOf(query, kSecReturnData).get()))
        return valueOf(item, kSecValueData);
    return nullptr;
}

}  // namespace

OSStatus SecItemCopyMatching(const NSDictionary* query, Ref<NSObject>* result)
{
    if (!query || !valueOf(query, kSecClass))
        return errSecParam;
    Ref<NSObject> limit = valueOf(query, kSecMatchLimit);
    if (limit && !nsString(kSecMatchLimitOne)->isEqual(limit.get()))
        return errSecParam;
    std::lock_guard lock(keychainLock);
    Ref<NSMutableArray> items;
    if (OSStatus status = KeychainFile::load(items); status != errSecSuccess)
        return status;
    for (std::size_t i = 0; i < items->count(); ++i) {
        auto* item = static_cast<NSDictionary*>(items->objectAtIndex(i).get());
        if (!matches(item, query))
            continue;
        if (result)
            *result = requested(query, item);
        return errSecSuccess;
    }
    return errSecItemNotFound;
}

OSStatus SecItemAdd(const NSDictionary* attributes, Ref<NSObject>* result)
{
    if (!attributes || !valueOf(attributes, kSecClass) || result)
        return errSecParam;
    std::lock_guard lock(keychainLock);
    Ref<NSMutableArray> items;
    if (OSStatus status = KeychainFile::load(items); status != errSecSuccess)
        return status;
    for (std::size_t i = 0; i < items->count(); ++i)
        if (samePrimaryKey(static_cast<NSDictionary*>(items->objectAtIndex(i).get()), attributes))
            return errSecDuplicateItem;
    Ref<NSMutableDictionary> item = NSMutableDictionary::dictionaryWithCapacity(attributes->count());
    Ref<NSArray> keys = attributes->allKeys();
    for (std::size_t i = 0; i < keys->count(); ++i) {
        Ref<NSObject> key = keys->objectAtIndex(i);
        item->setObject(attributes->objectForKey(key.get()), key);
    }
    items->addObject(item);
    return KeychainFile::save(items.get());
}

OSStatus SecItemDelete(const NSDictionary* query)
{
    if (!query || !valueOf(query, kSecClass))
        return errSecParam;
    std::lock_guard lock(keychainLock);
    Ref<NSMutableArray> items;
    if (OSStatus status = KeychainFile::load(items); status != errSecSuccess)
        return status;
    Ref<NSMutableArray> kept = NSMutableArray::arrayWithCapacity(items->count());
    for (std::size_t i = 0; i < items->count(); ++i)
        if (!matches(static_cast<NSDictionary*>(items->objectAtIndex(i).get()), query))
            kept->addObject(items->objectAtIndex(i));
    if (kept->count() == items->count())
        return errSecItemNotFound;
    return KeychainFile::save(kept.get());
}
