#include "qlx/device/BaseDeviceIdentifier.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUUID.h"
#include "platform/keychain/SecItem.h"
#include "qlx/bridge/BaseStringBridge.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/device/DeviceDescription.h"

BaseString kDeviceInfoPlatform("platform"_lit);
BaseString kDeviceInfoSoftwarePlatform("softwarePlatform"_lit);
BaseString kDeviceInfoSoftwareVersion("softwareVersion"_lit);
BaseString kDeviceInfoManufacturer("manufacturer"_lit);
BaseString kDeviceInfoModel("deviceModel"_lit);
BaseString kDeviceInfoUniqueId("uniqueId"_lit);
BaseString kDeviceInfoName("deviceName"_lit);
BaseString kDeviceInfoAppId("app_id"_lit);
BaseString kDeviceInfoAppVersion("app_version"_lit);

namespace {

// The generic attribute that marks the identifier's keychain item.
constexpr char kKeychainGeneric[] = "ch.quorvik.users.uuid";
constexpr std::size_t kIdentifierLength = 36;

std::atomic<BaseDeviceIdentifier*> shared {nullptr};

// A generic-password item marked by the generic attribute.
Ref<NSMutableDictionary> identifierItem()
{
    Ref<NSMutableDictionary> item = NSMutableDictionary::dictionaryWithCapacity(4);
    item->setObject(nsString(kSecClassGenericPassword), nsString(kSecClass));
    item->setObject(NSData::dataWithBytes(kKeychainGeneric, std::strlen(kKeychainGeneric)), nsString(kSecAttrGeneric));
    return item;
}

BaseString* storedIdentifier(const NSObject* attributes)
{
    const auto* dictionary = dynamic_cast<const NSDictionary*>(attributes);
    Ref<NSObject> account = dictionary ? dictionary->objectForKey(nsString(kSecAttrAccount).get()) : nullptr;
    const auto* text = dynamic_cast<const NSString*>(account.get());
    if (!text)
        return nullptr;
    const char* bytes = text->UTF8String();
    return new (0) BaseString(bytes, static_cast<int>(std::min(std::strlen(bytes), kIdentifierLength)));
}

BaseString* createIdentifier()
{
    BaseString* identifier = BaseStringBridge::fromNSString(NSUUID::UUID()->UUIDString().get())->lowercaseString();
    Ref<NSMutableDictionary> item = identifierItem();
    item->setObject(nsString(identifier->cString()), nsString(kSecAttrAccount));
    return SecItemAdd(item.get(), nullptr) == errSecSuccess ? identifier : nullptr;
}

}  // namespace

BaseDeviceIdentifier* BaseDeviceIdentifier::sharedIdentifier()
{
    return createSingleton(shared, [] { return new BaseDeviceIdentifier(); });
}

BaseDeviceIdentifier::BaseDeviceIdentifier() = default;

BaseDeviceIdentifier::~BaseDeviceIdentifier()
{
    release(appId_);
    release(uniqueId_);
    release(deviceInfo_);
}

BaseString* BaseDeviceIdentifier::keychainUniqueId(int create)
{
    Ref<NSMutableDictionary> query = identifierItem();
    query->setObject(NSNumber::numberWithBool(true), nsString(kSecReturnAttributes));
    query->setObject(nsString(kSecMatchLimitOne), nsString(kSecMatchLimit));
    Ref<NSObject> attributes;
    OSStatus status = SecItemCopyMatching(query.get(), &attributes);
    if (status == errSecSuccess)
        return storedIdentifier(attributes.get());
    if (status == errSecItemNotFound && create == 1)
        return createIdentifier();
    return nullptr;
}

BaseString* BaseDeviceIdentifier::uniqueId()
{
    std::lock_guard guard(lock_);
    if (!uniqueId_)
        uniqueId_ = retain(keychainUniqueId(1));
    return autorelease(retain(uniqueId_));
}

void BaseDeviceIdentifier::setUniqueId(BaseString* uniqueId)
{
    std::lock_guard guard(lock_);
    setRetained(uniqueId_, uniqueId);
}

BaseString* BaseDeviceIdentifier::appId()
{
    std::lock_guard guard(lock_);
    return autorelease(retain(appId_));
}

void BaseDeviceIdentifier::setAppId(BaseString* appId)
{
    std::lock_guard guard(lock_);
    setRetained(appId_, appId);
    setRetained(uniqueId_, static_cast<BaseString*>(nullptr));
}

BaseDictionary* BaseDeviceIdentifier::deviceInfo()
{
    // Built once. The identifier is read before the lock is taken, since
    // uniqueId takes it too; the device queries run outside it, since they
    // make shared objects under the singletons' lock, which a settings store
    // being made holds while it reads the identifier.
    BaseString* identifier = uniqueId();
    BaseString* application = appId();
    {
        std::lock_guard guard(lock_);
        if (deviceInfo_)
            return deviceInfo_;
    }
    auto* info = new BaseDictionary();
    info->setObjectForKey(getDevicePlatform(), &kDeviceInfoPlatform);
    info->setObjectForKey(getDeviceSoftwarePlatform(), &kDeviceInfoSoftwarePlatform);
    info->setObjectForKey(getDeviceSoftwareVersion(), &kDeviceInfoSoftwareVersion);
    info->setObjectForKey(getDeviceManufacturer(), &kDeviceInfoManufacturer);
    info->setObjectForKey(getDeviceModel(), &kDeviceInfoModel);
    info->setObjectForKey(identifier, &kDeviceInfoUniqueId);
    info->setObjectForKey(getDeviceName(), &kDeviceInfoName);
    info->setObjectForKey(application, &kDeviceInfoAppId);
    info->setObjectForKey(getDeviceAppVersion(), &kDeviceInfoAppVersion);
    std::lock_guard guard(lock_);
    if (deviceInfo_)
        release(info);  // another thread built it first
    else
        deviceInfo_ = info;
    return deviceInfo_;
}

const char* BaseDeviceIdentifier::className() const
{
    return "BaseDeviceIdentifier";
}
