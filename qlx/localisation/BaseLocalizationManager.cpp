/*
 * Looks up user-visible texts in one table, the one for the current language. setLanguage finds a
 * dictionary file, parses it and keeps the member stored under the language code; lookups read
 * that member and otherwise hand back the fallback or the key. The free functions go through the
 * shared manager, so they give only keys or fallbacks until setLanguage has run on it.
 */
#include "qlx/localisation/BaseLocalizationManager.h"

#include <atomic>

#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/storage/StoragePaths.h"

BaseString kUserLanguageSetting("user_language"_lit);

namespace {

std::atomic<BaseLocalizationManager*> shared {nullptr};

BaseString* dictionaryFileName(const BaseString* code)
{
    return BaseString::stringWithFormat("diclang%S.json", code);
}

}  // namespace

BaseLocalizationManager* BaseLocalizationManager::sharedManager()
{
    return createSingleton(shared, [] { return new BaseLocalizationManager(); });
}

BaseLocalizationManager::BaseLocalizationManager() = default;

BaseLocalizationManager::~BaseLocalizationManager()
{
    release(language_);
    release(table_);
}

const char* BaseLocalizationManager::className() const
{
    return "BaseLocalizationManager";
}

void BaseLocalizationManager::setLanguage(BaseString* code)
{
    if (!code)
        code = BaseString::fromLiteral("en");
    // Kept whatever the file search below finds: after a request for "it", language() can be "it"
    // while table() is null.
    setRetained(language_, code);
    BaseString* path = StoragePaths::resourcePathForName(dictionaryFileName(code));
    if (!path)
        path = StoragePaths::resourcePathForName(BaseString::fromLiteral("diclangen.json"));
    BaseDictionary* languages = path ? loadDictionaryFile(path) : nullptr;
    // A null result is stored too, so the previous language's table does not linger. For "fr"
    // without a file of its own, the English file is parsed but its "fr" member is taken.
    setRetained(table_, dynamic_cast<BaseDictionary*>(BaseDictionary::objectForKey(languages, code)));
}

BaseDictionary* BaseLocalizationManager::loadDictionaryFile(const BaseString* path)
{
    BaseString* text = path ? path->stringWithContentsOfFile() : nullptr;
    return text ? dynamic_cast<BaseDictionary*>(parseJson(text)) : nullptr;
}

BaseObject* BaseLocalizationManager::localizedString(BaseString* key, BaseObject* fallback)
{
    // The value is returned as stored, whatever its JSON type, so a caller that needs a string has
    // to cast it.
    if (BaseObject* text = key ? BaseDictionary::objectForKey(table_, key) : nullptr)
        return text;
    if (fallback)
        return fallback;
    return key ? BaseString::stringWithString(key) : nullptr;
}

BaseObject* localizedString(BaseString* key)
{
    return BaseLocalizationManager::sharedManager()->localizedString(key, nullptr);
}

BaseObject* localizedStringWithFallback(BaseString* key, BaseObject* fallback)
{
    return BaseLocalizationManager::sharedManager()->localizedString(key, fallback);
}

BaseObject* localizedCString(const char* key)
{
    return localizedString(key ? BaseString::stringWithCString(key) : nullptr);
}

Ref<NSString> localizedNSString(const NSString* key)
{
    if (!key)
        return nullptr;
    // The screens call this without a pool of the base library.
    BaseAutoreleasePool pool;
    // A table value that is not a string fails this cast, and the caller gets its own key object
    // back.
    auto* text = dynamic_cast<BaseString*>(localizedCString(key->UTF8String()));
    Ref<NSString> translated = text ? nsStringFromBaseString(text, true) : nullptr;
    return translated ? translated : Ref<NSString>(const_cast<NSString*>(key));
}
