// BaseSchemaUnarchiver, builds a value that conforms to a JSON Schema out of
// the schema's defaults and an optional given value. None of its operations
// fails: a malformed keyword is skipped and the next rule applies.
#pragma once

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseDictionary;
class BaseEnvironment;
class BaseNumber;

class BaseSchemaUnarchiver : public BaseObject {
public:
    // How deep the built value may nest: a schema whose required or
    // defaulted parts refer to itself must not build without end.
    static constexpr int kMaxDepth = 100;

    BaseSchemaUnarchiver();
    ~BaseSchemaUnarchiver() override;

    BaseSchemaUnarchiver(const BaseSchemaUnarchiver&) = delete;
    BaseSchemaUnarchiver& operator=(const BaseSchemaUnarchiver&) = delete;

    // Retained unless the environment is the unarchiver's owner (which would
    // make a cycle that is never freed).
    void setEnvironment(BaseEnvironment* environment, bool retained = true);
    // Creates an environment of its own on first use when none was set.
    BaseEnvironment* environment();
    BaseDictionary* prototypes() const { return prototypes_; }

    // A new object owned by the caller, never null.
    BaseObject* unarchiveObject(BaseObject* schema, BaseObject* value);
    // A copy of the prototype registered under the name (owned by the caller), or null.
    BaseObject* prototypeForClass(BaseString* name);

    void fillObject(BaseDictionary* target, BaseObject* schema, BaseObject* value);
    void fillArray(BaseArray* target, BaseObject* schema, BaseObject* value);
    static void fillString(BaseString* target, BaseObject* schema, BaseObject* value);
    static void fillNumber(BaseNumber* target, BaseObject* schema, BaseObject* value);
    static void fillInteger(BaseNumber* target, BaseObject* schema, BaseObject* value);
    static void fillBoolean(BaseNumber* target, BaseObject* schema, BaseObject* value);

    // A type name (a constant string) or null.
    BaseString* schemaType(BaseObject* schema, BaseObject* value);
    BaseString* declaredType(BaseObject* schema, BaseObject* value);
    static BaseObject* propertySchema(BaseObject* schema, BaseString* name);
    static BaseObject* itemSchema(BaseObject* schema, uint32_t index);

    BaseString* toString(uint32_t formatWord) const override;

private:
    BaseEnvironment* environment_ = nullptr;
    bool environmentRetained_ = false;
    BaseDictionary* prototypes_;
    int depth_ = 0;
};
