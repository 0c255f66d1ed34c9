// HTTPCookieStorage, the process-wide record of the cookies the web page
// hands out: each "Set-Cookie" value made by setCookie is also kept as a
// record ("Cookie-name", "Cookie-value", and when given "Cookie-expiration"
// and "Cookie-path") under the cookie's value. Nothing reads a record back.
#pragma once

#include <mutex>

#include "qlx/core/BaseObject.h"

class BaseDate;
class BaseDictionary;
class BaseString;

class HTTPCookieStorage : public BaseObject {
public:
    // The process-wide store, created on first use.
    static HTTPCookieStorage* sharedStorage();

    HTTPCookieStorage();
    ~HTTPCookieStorage() override;

    // The "Set-Cookie" value "name=value", then "; expires=" and the RFC 1123
    // text of the expiration, then "; path=" and the path, each when given; a
    // new pool-owned string, or null when the name or the value is null.
    BaseString* setCookie(BaseString* name, BaseString* value, BaseDate* expiration, BaseString* path);

    const char* className() const override;

private:
    // Connection threads of the web page write the store.
    std::mutex lock_;
    BaseDictionary* cookies_;
};
