// AddonServices, what the add-on manager asks of the online services: the
// login state and the "addons" service. The online-services client answers
// it in the application; tests answer it themselves.
#pragma once

class BaseInstance;
class BaseString;

class AddonServices {
public:
    virtual ~AddonServices() = default;
    // 1 while a login runs.
    virtual int discoveryState() = 0;
    virtual bool isLoggedIn() = 0;
    // May throw a BaseException (a pointer).
    virtual BaseInstance* getService(BaseString* name) = 0;
    // May throw a BaseException (a pointer).
    virtual bool logout() = 0;
};
