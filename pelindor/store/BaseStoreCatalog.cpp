/*
 * Turns each catalogue question into one blocking GET and its JSON answer into normalised items.
 * The public calls pick a URL format and pass it to fetch, which puts the service base in front,
 * loads and parses the body and hands it to normalizeAnswer. Each call then casts the result to
 * the kind it expects, so an answer of another kind ends as null, just like a failed transfer. The
 * mutex guards the base and the test mode and is not held during a transfer.
 */
#include "pelindor/store/BaseStoreCatalog.h"

#include "pelindor/services/ServicesConfiguration.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/core/BaseURL.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/io/BaseBuffer.h"

namespace {

// A call that never answers must not hold its thread for good.
constexpr int kTimeoutSeconds = 60;

}  // namespace

BaseStoreCatalog* BaseStoreCatalog::sharedCatalog()
{
    // Made without a base, so the configured one is looked up when a call first needs it.
    static BaseStoreCatalog* const shared = new BaseStoreCatalog(nullptr);
    return shared;
}

BaseStoreCatalog::BaseStoreCatalog(BaseString* baseURL, BaseUserDefaults* settings, bool dropUnparsedInfo)
    : baseURL_(retain(baseURL)), settings_(retain(settings)), dropUnparsedInfo_(dropUnparsedInfo)
{
}

BaseStoreCatalog::~BaseStoreCatalog()
{
    release(baseURL_);
    release(settings_);
}

void BaseStoreCatalog::setBaseURL(BaseString* baseURL)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Retained before the old base is released, so setting the object already held cannot destroy
    // it.
    retain(baseURL);
    release(baseURL_);
    baseURL_ = baseURL;
}

BaseString* BaseStoreCatalog::baseURL()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The caller's reference is taken under the lock. Otherwise setBaseURL on another thread
        // could release the base before the caller had retained it.
        if (baseURL_)
            return autorelease(retain(baseURL_));
    }
    BaseString* configured = ServicesConfiguration::storeCatalogBaseURL(
        settings_ ? settings_ : BaseUserDefaults::standardUserDefaults(1));
    // The missing base is not remembered, so a host configured later is found by the next call.
    if (!configured)
        return nullptr;
    std::lock_guard<std::mutex> guard(mutex_);
    // The lock was open during the lookup, so another thread may have set a base meanwhile; that
    // one is kept and returned.
    if (!baseURL_)
        baseURL_ = retain(configured);
    return autorelease(retain(baseURL_));
}

void BaseStoreCatalog::setTestMode(bool testMode)
{
    std::lock_guard<std::mutex> guard(mutex_);
    testMode_ = testMode;
}

bool BaseStoreCatalog::testMode() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return testMode_;
}

BaseString* BaseStoreCatalog::testSuffix() const
{
    return BaseString::stringWithCString(testMode() ? "/test" : "");
}

// The base always fills the first placeholder, and callers pass null for texts their format does
// not use. With base B, bundle K, no date and test mode on, getFilesForBundle asks for
// "B/getFilesForBundle/K/4001-01-01/test".
BaseObject* BaseStoreCatalog::fetch(const char* format, const BaseString* first, const BaseString* second,
                                    const BaseString* third)
{
    BaseString* base = baseURL();
    if (!base)
        return nullptr;
    BaseURL* url = BaseURL::urlWithString(BaseString::stringWithFormat(format, base, first, second, third), false);
    url->setOption(kTimeoutSeconds);
    BaseBuffer* body = BaseURL::loadContents(url);
    // A body that does not parse gives normalizeAnswer a null, which it returns as null.
    return body ? normalizeAnswer(BaseObject::objectWithBuffer(body, nullptr), dropUnparsedInfo_) : nullptr;
}

BaseArray* BaseStoreCatalog::getSets(const BaseArray* identifiers)
{
    BaseArray* sets = autorelease(new BaseArray());
    // A null list skips the loop and gives an empty array.
    for (uint32_t i = 0; identifiers && i < identifiers->count(); ++i) {
        auto* identifier = dynamic_cast<BaseString*>(identifiers->objectAtIndex(i));
        if (!identifier)
            continue;
        auto* answer = dynamic_cast<BaseArray*>(
            fetch("%S/getSets/%S", identifier, nullptr, nullptr));
        if (answer)
            sets->addObjectsFromArray(answer);
    }
    return sets;
}

