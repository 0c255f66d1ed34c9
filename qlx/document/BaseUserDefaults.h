// BaseUserDefaults, the base library's settings store: a document that is
// never read from or written to a file of its own but mirrors the platform's
// user defaults. It imports them when created, writes its changes back on
// `synchronize`, and posts "BASE_USER_DEFAULTS_CHANGED_NOTIFICATION" when a
// value is set, on the base library's centre, with no data and the store as
// sender (so observers receive (name, null, store)).
//
// A setting whose key contains "password" in any letter case is kept in the
// platform defaults only enciphered, under "encrypted_" + the key: the
// Base64 text of its BaseTEA cipher text, under a key derived from the
// device's unique identifier. Without an identifier the store has no cipher:
// enciphered entries are not imported, and passwords are not written back.
//
// Every access takes the document's lock; the change notification is posted
// after it is released, on the thread that made the change.
#pragma once

#include <atomic>

#include "qlx/core/BaseString.h"
#include "qlx/document/BaseDocument.h"

class BaseDictionary;
class BaseTEA;

// The notification posted when a setting is set or removed.
extern BaseString kBaseUserDefaultsChangedNotification;  // "BASE_USER_DEFAULTS_CHANGED_NOTIFICATION"
// The prefix of enciphered password entries in the platform defaults.
extern BaseString kEncryptedSettingPrefix;  // "encrypted_"

class BaseUserDefaults : public BaseDocument {
public:
    // The singleton, created on first use; with `importFlag` 1 (what every
    // caller passes) the platform defaults are imported at creation.
    static BaseUserDefaults* standardUserDefaults(int importFlag);

    // A store of its own (tests); the application uses the singleton. The
    // cipher comes from the shared device identifier's unique identifier.
    explicit BaseUserDefaults(int importFlag);
    ~BaseUserDefaults() override;

    const char* className() const override;
    // The document's set under the lock; posts the notification, with the
    // store as object, for results 1 and 4. -1 posts nothing.
    int setValueForKey(BaseObject* value, BaseString* key) override;
    // Retained and autoreleased.
    BaseObject* valueForKey(BaseString* key) override;

    // ---- mirroring the platform defaults ------------------------------------
    // Unless the store is writing into the platform defaults itself: imports
    // their dictionary and clears dirty (changes not yet synchronised are
    // given up).
    void reloadFromSystem();
    // The same import, except that the changes not yet synchronised (keys set
    // or removed since the last synchronisation) are kept over the imported
    // values and stay to be synchronised.
    void mergeFromSystem();
    // When dirty: writes the export (passwords enciphered) into the platform
    // defaults, removes from them the keys removed from the store since the
    // last synchronisation, and asks them to synchronise. Dirty stays set when
    // that fails.
    void synchronize();
    // Replaces the content with the dictionary's entries; enciphered
    // passwords are deciphered under their own keys (dropped when that
    // fails), and a password found in clear is stored as it is and, when it
    // can be enciphered, moved to its enciphered form in the platform
    // defaults. No observer is told and nothing is posted.
    void importDictionary(BaseDictionary* dictionary);
    // A new pool-owned copy of the settings; password entries (keys that
    // name a password and do not start with "encrypted_") go under
    // "encrypted_" + key, enciphered (left out when they cannot be), or are
    // left out entirely with `leaveOutPasswords` 1 (diagnostic listings).
    BaseDictionary* exportDictionary(int leaveOutPasswords);
    // The Base64 text of the value's cipher text; null without a cipher or
    // for anything but a string. Pool-owned.
    BaseString* encryptPassword(BaseObject* value);
    // The deciphered text; null without a cipher, for anything but a string,
    // or when the text does not decipher. Pool-owned.
    BaseString* decryptPassword(BaseObject* value);
    // The one rule for both directions: the key contains "password" in any
    // letter case.
    static bool isPasswordKey(const BaseString* key);

    // ---- typed access ------------------------------------------------------------
    bool hasValueForKey(BaseString* key);
    bool hasValueForCStringKey(const char* key);
    // Under the lock, the observed set on the store: its key observers are
    // told before and after; then the notification.
    void setObjectForKey(BaseObject* object, BaseString* key);
    // Retained and autoreleased, or null.
    BaseObject* objectForKey(BaseString* key);
    // Removes the setting, tells the store's key observers (2, or 8 when it
    // was missing) and posts the notification for a removal; the next
    // synchronisation removes it from the platform defaults too.
    void removeObjectForKey(BaseString* key);
    void setDoubleForKey(double value, BaseString* key);
    void setIntegerForKey(int value, BaseString* key);
    void setBoolForKey(bool value, BaseString* key);
    // 0, 0 or false when missing.
    double doubleForKey(BaseString* key);
    int integerForKey(BaseString* key);
    bool boolForKey(BaseString* key);
    int integerForKeyWithDefault(BaseString* key, int defaultValue);
    bool boolForKeyWithDefault(BaseString* key, bool defaultValue);

    // ---- the platform defaults ------------------------------------------------
    // Their whole dictionary as base values, pool-owned.
    static BaseDictionary* systemUserDefaultsDictionary();
    // Sets every entry, then asks them to synchronise: whether that worked.
    [[nodiscard]] static bool writeSystemUserDefaults(BaseDictionary* dictionary);
    // A null value removes the entry.
    static void setSystemUserDefault(BaseObject* value, BaseString* key);
    static void removeSystemUserDefault(BaseString* key);

private:
    // The document's set under the lock, and the key's pending removal undone.
    int storeValue(BaseObject* value, BaseString* key);
    void postChanged(int result);
    // Imports the platform defaults; with `keepPending`, the changes not yet
    // synchronised are set again over them.
    void importFromSystem(bool keepPending);
    // Under the lock: replaces the content with the dictionary's entries and
    // fills `migrations` with the clear passwords to move to their
    // enciphered form (key -> cipher text).
    void replaceContent(BaseDictionary* dictionary, BaseDictionary* migrations);
    // Outside the lock: moves those passwords in the platform defaults.
    void migrate(BaseDictionary* migrations);
    // Removes every entry of the platform defaults that holds the store's key.
    static void removeFromSystem(BaseString* key);

    BaseTEA* cipher_ = nullptr;
    // Above 0 while the store itself writes into the platform defaults.
    std::atomic<int> writingBack_ {0};
    // Keys removed, and keys set, since the last successful synchronisation
    // (the key text maps to itself).
    BaseDictionary* removedKeys_;
    BaseDictionary* changedKeys_;
};
