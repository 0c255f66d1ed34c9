/*
 * Holds settings in an in-memory dictionary and carries them to and from NSUserDefaults. Setting
 * or removing a key changes the content at once and notes the key in a pending set, one for
 * changed and one for removed keys; synchronize drains both sets, deletes the removed keys from
 * the platform and writes the complete export. An import runs the other way: replaceContent fills
 * the content under the document's lock and collects the clear passwords, which migrate then
 * rewrites on the platform outside that lock. A counter raised around the store's own platform
 * writes makes an import requested meanwhile return at once.
 */
#include "qlx/document/BaseUserDefaults.h"

#include "platform/foundation/NSUserDefaults.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/crypto/Base64.h"
#include "qlx/crypto/BaseTEA.h"
#include "qlx/device/BaseDeviceIdentifier.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/notification/NotificationCenter.h"

BaseString kBaseUserDefaultsChangedNotification("BASE_USER_DEFAULTS_CHANGED_NOTIFICATION"_lit);
BaseString kEncryptedSettingPrefix("encrypted_"_lit);

namespace {

std::atomic<BaseUserDefaults*> shared {nullptr};

// Marks the store as writing into the platform defaults for a scope, so that
// their change notifications do not make it import its own writes.
class WritingBack {
public:
    // A count rather than a flag, so that when two scopes overlap the mark stays up until the last
    // of them ends.
    explicit WritingBack(std::atomic<int>& counter) : counter_(counter) { ++counter_; }
    ~WritingBack() { --counter_; }
    // A copy would lower the counter a second time without having raised it.
    WritingBack(const WritingBack&) = delete;
    WritingBack& operator=(const WritingBack&) = delete;

private:
    std::atomic<int>& counter_;
};

// Reads the key without a null check, so callers pass a real key; isPasswordKey accepts null.
bool isEncryptedKey(const BaseString* key)
{
    return key->hasPrefixString(&kEncryptedSettingPrefix);
}

BaseString* encryptedKey(const BaseString* key)
{
    return kEncryptedSettingPrefix.stringByAppendingString(key);
}

Ref<NSString> platformKey(const BaseString* key)
{
    return nsStringFromBaseString(key, true);
}

}  // namespace

BaseUserDefaults* BaseUserDefaults::standardUserDefaults(int importFlag)
{
    // The flag matters to the call that creates the store; a later call gets the existing instance
    // whatever it passes.
    return createSingleton(shared, [importFlag] { return new BaseUserDefaults(importFlag); });
}

BaseUserDefaults::BaseUserDefaults(int importFlag) : removedKeys_(new BaseDictionary()), changedKeys_(new BaseDictionary())
{
    BaseAutoreleasePool pool;
    // The cipher has to exist before the import below, because replaceContent deciphers passwords
    // while it fills the content.
    if (BaseString* identifier = BaseDeviceIdentifier::sharedIdentifier()->uniqueId())
        cipher_ = new BaseTEA(identifier);
    if (importFlag == 1)
        reloadFromSystem();
}

BaseUserDefaults::~BaseUserDefaults()
{
    release(cipher_);
    release(removedKeys_);
    release(changedKeys_);
}

const char* BaseUserDefaults::className() const
{
    return "BaseUserDefaults";
}

bool BaseUserDefaults::isPasswordKey(const BaseString* key)
{
    // Keys that already carry the "encrypted_" prefix match as well, so code that means the clear
    // entries must also ask isEncryptedKey.
    return key && key->containsString("password", 1);
}

// ---- setting and reading -----------------------------------------------------------------

int BaseUserDefaults::storeValue(BaseObject* value, BaseString* key)
{
    BaseCollectionLocker locker(this);
    int result = BaseDocument::setValueForKey(value, key);
    // A refused set (-1) leaves both pending sets as they were. Otherwise the key moves from the
    // removed to the changed set, so a key removed and then set again is not deleted from the
    // platform by the next synchronize.
    if (result != -1) {
        removedKeys_->removeObjectForKey(key);
        changedKeys_->setObjectForKey(key, key);
    }
    return result;
}

void BaseUserDefaults::postChanged(int result)
{
    // The range takes in a new value (1), a removal (2) and a replaced value (4). It leaves out
    // -1, a refused set, and 8, the removal of a key that was not there.
    if (result > 0 && result <= 4)
        NotificationCenter::defaultCenter()->postNotification(&kBaseUserDefaultsChangedNotification, nullptr, this,
                                                              nullptr);
}