BaseArray* BaseStoreCatalog::getSetContent(const BaseString* setKey)
{
    return dynamic_cast<BaseArray*>(
        fetch("%S/getSetContent/%S%S", setKey, testSuffix(), nullptr));
}

BaseArray* BaseStoreCatalog::getBundlesForCountry(const BaseString* countryCode)
{
    return dynamic_cast<BaseArray*>(
        fetch("%S/getBundlesForCountry/%S%S", countryCode, testSuffix(), nullptr));
}

BaseDictionary* BaseStoreCatalog::getBundleForKey(const BaseString* bundleKey)
{
    return dynamic_cast<BaseDictionary*>(
        fetch("%S/getBundleForKey/%S", bundleKey, nullptr, nullptr));
}

BaseArray* BaseStoreCatalog::getFilesForBundle(const BaseString* bundleKey, const BaseDate* date)
{
    return dynamic_cast<BaseArray*>(
        fetch("%S/getFilesForBundle/%S/%S%S", bundleKey, dateTag(date), testSuffix()));
}

BaseArray* BaseStoreCatalog::getBundlesForResource(const BaseString* resourceKey)
{
    return dynamic_cast<BaseArray*>(
        fetch("%S/getBundlesForResource/%S", resourceKey, nullptr, nullptr));
}

BaseString* BaseStoreCatalog::dateTag(const BaseDate* date)
{
    // No date becomes a day far in the future, so every release falls before it and the newest
    // files are meant.
    const BaseDate* day = date ? date : BaseDate::distantFuture();
    return BaseString::stringWithFormat("%i-%02i-%02i", day->year(), day->month(), day->day());
}

void BaseStoreCatalog::normalizeItem(BaseDictionary* item, bool dropUnparsedInfo)
{
    // A null item ends here as well, which lets normalizeAnswer pass array members that are not
    // dictionaries.
    auto* info = dynamic_cast<BaseString*>(item ? item->objectForCStringKey("info") : nullptr);
    if (!info)
        return;
    if (!info->hasPrefix("{") || !info->hasSuffix("}")) {
        if (dropUnparsedInfo)
            item->removeObjectForCStringKey("info");
        return;
    }
    // Parsed before the member goes: the item may hold the only reference.
    auto* members = dynamic_cast<BaseDictionary*>(parseJson(info));
    // Removed before the merge, so that an "info" member inside the parsed object survives. An
    // item with "key" k and the info text {"size":"5"} ends with "key" k and "size" 5. Text in
    // braces that does not parse is dropped whatever the flag says.
    item->removeObjectForCStringKey("info");
    if (members)
        item->addEntriesFromDictionary(members);
}

BaseObject* BaseStoreCatalog::normalizeAnswer(BaseObject* answer, bool dropUnparsedInfo)
{
    // Items are changed in place, and the object returned is the one passed in.
    if (auto* item = dynamic_cast<BaseDictionary*>(answer)) {
        normalizeItem(item, dropUnparsedInfo);
        return item;
    }
    auto* items = dynamic_cast<BaseArray*>(answer);
    if (!items)
        return nullptr;
    for (uint32_t i = 0; i < items->count(); ++i)
        normalizeItem(dynamic_cast<BaseDictionary*>(items->objectAtIndex(i)), dropUnparsedInfo);
    return items;
}

bool BaseStoreCatalog::isSafeFileComponent(const BaseString* text)
{
    if (!text || text->length() == 0 || text->view() == "." || text->view() == "..")
        return false;
    // Compares plain ASCII ranges, so the locale has no say and accented letters fail. "map_1.hpk"
    // passes, while "a/b" and "a-b" do not.
    for (char c : text->view())
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '.' && c != '_')
            return false;
    return true;
}
