// BaseInstance, an object described by a JSON schema: a content value that
// conforms to the schema, and the method calls the schema declares. With a
// "serviceURL" in its schema, its calls are posted to that URL by a BaseRMI
// handler; otherwise it answers a few requests itself.
#pragma once

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseDictionary;
class BaseEnvironment;
class Report;

class BaseInstance : public BaseObject {
public:
    BaseInstance();
    ~BaseInstance() override;

    BaseInstance(const BaseInstance&) = delete;
    BaseInstance& operator=(const BaseInstance&) = delete;

    // The result of the call, pool-owned; throws a BaseException (a pointer).
    static BaseInstance* callMethod(BaseInstance* instance, BaseString* name, BaseArray* arguments, Report* report,
                                    int validate);
    static BaseInstance* callMethodNamed(BaseInstance* instance, const char* name, BaseArray* arguments,
                                         Report* report, int validate);

    const char* className() const override;
    // A new blank instance.
    BaseInstance* copy(int depth) const override;
    BaseObject* handleRequest(BaseString* name, BaseObject* object, BaseObject* info) override;
    int setValueForKey(BaseObject* value, BaseString* key) override;
    BaseObject* valueForKey(BaseString* key) override;

    virtual BaseDictionary* schema();
    virtual void setSchema(BaseObject* schema);
    // A new array (owned by the caller).
    virtual BaseArray* schemasForKeyPath(BaseObject* keyPath);
    virtual void initWithSchema(BaseObject* schema, BaseObject* value);
    virtual void setupWithSchema(BaseObject* schema, BaseObject* content, Report* report);
    virtual BaseObject* content();
    virtual void updateContent(BaseObject* value);
    virtual void setContent(BaseObject* content);
    virtual bool validate(Report* report);
    virtual void resetContent();
    virtual void resetContentFromSchema(BaseObject* schema);
    virtual void setEnvironment(BaseEnvironment* environment);
    virtual BaseEnvironment* environment();

    BaseObject* handler() const { return handler_; }

private:
    BaseDictionary* schema_ = nullptr;
    BaseObject* content_ = nullptr;
    BaseEnvironment* environment_ = nullptr;
    // The instance itself (not retained) until a "serviceURL" installs a BaseRMI.
    BaseObject* handler_;
};