int BaseUserDefaults::setValueForKey(BaseObject* value, BaseString* key)
{
    int result = storeValue(value, key);
    postChanged(result);
    return result;
}

BaseObject* BaseUserDefaults::valueForKey(BaseString* key)
{
    BaseCollectionLocker locker(this);
    // Retained while the lock is still held: otherwise another thread could replace the entry and
    // free the object before the caller gets to use it.
    return autorelease(retain(BaseDocument::valueForKey(key)));
}

void BaseUserDefaults::setObjectForKey(BaseObject* object, BaseString* key)
{
    // Observers are told outside the lock: they may take locks of their own
    // (shared objects being created) and must not order them after ours.
    notifyWillChange(key, this);
    int result;
    {
        // storeValue takes this lock again on the same thread, so the code relies on the lock
        // being recursive.
        BaseCollectionLocker locker(this);
        result = storeValue(object, key);
    }
    notifyDidChange(key, object, result, this);
    postChanged(result);
}

BaseObject* BaseUserDefaults::objectForKey(BaseString* key)
{
    return valueForKey(key);
}

void BaseUserDefaults::removeObjectForKey(BaseString* key)
{
    if (!key)
        return;
    notifyWillChange(key, this);
    int result;
    {
        BaseCollectionLocker locker(this);
        // A null value removes the entry; the result is 2 when it was there and 8 when it was
        // missing.
        result = content()->setObservedValueForKey(nullptr, key, nullptr);
        // Recorded even when the store lacks the key: the platform defaults
        // may still hold it (a password that could not be deciphered).
        removedKeys_->setObjectForKey(key, key);
        changedKeys_->removeObjectForKey(key);
        // Needed for a missing key too: synchronize returns early on a clean store, and the
        // recorded removal would stay pending.
        setDirty(true);
    }
    notifyDidChange(key, nullptr, result, this);
    postChanged(result);
}

bool BaseUserDefaults::hasValueForKey(BaseString* key)
{
    BaseCollectionLocker locker(this);
    return key && content()->objectForKey(key) != nullptr;
}

bool BaseUserDefaults::hasValueForCStringKey(const char* key)
{
    BaseCollectionLocker locker(this);
    return key && content()->objectForCStringKey(key) != nullptr;
}

void BaseUserDefaults::setDoubleForKey(double value, BaseString* key)
{
    setObjectForKey(new (0) BaseNumber(value), key);
}

void BaseUserDefaults::setIntegerForKey(int value, BaseString* key)
{
    setObjectForKey(new (0) BaseNumber(value), key);
}

void BaseUserDefaults::setBoolForKey(bool value, BaseString* key)
{
    setObjectForKey(new (0) BaseNumber(value), key);
}

double BaseUserDefaults::doubleForKey(BaseString* key)
{
    return doubleFromObject(objectForKey(key), 0);
}

int BaseUserDefaults::integerForKey(BaseString* key)
{
    return integerForKeyWithDefault(key, 0);
}

bool BaseUserDefaults::boolForKey(BaseString* key)
{
    return boolForKeyWithDefault(key, false);
}

int BaseUserDefaults::integerForKeyWithDefault(BaseString* key, int defaultValue)
{
    // Converts what is stored: the text "12" gives 12 and the number 2.5 gives 2.
    return intFromObject(objectForKey(key), defaultValue);
}

bool BaseUserDefaults::boolForKeyWithDefault(BaseString* key, bool defaultValue)
{
    BaseObject* value = objectForKey(key);
    if (auto* number = dynamic_cast<BaseNumber*>(value))
        return number->boolValue();
    // The default stands in for a missing key alone. A stored value that is not a number object is
    // read as an integer with 0 as fallback, so "12" is true.
    return value ? intFromObject(value, 0) != 0 : defaultValue;
}

// ---- passwords -------------------------------------------------------------------------------

BaseString* BaseUserDefaults::encryptPassword(BaseObject* value)
{
    auto* text = dynamic_cast<BaseString*>(value);
    BaseCollectionLocker locker(this);
    // A null value leaves here as well, since casting null yields null.
    if (!cipher_ || !text)
        return nullptr;
    auto* cipherText = new (0) BaseBuffer();
    return cipher_->encrypt(text, cipherText) ? base64EncodeBuffer(cipherText) : nullptr;
}

