// BaseStringBridge: the platform-string constructors of BaseString. They live
// with the Foundation bridge so that the core string knows nothing of the
// platform.
#pragma once

class BaseString;
class NSString;

class BaseStringBridge {
public:
    // A new string owned by the caller holding the platform string's UTF-8
    // bytes up to its first zero byte; nil gives the empty string.
    static BaseString* initWithNSString(const NSString* string);
    // The same, owned by the current pool.
    static BaseString* fromNSString(const NSString* string);
};
