// BaseValidator, checks values against JSON Schema draft-03 schemas (with
// "required" as an array of names on the object's schema, "minProperties" and
// "maxProperties"), schemas against their meta-schema, and the arguments of a
// remote method call against the method's parameters. Each failure becomes an
// entry of a report that says where in the value ("contentPath") and where in
// the schema ("schemaPath") it happened.
//
// One validation at a time: the two paths are state of the object.
#pragma once

#include <string>
#include <vector>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseEnvironment;
class Report;

class BaseValidator : public BaseObject {
public:
    // The id of the bundled draft-03 meta-schema, used for a schema without
    // "$schema".
    static constexpr const char* kDefaultMetaSchemaId = "file:///bundle/schemaSchema-draft-03.json";
    // How deep validation may nest (schemas inside schemas, "$ref" hops
    // included) before the value is refused: a schema that refers to itself
    // must not exhaust the stack.
    static constexpr int kMaxDepth = 100;

    BaseValidator();
    ~BaseValidator() override;

    BaseValidator(const BaseValidator&) = delete;
    BaseValidator& operator=(const BaseValidator&) = delete;

    void setEnvironment(BaseEnvironment* environment, int owned);
    // Creates an environment of its own when none is set.
    BaseEnvironment* schemaEnvironment();
    BaseString* defaultMetaSchemaId() const { return defaultMetaSchemaId_; }

    bool validate(BaseObject* value, BaseObject* schema, Report* report);
    bool validateNode(BaseObject* value, BaseObject* schema, Report* report);
    bool validateSchema(BaseObject* schema, Report* report);
    bool validateMethodCall(BaseString* methodName, BaseArray* arguments, BaseObject* schema, Report* report);

    static const char* typeName(const BaseObject* value);
    bool typeMatches(BaseObject* value, BaseObject* type);

    static void findSubschemasWithKey(BaseArray* result, const char* keyword, BaseObject* schema);
    // The value at a "/"-separated path: null without a path, the
    // BaseUndefined value where the path leads nowhere.
    static BaseObject* resolvePath(const BaseString* path, BaseObject* value);
    // A new array (owned by the caller) of the schemas that describe the
    // value at the key path of the content.
    BaseArray* schemasAlongPath(const BaseString* keyPath, BaseObject* schema, BaseObject* content);
    static BaseObject* itemSchemaAt(BaseObject* schema, int index);
    BaseObject* followRefs(BaseObject* schema);

    void addValidatorError(const char* description, Report* report, BaseObject* data);

    const char* className() const override;

private:
    class PathElement;

    bool validateRef(BaseObject* value, BaseObject* ref, Report* report);
    bool validateExtends(BaseObject* value, BaseObject* extends, Report* report);
    bool validateTypeKeywords(BaseObject* value, BaseDictionary* schema, Report* report);
    bool validateNumber(double value, BaseDictionary* schema, Report* report);
    bool validateString(const BaseString* value, BaseDictionary* schema, Report* report);
    bool validateArray(BaseArray* value, BaseDictionary* schema, Report* report);
    bool validateTuple(BaseArray* value, BaseArray* tuple, Report* report);
    bool validateUniqueItems(BaseArray* value, BaseObject* unique, Report* report);
    bool validateObject(BaseDictionary* value, BaseDictionary* schema, Report* report);
    bool validateProperty(BaseString* name, BaseObject* value, BaseDictionary* schema, Report* report);
    bool validateRequired(BaseDictionary* value, BaseObject* required, Report* report);
    // A count bound ("maxItems", …): fails without an entry when the bound is not a number.
    bool checkBound(const char* keyword, BaseDictionary* schema, long long count, bool isMaximum,
                    const char* description, Report* report);

    BaseEnvironment* environment_ = nullptr;
    bool environmentOwned_ = false;
    BaseString* defaultMetaSchemaId_;
    std::vector<std::string> schemaPath_;
    std::vector<std::string> contentPath_;
    int depth_ = 0;
};