BaseString* BaseUserDefaults::decryptPassword(BaseObject* value)
{
    auto* text = dynamic_cast<BaseString*>(value);
    BaseCollectionLocker locker(this);
    if (!cipher_ || !text)
        return nullptr;
    auto* plain = new (0) BaseString();
    return cipher_->decrypt(base64DecodeString(text), plain) ? plain : nullptr;
}

// ---- import and export -------------------------------------------------------------------

void BaseUserDefaults::reloadFromSystem()
{
    importFromSystem(false);
}

void BaseUserDefaults::mergeFromSystem()
{
    importFromSystem(true);
}

void BaseUserDefaults::importFromSystem(bool keepPending)
{
    // The request is dropped, not postponed, and this holds for calls from other threads during
    // the write too.
    if (writingBack_.load() > 0)
        return;
    BaseAutoreleasePool pool;
    BaseDictionary* system = systemUserDefaultsDictionary();
    auto* migrations = new (0) BaseDictionary();
    {
        BaseCollectionLocker locker(this);
        // changedKeys_ holds keys without their values, so the values must be copied out before
        // replaceContent empties the content.
        auto* pending = new (0) BaseDictionary();
        if (keepPending)
            for (BaseDictionary::ConstIterator it(changedKeys_); it; it.next())
                if (BaseObject* value = content()->objectForKey(it.key()))
                    pending->setObjectForKey(value, it.key());
        replaceContent(system, migrations);
        if (keepPending) {
            for (BaseDictionary::ConstIterator it(pending); it; it.next())
                content()->setObjectForKey(it.object(), it.key());
            for (BaseDictionary::ConstIterator it(removedKeys_); it; it.next())
                content()->removeObjectForKey(it.key());
            // With one key set and one removed since the last synchronisation the store stays
            // dirty; with neither it now matches the platform and is clean.
            setDirty(pending->count() > 0 || removedKeys_->count() > 0);
        } else {
            setDirty(false);
            // A key left here would be deleted from the platform by the next synchronize, although
            // this reload has just brought it back.
            removedKeys_->removeAllObjects();
            changedKeys_->removeAllObjects();
        }
    }
    migrate(migrations);
}

void BaseUserDefaults::importDictionary(BaseDictionary* dictionary)
{
    BaseAutoreleasePool pool;
    auto* migrations = new (0) BaseDictionary();
    {
        BaseCollectionLocker locker(this);
        replaceContent(dictionary, migrations);
    }
    migrate(migrations);
}

void BaseUserDefaults::replaceContent(BaseDictionary* dictionary, BaseDictionary* migrations)
{
    BaseDictionary* settings = content();
    // The dictionary passed in must not be the content itself, which is emptied before the loop
    // reads its entries.
    settings->removeAllObjects();
    for (BaseDictionary::ConstIterator it(dictionary); it; it.next()) {
        BaseString* key = it.key();
        BaseObject* value = it.object();
        if (!isPasswordKey(key)) {
            settings->setObjectForKey(value, key);
        } else if (isEncryptedKey(key)) {
            // For "encrypted_ftpPassword" the prefix is 10 long and the key 21, so substring(10,
            // 21) leaves "ftpPassword" as the store's key.
            if (BaseString* password = decryptPassword(value))
                settings->setObjectForKey(password, key->substring(static_cast<int>(kEncryptedSettingPrefix.length()),
                                                                   static_cast<int>(key->length())));
        } else if (dynamic_cast<BaseString*>(value)) {
            // Reached for strings only: a password entry of another type, such as the number 5, is
            // neither imported nor moved.
            settings->setObjectForKey(value, key);
            // Found in clear: moved to its enciphered form, when there is a
            // cipher (without one it stays where it is rather than be lost).
            if (BaseString* cipherText = encryptPassword(value))
                migrations->setObjectForKey(cipherText, key);
        }
    }
}

void BaseUserDefaults::migrate(BaseDictionary* migrations)
{
    if (migrations->count() == 0)
        return;
    // Platform writes announce a change, and an observer that answers with reloadFromSystem would
    // otherwise start a new import in the middle of this loop.
    WritingBack writing(writingBack_);
    for (BaseDictionary::ConstIterator it(migrations); it; it.next()) {
        removeSystemUserDefault(it.key());
        setSystemUserDefault(it.object(), encryptedKey(it.key()));
    }
}

