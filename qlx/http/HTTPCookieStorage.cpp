/*
 * Builds "Set-Cookie" values and files a record of each in one dictionary shared by the process.
 * The dictionary is owned by the store, created in the constructor and released in the destructor.
 */
#include "qlx/http/HTTPCookieStorage.h"

#include <atomic>

#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"

HTTPCookieStorage* HTTPCookieStorage::sharedStorage()
{
    static std::atomic<HTTPCookieStorage*> storage {nullptr};
    return createSingleton(storage, [] { return new HTTPCookieStorage(); });
}

HTTPCookieStorage::HTTPCookieStorage() : cookies_(new BaseDictionary()) {}

HTTPCookieStorage::~HTTPCookieStorage()
{
    release(cookies_);
}

BaseString* HTTPCookieStorage::setCookie(BaseString* name, BaseString* value, BaseDate* expiration, BaseString* path)
{
    if (!name || !value)
        return nullptr;
    auto* record = new (0) BaseDictionary();
    record->setObjectForCStringKey(name, "Cookie-name");
    record->setObjectForCStringKey(value, "Cookie-value");
    BaseString* text = BaseString::stringWithFormat("%S=%S", name, value);
    if (expiration) {
        record->setObjectForCStringKey(expiration, "Cookie-expiration");
        text->appendFormat("; expires=%S", expiration->formatString(1));
    }
    if (path) {
        record->setObjectForCStringKey(path, "Cookie-path");
        text->appendFormat("; path=%S", path);
    }
    // The record and the text belong to this call alone, so the lock covers only the shared
    // dictionary.
    std::lock_guard<std::mutex> guard(lock_);
    // The key is the value, not the name, so two different values of one name both keep a record.
    cookies_->setObjectForKey(record, value);
    return text;
}

const char* HTTPCookieStorage::className() const
{
    return "HTTPCookieStorage";
}
