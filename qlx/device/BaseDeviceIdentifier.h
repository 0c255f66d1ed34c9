// BaseDeviceIdentifier, the device's identity: a unique identifier that
// outlives reinstallations of the application (a lower-case UUID kept in the
// keychain), the application identifier, and the dictionary that describes
// the device to the online services. The identifier is also the key material
// of the settings store's password cipher.
#pragma once

#include <mutex>

#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseString.h"

class BaseDictionary;

// The keys of the device description (interned literals; not for use in
// static initializers).
extern BaseString kDeviceInfoPlatform;          // "platform"
extern BaseString kDeviceInfoSoftwarePlatform;  // "softwarePlatform"
extern BaseString kDeviceInfoSoftwareVersion;   // "softwareVersion"
extern BaseString kDeviceInfoManufacturer;      // "manufacturer"
extern BaseString kDeviceInfoModel;             // "deviceModel"
extern BaseString kDeviceInfoUniqueId;          // "uniqueId"
extern BaseString kDeviceInfoName;              // "deviceName"
extern BaseString kDeviceInfoAppId;             // "app_id"
extern BaseString kDeviceInfoAppVersion;        // "app_version"

class BaseDeviceIdentifier : public BaseObject {
public:
    // The singleton, created on first use.
    static BaseDeviceIdentifier* sharedIdentifier();

    // A separate identity (tests); the application uses the singleton.
    BaseDeviceIdentifier();
    ~BaseDeviceIdentifier() override;

    // The cached identifier, read from the keychain (and created there when
    // missing) on first use; null, not cached, when the keychain fails.
    // Retained and autoreleased.
    BaseString* uniqueId();
    // The keychain item's identifier (a new pool-owned string); when there is
    // none and `create` is 1, a new random one stored as the item. Null when
    // there is none or the keychain fails.
    static BaseString* keychainUniqueId(int create);
    // Replaces the cached identifier (null: read the keychain again).
    void setUniqueId(BaseString* uniqueId);

    // Retained and autoreleased, or null.
    BaseString* appId();
    // Sets the application identifier and clears the cached identifier, so
    // that the next uniqueId reads the keychain again.
    void setAppId(BaseString* appId);

    // The description of the device, built on the first call and then kept:
    // "platform", "softwarePlatform", "softwareVersion", "manufacturer",
    // "deviceModel", "uniqueId" (when there is one), "deviceName", "app_id"
    // (when set) and "app_version".
    BaseDictionary* deviceInfo();

    const char* className() const override;

private:
    std::mutex lock_;
    BaseString* appId_ = nullptr;
    BaseString* uniqueId_ = nullptr;
    BaseDictionary* deviceInfo_ = nullptr;
};