BaseDictionary* BaseUserDefaults::exportDictionary(int leaveOutPasswords)
{
    auto* exported = new (0) BaseDictionary();
    BaseCollectionLocker locker(this);
    for (BaseDictionary::ConstIterator it(content()); it; it.next()) {
        BaseString* key = it.key();
        // An entry whose key already has the prefix goes out unchanged; enciphering it again would
        // also double the prefix.
        if (!isPasswordKey(key) || isEncryptedKey(key))
            exported->setObjectForKey(it.object(), key);
        else if (leaveOutPasswords != 1)
            exported->setObjectForKey(encryptPassword(it.object()), encryptedKey(key));
    }
    return exported;
}

void BaseUserDefaults::synchronize()
{
    if (!isDirty())
        return;
    BaseAutoreleasePool pool;
    WritingBack writing(writingBack_);
    auto* removed = new (0) BaseDictionary();
    auto* changed = new (0) BaseDictionary();
    BaseDictionary* exported;
    {
        // Clean from here on: a change made while the platform defaults are
        // written marks the store dirty again.
        BaseCollectionLocker locker(this);
        setDirty(false);
        // The sets are emptied before the writing starts, so they can collect changes made during
        // it; the copies drive the removals and restore the sets after a failure.
        removed->addEntriesFromDictionary(removedKeys_);
        removedKeys_->removeAllObjects();
        changed->addEntriesFromDictionary(changedKeys_);
        changedKeys_->removeAllObjects();
        // Taken under the same lock as the copies, so the export and the pending sets describe one
        // state of the store.
        exported = exportDictionary(0);
    }
    // Removals need their own pass, because the write below just sets entries and would leave an
    // absent key standing.
    for (BaseDictionary::ConstIterator it(removed); it; it.next())
        removeFromSystem(it.key());
    if (writeSystemUserDefaults(exported))
        return;
    BaseCollectionLocker locker(this);
    setDirty(true);
    // The content decides what is pending again: a removed key that was given a value during the
    // write is not put back as removed, and a changed key that has gone since is not put back as
    // changed.
    for (BaseDictionary::ConstIterator it(removed); it; it.next())
        if (!content()->objectForKey(it.key()))
            removedKeys_->setObjectForKey(it.key(), it.key());
    for (BaseDictionary::ConstIterator it(changed); it; it.next())
        if (content()->objectForKey(it.key()))
            changedKeys_->setObjectForKey(it.key(), it.key());
}

// ---- the platform defaults ----------------------------------------------------------------

BaseDictionary* BaseUserDefaults::systemUserDefaultsDictionary()
{
    Ref<NSDictionary> system = NSUserDefaults::standardUserDefaults()->dictionaryRepresentation();
    // Callers can iterate the result without a null check, as a missing representation becomes an
    // empty dictionary.
    return system ? baseDictionaryFromNSDictionary(system.get()) : new (0) BaseDictionary();
}

bool BaseUserDefaults::writeSystemUserDefaults(BaseDictionary* dictionary)
{
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    // A value the platform cannot hold is left out rather than taken for a
    // removal.
    for (BaseDictionary::ConstIterator it(dictionary); it; it.next()) {
        Ref<NSString> key = platformKey(it.key());
        Ref<NSObject> value = nsObjectFromBaseObject(it.object());
        if (key && value)
            defaults->setObject(value, key);
    }
    return defaults->synchronize();
}

void BaseUserDefaults::setSystemUserDefault(BaseObject* value, BaseString* key)
{
    if (Ref<NSString> name = platformKey(key))
        NSUserDefaults::standardUserDefaults()->setObject(nsObjectFromBaseObject(value), name);
}

void BaseUserDefaults::removeSystemUserDefault(BaseString* key)
{
    if (Ref<NSString> name = platformKey(key))
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(name.get());
}

void BaseUserDefaults::removeFromSystem(BaseString* key)
{
    removeSystemUserDefault(key);
    // "veZEDPassword" may lie on the platform in clear or as "encrypted_veZEDPassword", so both
    // go; a key that has the prefix already has just the one form.
    if (isPasswordKey(key) && !isEncryptedKey(key))
        removeSystemUserDefault(encryptedKey(key));
}
