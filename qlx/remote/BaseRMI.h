// BaseRMI, the handler of a remote instance: posts each call to the
// instance's service URL through the environment and unwraps the answer.
#pragma once

#include "qlx/core/BaseObject.h"

class BaseEnvironment;

class BaseRMI : public BaseObject {
public:
    BaseRMI(BaseString* serviceURL, BaseEnvironment* environment);
    ~BaseRMI() override;

    BaseRMI(const BaseRMI&) = delete;
    BaseRMI& operator=(const BaseRMI&) = delete;

    BaseString* serviceURL() const { return serviceURL_; }
    BaseEnvironment* environment() const { return environment_; }

    // The call's result; throws a BaseException (a pointer).
    BaseObject* callMethod(BaseString* name, BaseDictionary* call, BaseObject* origin);
    // Whether a report holds an entry below level 3 (emergency, alert, critical).
    static bool reportRaises(BaseObject* report);

    BaseRMI* copy(int depth) const override;
    BaseObject* handleRequest(BaseString* name, BaseObject* object, BaseObject* info) override;

private:
    BaseString* serviceURL_;
    BaseEnvironment* environment_;
};
