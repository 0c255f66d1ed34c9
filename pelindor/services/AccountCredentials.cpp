#include "pelindor/services/AccountCredentials.h"

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/keychain/SecItem.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"

namespace {

// The keychain item of the account's password.
constexpr char kKeychainService[] = "ch.quorvik.pld.online-services";

Ref<NSMutableDictionary> passwordItem()
{
    Ref<NSMutableDictionary> item = NSMutableDictionary::dictionaryWithCapacity(4);
    item->setObject(nsString(kSecClassGenericPassword), nsString(kSecClass));
    item->setObject(nsString(kKeychainService), nsString(kSecAttrService));
    return item;
}

BaseString* setting(BaseUserDefaults* store, const char* key)
{
    auto* value = dynamic_cast<BaseString*>(store->objectForKey(BaseString::stringWithCString(key)));
    return value && value->length() > 0 ? value : nullptr;
}

}  // namespace

BaseString* AccountCredentials::login(BaseUserDefaults* store)
{
    return setting(store, kUsernameKey);
}

BaseString* AccountCredentials::password(BaseUserDefaults* store)
{
    moveLegacyPassword(store);
    Ref<NSMutableDictionary> query = passwordItem();
    query->setObject(NSNumber::numberWithBool(true), nsString(kSecReturnData));
    Ref<NSObject> result;
    if (SecItemCopyMatching(query.get(), &result) != errSecSuccess)
        return nullptr;
    auto* data = dynamic_cast<NSData*>(result.get());
    if (!data || data->length() == 0)
        return nullptr;
    return new (0) BaseString(static_cast<const char*>(data->bytes()), static_cast<int>(data->length()));
}

bool AccountCredentials::save(BaseUserDefaults* store, BaseString* login, BaseString* password)
{
    BaseString* key = BaseString::stringWithCString(kUsernameKey);
    if (login && login->length() > 0)
        store->setObjectForKey(login, key);
    else
        store->removeObjectForKey(key);
    store->removeObjectForKey(BaseString::stringWithCString(kLegacyPasswordKey));
    store->synchronize();
    return storePassword(password);
}

void AccountCredentials::moveLegacyPassword(BaseUserDefaults* store)
{
    BaseString* key = BaseString::stringWithCString(kLegacyPasswordKey);
    if (!store->hasValueForKey(key))
        return;
    BaseString* legacy = setting(store, kLegacyPasswordKey);
    // Kept in the settings until the keychain holds it, so it is never lost.
    if (legacy && !storePassword(legacy)) {
        Diagnostics::report(Diagnostics::Level::error, "pelindor.services",
                            "The account password could not be moved into the keychain");
        return;
    }
    store->removeObjectForKey(key);
    store->synchronize();
}

bool AccountCredentials::storePassword(BaseString* password)
{
    const OSStatus removed = SecItemDelete(passwordItem().get());
    if (removed != errSecSuccess && removed != errSecItemNotFound)
        return false;
    if (!password || password->length() == 0)
        return true;
    Ref<NSMutableDictionary> item = passwordItem();
    item->setObject(NSData::dataWithBytes(password->cString(), password->length()), nsString(kSecValueData));
    return SecItemAdd(item.get(), nullptr) == errSecSuccess;
}
