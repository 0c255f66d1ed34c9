// BaseLocalizationManager, the texts shown to the user by key: a string
// table for the language of the setting "user_language", read from the
// resource "diclang" + code + ".json" ({code: {key: text, ...}}). A key
// without a translation stands for itself, so an untranslated text still
// shows something readable.
//
// The table is chosen once at start-up, before screens and workers look
// texts up; lookups only read it afterwards and take no lock.
#pragma once

#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseString.h"

class BaseDictionary;

// The setting that names the language (a code such as "en").
extern BaseString kUserLanguageSetting;  // "user_language"

class BaseLocalizationManager : public BaseObject {
public:
    // The singleton, created on first use, without a language or table.
    static BaseLocalizationManager* sharedManager();

    // A manager of its own (tests); the application uses the singleton.
    BaseLocalizationManager();
    ~BaseLocalizationManager() override;

    // Null means "en". Reads "diclang" + code + ".json" from the resources,
    // or "diclangen.json" when there is no such file, and takes the member
    // of the code (not of "en") as the table when it is an object; no table
    // otherwise.
    void setLanguage(BaseString* code);
    // The file read as JSON when it holds an object; else null. Pool-owned.
    static BaseDictionary* loadDictionaryFile(const BaseString* path);

    // The table's value for the key; otherwise the fallback when given;
    // otherwise a new pool-owned string of the key; null without both.
    BaseObject* localizedString(BaseString* key, BaseObject* fallback);

    BaseString* language() const { return language_; }
    BaseDictionary* table() const { return table_; }
    const char* className() const override;

private:
    BaseString* language_ = nullptr;
    BaseDictionary* table_ = nullptr;
};

// The shared manager's translation of the key, or the key itself.
BaseObject* localizedString(BaseString* key);
// The translation, or the fallback.
BaseObject* localizedStringWithFallback(BaseString* key, BaseObject* fallback);
BaseObject* localizedCString(const char* key);
// For the screens: the translation as a platform string; the key itself when
// the table holds no text for it.
Ref<NSString> localizedNSString(const NSString* key);
