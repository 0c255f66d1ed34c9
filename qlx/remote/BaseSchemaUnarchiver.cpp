/*
 * Builds a value that follows a JSON schema, from a given value, the schema's defaults, or bounds
 * such as "minimum" when neither exists. unarchiveObject picks the type and calls the matching
 * fill method; fillObject and fillArray call back into it for their members. Type lookup and
 * building share the counter depth_, which ends recursion through schemas that refer to
 * themselves. The environment resolves "$ref", and a "class" keyword selects a prototype to copy.
 * Objects returned by unarchiveObject belong to the caller.
 */
#include "qlx/remote/BaseSchemaUnarchiver.h"

#include <cstring>

#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/remote/BaseEnvironment.h"
#include "qlx/remote/BaseInstance.h"

namespace {

BaseDictionary* asDictionary(BaseObject* object)
{
    return dynamic_cast<BaseDictionary*>(object);
}

BaseObject* keyword(BaseObject* schema, const char* name)
{
    return BaseDictionary::objectForCStringKey(asDictionary(schema), name);
}

BaseNumber* numberKeyword(BaseObject* schema, const char* name)
{
    return dynamic_cast<BaseNumber*>(keyword(schema, name));
}

// The value, or the schema's "default" when there is none.
BaseObject* valueOrDefault(BaseObject* schema, BaseObject* value)
{
    return value ? value : keyword(schema, "default");
}

// Counts a nesting level for its lifetime.
struct DepthGuard {
    // A reference to the shared counter, so the level is given back on whichever path the function
    // is left, early returns and exceptions included.
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

}  // namespace

BaseSchemaUnarchiver::BaseSchemaUnarchiver() : prototypes_(new BaseDictionary()) {}

BaseSchemaUnarchiver::~BaseSchemaUnarchiver()
{
    if (environmentRetained_)
        release(environment_);
    release(prototypes_);
}

// The new environment is retained before the old one is released, so passing the current one again
// cannot destroy it in between. When retained is false, the caller must keep the environment
// alive.
void BaseSchemaUnarchiver::setEnvironment(BaseEnvironment* environment, bool retained)
{
    if (retained)
        retain(environment);
    if (environmentRetained_)
        release(environment_);
    environment_ = environment;
    environmentRetained_ = retained;
}

// Does not return null: a missing environment is created here and marked as retained, so the
// destructor releases it.
BaseEnvironment* BaseSchemaUnarchiver::environment()
{
    if (!environment_) {
        environment_ = new BaseEnvironment();
        environmentRetained_ = true;
    }
    return environment_;
}

BaseString* BaseSchemaUnarchiver::toString(uint32_t formatWord) const
{
    return prototypes_->toString(formatWord);
}

// Returns a copy owned by the caller, so filling it leaves the registered prototype untouched;
// null when the name is unknown.
BaseObject* BaseSchemaUnarchiver::prototypeForClass(BaseString* name)
{
    BaseObject* prototype = name ? prototypes_->objectForKey(name) : nullptr;
    return prototype ? prototype->copy(0) : nullptr;
}

BaseObject* BaseSchemaUnarchiver::unarchiveObject(BaseObject* schema, BaseObject* value)
{
    if (dynamic_cast<BaseString*>(keyword(schema, "$ref")))
        environment()->resolveSchemaRef(&schema);
    // Works on a copy, so the result can be handed to the caller without sharing the value passed
    // in.
    BaseObject* v = value ? value->copy(0) : nullptr;
    // Without a schema the value is kept as it is. The depth limit matters for a schema whose
    // property refers back to itself: fillObject creates missing properties, so without the limit
    // it would nest forever.
    if (!schema || depth_ >= kMaxDepth)
        return v ? v : BaseNull::null()->copy(0);
    DepthGuard guard(depth_);
    if (auto* className = dynamic_cast<BaseString*>(keyword(schema, "class"))) {
        if (auto* instance = dynamic_cast<BaseInstance*>(prototypeForClass(className))) {
            // The environment has to come first, because initWithSchema uses its unarchiver and
            // setSchema passes it to a BaseRMI.
            instance->setEnvironment(environment());
            instance->initWithSchema(schema, v);
            release(v);
            return instance;
        }
    }
    BaseString* type = schemaType(schema, v);
    const std::string_view name = type ? type->view() : std::string_view();
    BaseObject* result = nullptr;
    // Types are matched by prefix, so a name that merely begins with "object" is also built as an
    // object.
    if (name.starts_with("object")) {
        auto* object = new BaseDictionary();
        fillObject(object, schema, v);
        result = object;
    } else if (name.starts_with("array")) {
        auto* array = new BaseArray();
        fillArray(array, schema, v);
        result = array;
    } else if (name.starts_with("string")) {
        auto* string = new BaseString();
        fillString(string, schema, v);
        result = string;
    } else if (name.starts_with("number")) {
        auto* number = new BaseNumber();
        fillNumber(number, schema, v);
        result = number;
    } else if (name.starts_with("integer")) {
        auto* number = new BaseNumber();
        fillInteger(number, schema, v);
        result = number;
    } else if (name.starts_with("boolean")) {
        auto* number = new BaseNumber();
        fillBoolean(number, schema, v);
        result = number;
    } else if (name.starts_with("null")) {
        result = BaseNull::null()->copy(0);
    } else {
        // An unrecognised type returns the copy itself, so ownership passes to the caller and the
        // release below must not run.
        return v ? v : BaseNull::null()->copy(0);
    }
    release(v);
    return result;
}

// Finds a type without looking at "extends". A plain string is taken as the type name, and a
// "type" list counts by its first entry, so ["integer","null"] gives "integer". Returns null when
// nothing decides or the depth limit is reached.
BaseString* BaseSchemaUnarchiver::declaredType(BaseObject* schema, BaseObject* value)
{
    if (auto* name = dynamic_cast<BaseString*>(schema))
        return name;
    if (!asDictionary(schema) || depth_ >= kMaxDepth)
        return nullptr;
    DepthGuard guard(depth_);
    environment()->resolveSchemaRef(&schema);
    // Resolving the reference can replace schema, so it is checked again.
    if (!asDictionary(schema))
        return nullptr;
    if (BaseObject* type = keyword(schema, "type")) {
        if (auto* name = dynamic_cast<BaseString*>(type))
            return name;
        if (auto* types = dynamic_cast<BaseArray*>(type))
            type = types->firstObject();
        // The entry can itself be a schema, hence the recursion. The value is not passed along, so
        // only that schema's own content decides.
        return declaredType(type, nullptr);
    }
    // With no declared type, the value decides, or else the default: a string gives "string", and
    // a number is told apart by its kind.
    BaseObject* sample = valueOrDefault(schema, value);
    if (!sample)
        return nullptr;
    if (dynamic_cast<BaseString*>(sample))
        return BaseString::constantString("string");
    if (dynamic_cast<BaseArray*>(sample))
        return BaseString::constantString("array");
    if (asDictionary(sample))
        return BaseString::constantString("object");
    if (auto* number = dynamic_cast<BaseNumber*>(sample)) {
        switch (number->kind()) {
        case BaseNumber::kindDouble:
            return BaseString::constantString("number");
        case BaseNumber::kindInteger:
            return BaseString::constantString("integer");
        case BaseNumber::kindBoolean:
            return BaseString::constantString("boolean");
        }
    }
    return BaseString::constantString("null");
}

// The schema's own type comes first, and that includes a type inferred from the value, so
// "extends" is mainly for schemas with neither type, value nor default. In a list of bases the
// first that yields a type wins. Does not return null; the last resort is "null".
BaseString* BaseSchemaUnarchiver::schemaType(BaseObject* schema, BaseObject* value)
{
    if (BaseString* type = declaredType(schema, value))
        return type;
    BaseObject* extends = keyword(schema, "extends");
    if (asDictionary(extends)) {
        if (BaseString* type = declaredType(extends, value))
            return type;
    } else if (auto* bases = dynamic_cast<BaseArray*>(extends)) {
        for (BaseObject* base : BaseArray::Iterator(bases))
            if (BaseString* type = declaredType(base, value))
                return type;
    }
    return BaseString::constantString("null");
}

// A boolean "additionalProperties" is not a dictionary and gives null, so unarchiveObject then
// copies the property's value unchanged.
BaseObject* BaseSchemaUnarchiver::propertySchema(BaseObject* schema, BaseString* name)
{
    BaseDictionary* properties = asDictionary(keyword(schema, "properties"));
    BaseObject* found = properties ? properties->objectForKey(name) : nullptr;
    if (!found)
        found = keyword(schema, "additionalProperties");
    return asDictionary(found);
}

// A single dictionary applies to every index. With a list of two schemas, indexes 0 and 1 use them
// in turn and index 2 falls to "additionalItems".
BaseObject* BaseSchemaUnarchiver::itemSchema(BaseObject* schema, uint32_t index)
{
    BaseObject* items = keyword(schema, "items");
    if (asDictionary(items))
        return items;
    if (auto* tuple = dynamic_cast<BaseArray*>(items)) {
        if (index < tuple->count())
            return tuple->objectAtIndex(index);
        return asDictionary(keyword(schema, "additionalItems"));
    }
    return nullptr;
}

void BaseSchemaUnarchiver::fillObject(BaseDictionary* target, BaseObject* schema, BaseObject* value)
{
    auto merged = adoptRef(new BaseDictionary());
    if (BaseDictionary* defaults = asDictionary(keyword(schema, "default")))
        merged->addEntriesFromDictionary(defaults);
    // Added after the defaults, so given entries win: default {"a":1,"b":2} with value {"b":3}
    // gives a = 1 and b = 3. The merge covers the top level only.
    if (BaseDictionary* given = asDictionary(value))
        merged->addEntriesFromDictionary(given);
    // Cleared only once merged is complete, so a value that is the target itself still supplies
    // its entries.
    target->removeAllObjects();
    for (BaseDictionary::ConstIterator it(merged.get()); it; it.next()) {
        auto element = adoptRef(unarchiveObject(propertySchema(schema, it.key()), it.object()));
        target->setObservedValueForKey(element.get(), it.key(), nullptr);
    }
    // Runs before the properties are filled in, and the BaseNull it stores counts as present
    // there. A missing required property therefore becomes null even when its schema has a
    // default.
    if (auto* required = dynamic_cast<BaseArray*>(keyword(schema, "required"))) {
        for (BaseObject* item : BaseArray::Iterator(required)) {
            auto* name = dynamic_cast<BaseString*>(item);
            if (name && !target->objectForKey(name))
                target->setObservedValueForKey(BaseNull::null(), name, nullptr);
        }
    }
    if (BaseDictionary* properties = asDictionary(keyword(schema, "properties"))) {
        for (BaseDictionary::ConstIterator it(properties); it; it.next()) {
            if (target->objectForKey(it.key()))
                continue;
            // Properties still missing are built from their own schema alone:
            // {"type":"integer","default":4} gives 4, and without the default 0.
            auto element = adoptRef(unarchiveObject(asDictionary(it.object()), nullptr));
            target->setObservedValueForKey(element.get(), it.key(), nullptr);
        }
    }
}

// When neither value nor default supplies an array, the target's present elements stay and are
// only topped up to "minItems".
void BaseSchemaUnarchiver::fillArray(BaseArray* target, BaseObject* schema, BaseObject* value)
{
    if (auto* source = dynamic_cast<BaseArray*>(valueOrDefault(schema, value))) {
        // Iterates over a copy, because the source can be the target that is cleared on the next
        // line.
        auto items = adoptRef(source->copy(1));
        target->removeAllObjects();
        for (BaseArray::ConstIterator it(items.get()); it; it.next()) {
            auto element = adoptRef(unarchiveObject(itemSchema(schema, it.index()), it.object()));
            target->addObject(element.get());
        }
    }
    if (BaseNumber* minimum = numberKeyword(schema, "minItems")) {
        const long long count = minimum->intValue();
        // Compared as signed numbers, so a negative "minItems" adds nothing. With "minItems" 3 and
        // one element, the schemas for indexes 1 and 2 supply the rest.
        while (static_cast<long long>(target->count()) < count) {
            auto element = adoptRef(unarchiveObject(itemSchema(schema, target->count()), nullptr));
            target->addObject(element.get());
        }
    }
}

// Given or default text is stored as it is, without padding. Otherwise "minLength" 3 yields three
// spaces, so that the made-up text is long enough.
void BaseSchemaUnarchiver::fillString(BaseString* target, BaseObject* schema, BaseObject* value)
{
    if (auto* text = dynamic_cast<BaseString*>(valueOrDefault(schema, value))) {
        target->setString(text);
    } else if (BaseNumber* minimum = numberKeyword(schema, "minLength")) {
        const int length = minimum->intValue();
        target->resetToEmpty();
        // Only a positive length is converted to unsigned; zero and below leave the string empty.
        if (length > 0)
            std::memset(target->setLength(static_cast<uint32_t>(length)), ' ', static_cast<size_t>(length));
    } else {
        target->resetToEmpty();
    }
}

// A given number is not clamped to the bounds; they only serve when there is none. "minimum" 5
// gives 5, and "maximum" is used only when "minimum" is absent.
void BaseSchemaUnarchiver::fillNumber(BaseNumber* target, BaseObject* schema, BaseObject* value)
{
    if (auto* number = dynamic_cast<BaseNumber*>(valueOrDefault(schema, value)))
        target->setNumber(number);
    else if (BaseNumber* minimum = numberKeyword(schema, "minimum"))
        target->setDouble(minimum->doubleValue());
    else if (BaseNumber* maximum = numberKeyword(schema, "maximum"))
        target->setDouble(maximum->doubleValue());
    else
        target->setDouble(0);
}

// Follows the order of fillNumber, but stores the value or bound as an int.
void BaseSchemaUnarchiver::fillInteger(BaseNumber* target, BaseObject* schema, BaseObject* value)
{
    if (auto* number = dynamic_cast<BaseNumber*>(valueOrDefault(schema, value)))
        target->setInt(number->intValue());
    else if (BaseNumber* minimum = numberKeyword(schema, "minimum"))
        target->setInt(minimum->intValue());
    else if (BaseNumber* maximum = numberKeyword(schema, "maximum"))
        target->setInt(maximum->intValue());
    else
        target->setInt(0);
}

// A value that is present but not a number gives false and does not fall back to the default.
void BaseSchemaUnarchiver::fillBoolean(BaseNumber* target, BaseObject* schema, BaseObject* value)
{
    auto* number = dynamic_cast<BaseNumber*>(valueOrDefault(schema, value));
    target->setBool(number && number->boolValue());
}
