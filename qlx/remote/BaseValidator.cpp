/*
 * Checks values against schemas by recursive descent: validateNode resolves "$ref", applies
 * "extends" and the type keywords, then hands the value to the routine for its kind, which comes
 * back to validateNode for nested items and properties. The boolean results carry the verdict,
 * while an optional report collects the entries. The calls share schemaPath_, contentPath_ and
 * depth_; scoped guards keep these in step with the recursion, so an error is recorded at the
 * position reached. validate starts a separate run with empty paths, whereas validateMethodCall
 * extends the current ones. Referenced schemas come from the environment, and the functions at the
 * end search schemas or walk paths without judging a value.
 */
#include "qlx/remote/BaseValidator.h"

#include <cmath>
#include <regex>
#include <unordered_map>
#include <utility>

#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/remote/BaseEnvironment.h"
#include "qlx/remote/BaseUndefined.h"
#include "qlx/remote/Report.h"

namespace {

BaseDictionary* asDictionary(BaseObject* object)
{
    return dynamic_cast<BaseDictionary*>(object);
}

BaseArray* asArray(BaseObject* object)
{
    return dynamic_cast<BaseArray*>(object);
}

BaseNumber* asNumber(BaseObject* object)
{
    return dynamic_cast<BaseNumber*>(object);
}

// An absent keyword arrives here as null, and the cast of null is null, so a flag such as
// "exclusiveMaximum" counts as false when it is left out. Booleans are BaseNumber objects, which
// is why the number cast serves for them.
bool isTrue(BaseObject* object)
{
    BaseNumber* number = asNumber(object);
    return number && number->boolValue();
}

// The raw text of a path element.
std::string pathText(const BaseString* text)
{
    return std::string(text->view());
}

// Separators go between elements, so "properties", "a", "type" become "properties/a/type" and an
// empty path, the root, becomes an empty string.
std::string joined(const std::vector<std::string>& path)
{
    std::string text;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i)
            text += '/';
        text += path[i];
    }
    return text;
}

// Whether the pattern finds a match in the name; a pattern that does not
// compile matches nothing.
bool patternMatches(const BaseString* pattern, const BaseString* name)
{
    try {
        const std::regex expression(pattern->bytes(), pattern->length(), std::regex::ECMAScript);
        // A search, not a full match: the pattern "a" accepts the name "xa", while "^x" accepts it
        // because of its first character. A pattern has to carry its own anchors to cover the
        // whole name.
        return std::regex_search(name->bytes(), name->bytes() + name->length(), expression);
    } catch (const std::regex_error&) {
        return false;
    }
}

}  // namespace

// Pushes an element on a path for its lifetime.
class BaseValidator::PathElement {
public:
    PathElement(std::vector<std::string>& path, std::string element) : path_(path) { path_.push_back(std::move(element)); }
    // Removes the last element whatever it is, so these objects must be scoped locals that end in
    // the reverse order of their creation. An early return or an exception then still leaves the
    // path as it was found.
    ~PathElement() { path_.pop_back(); }
    // A copy would remove a second element for a single push and shift the positions of later
    // errors.
    PathElement(const PathElement&) = delete;
    PathElement& operator=(const PathElement&) = delete;

private:
    // Refers to one of the validator's two path vectors, which must outlive this object.
    std::vector<std::string>& path_;
};

BaseValidator::BaseValidator() : defaultMetaSchemaId_(new BaseString(kDefaultMetaSchemaId)) {}

BaseValidator::~BaseValidator()
{
    if (environmentOwned_)
        release(environment_);
    release(defaultMetaSchemaId_);
}

const char* BaseValidator::className() const
{
    return "BaseValidator";
}

// With owned equal to 1 the validator takes a reference of its own, given up on replacement or in
// the destructor. With another value the environment is merely borrowed, and the caller has to
// keep it alive for as long as the validator may use it.
void BaseValidator::setEnvironment(BaseEnvironment* environment, int owned)
{
    if (environmentOwned_)
        release(environment_);
    environment_ = owned == 1 ? retain(environment) : environment;
    environmentOwned_ = owned == 1;
}

BaseEnvironment* BaseValidator::schemaEnvironment()
{
    if (!environment_) {
        auto* environment = new BaseEnvironment();
        setEnvironment(environment, 1);
        // Drops the reference from the creation; the one taken by setEnvironment remains, so the
        // validator alone keeps the new environment alive.
        release(environment);
    }
    return environment_;
}

// Reads both paths at the moment of the call, so a caller must have pushed the failing keyword or
// index before it reports. The result of the validation is not touched here: the caller has to
// return false itself.
void BaseValidator::addValidatorError(const char* description, Report* report, BaseObject* data)
{
    // A null report turns the call into nothing, which lets typeMatches try a schema without
    // leaving entries for a failed attempt.
    if (!report)
        return;
    auto details = adoptRef(new BaseDictionary());
    details->setCStringForCStringKey(joined(contentPath_).c_str(), "contentPath");
    details->setCStringForCStringKey(joined(schemaPath_).c_str(), "schemaPath");
    if (data)
        details->setObjectForCStringKey(data, "data");
    report->addError("validator", description, details.get());
}

// Returns string literals, so the result may be kept in a string_view. A null pointer fails the
// casts and gives "undefined", unlike the BaseNull object, which is recognized by its identity and
// gives "null".
const char* BaseValidator::typeName(const BaseObject* value)
{
    if (const auto* number = dynamic_cast<const BaseNumber*>(value))
        return number->kind() == BaseNumber::kindBoolean ? "boolean" : "number";
    if (dynamic_cast<const BaseString*>(value))
        return "string";
    if (dynamic_cast<const BaseArray*>(value))
        return "array";
    if (dynamic_cast<const BaseDictionary*>(value))
        return "object";
    if (value == BaseNull::null())
        return "null";
    return "undefined";
}

// Accepts a type name, an array of alternatives or a schema. For ["string",
// {"type":"number","maximum":3}] the value 2 fails the first alternative and passes the second,
// while 4 fails both. Another kind of type matches nothing.
bool BaseValidator::typeMatches(BaseObject* value, BaseObject* type)
{
    if (auto* name = dynamic_cast<BaseString*>(type)) {
        const std::string_view valueType = typeName(value);
        if (name->view() == "any")
            return true;
        // Real numbers pass as "integer" too: 1.5 has the type name "number", and nothing looks at
        // its fraction. Booleans do not pass, since their type name is "boolean".
        if (name->view() == "integer")
            return valueType == "number";
        return name->view() == valueType;
    }
    if (BaseArray* types = asArray(type)) {
        for (BaseObject* element : BaseArray::Iterator(types))
            if (typeMatches(value, element))
                return true;
        return false;
    }
    if (asDictionary(type))
        return validateNode(value, type, nullptr);
    return false;
}

bool BaseValidator::validate(BaseObject* value, BaseObject* schema, Report* report)
{
    // A validation may start inside another one (a "$ref" loads a schema,
    // which is checked against its meta-schema): the outer one's paths are
    // put back afterwards.
    std::vector<std::string> outerSchemaPath;
    std::vector<std::string> outerContentPath;
    // The swap leaves the members empty and keeps the outer paths in the locals, so entries of
    // this run are located from its own roots.
    outerSchemaPath.swap(schemaPath_);
    outerContentPath.swap(contentPath_);
    // The inner run gets the full nesting allowance, however deep the outer one already is.
    const int outerDepth = std::exchange(depth_, 0);
    // Puts the outer state back on return and on an exception alike. It refers to the two local
    // vectors, so it must be declared after them in order to be destroyed first.
    struct Restore {
        BaseValidator& validator;
        std::vector<std::string>& schemaPath;
        std::vector<std::string>& contentPath;
        int depth;
        ~Restore()
        {
            validator.schemaPath_.swap(schemaPath);
            validator.contentPath_.swap(contentPath);
            validator.depth_ = depth;
        }
    } restore {*this, outerSchemaPath, outerContentPath, outerDepth};
    return validateNode(value, schema, report);
}

// The recursive step, which continues on the current paths and depth. A schema that is not a
// dictionary sets no rules and accepts the value. A null value is checked against "$ref" and
// "extends" but skips the other keywords.
bool BaseValidator::validateNode(BaseObject* value, BaseObject* schema, Report* report)
{
    BaseDictionary* rules = asDictionary(schema);
    if (!rules)
        return true;
    // Tested before the guard counts this call: with a limit of 100 the hundredth nested call
    // finds 99 and proceeds, and the next finds 100 and is refused. A schema that refers to itself
    // ends here when the value does not get smaller.
    if (depth_ >= kMaxDepth) {
        addValidatorError("Schema nesting is too deep", report, nullptr);
        return false;
    }
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(depth_);
    // Opened for this node, so temporary objects made while checking it, such as message texts, do
    // not pile up until the whole value is done.
    BaseAutoreleasePool pool;

    // A reference replaces its schema: keywords written beside "$ref" are not looked at.
    if (BaseObject* ref = rules->objectForCStringKey("$ref"))
        return validateRef(value, ref, report);
    // The results are joined with &=, which evaluates its right side even after a failure, so one
    // run can report several problems of the same value. Changing it to a short-circuiting &&
    // would lose the later entries.
    bool valid = true;
    if (BaseObject* extends = rules->objectForCStringKey("extends"))
        valid &= validateExtends(value, extends, report);
    if (!value)
        return valid;
    valid &= validateTypeKeywords(value, rules, report);
    if (auto* number = asNumber(value)) {
        // Booleans enter this branch as BaseNumber objects but skip the numeric keywords, so true
        // passes {"minimum":2}.
        if (number->kind() != BaseNumber::kindBoolean)
            valid &= validateNumber(number->doubleValue(), rules, report);
    } else if (auto* string = dynamic_cast<BaseString*>(value)) {
        valid &= validateString(string, rules, report);
    } else if (BaseArray* array = asArray(value)) {
        valid &= validateArray(array, rules, report);
    } else if (BaseDictionary* dictionary = asDictionary(value)) {
        valid &= validateObject(dictionary, rules, report);
    }
    return valid;
}

bool BaseValidator::validateRef(BaseObject* value, BaseObject* ref, Report* report)
{
    auto* reference = dynamic_cast<BaseString*>(ref);
    if (!reference)
        return false;
    // Loading may start a validation of the loaded schema on this same object, which is why
    // validate saves and restores the paths and the depth.
    BaseObject* target = schemaEnvironment()->loadSchema(reference, 1, nullptr);
    if (!asDictionary(target)) {
        addValidatorError("Unable to retrieve the referenced schema", report, nullptr);
        return false;
    }
    // Goes through validateNode, not validate, so the hop counts towards the depth limit and the
    // content path stays that of the value.
    return validateNode(value, target, report);
}

// The value must satisfy the base schemas as well as the extending one. Given
// [{"minimum":1},{"maximum":5}], the value 6 passes the first base and fails the second, at the
// schema path "extends/1/maximum".
bool BaseValidator::validateExtends(BaseObject* value, BaseObject* extends, Report* report)
{
    PathElement element(schemaPath_, "extends");
    if (asDictionary(extends))
        return validateNode(value, extends, report);
    bool valid = true;
    if (BaseArray* bases = asArray(extends)) {
        for (BaseArray::ConstIterator it(bases); it; it.next()) {
            // Skipped elements still count in the index, so the path names the position in the
            // array as it was written.
            if (!asDictionary(it.object()))
                continue;
            PathElement index(schemaPath_, std::to_string(it.index()));
            valid &= validateNode(value, it.object(), report);
        }
    }
    return valid;
}

bool BaseValidator::validateTypeKeywords(BaseObject* value, BaseDictionary* schema, Report* report)
{
    bool valid = true;
    if (BaseObject* type = schema->objectForCStringKey("type")) {
        if (!typeMatches(value, type)) {
            PathElement element(schemaPath_, "type");
            // The required type may be an array or a schema, so it is written as JSON text to fit
            // into the message.
            BaseString* text = type->toString(BaseFormatJSON | BaseFormatCompact);
            BaseString* description = BaseString::stringWithFormat(
                "Instance is not a required type, found:%s required:%s", typeName(value), text->cString());
            addValidatorError(description->cString(), report, nullptr);
            valid = false;
        }
    }
    if (BaseObject* disallow = schema->objectForCStringKey("disallow")) {
        // The reverse of "type" with the same matching rules: a match is the failure here. For
        // ["number","null"] an empty array matches neither name and passes.
        if (typeMatches(value, disallow)) {
            PathElement element(schemaPath_, "disallow");
            addValidatorError("Instance is a disallowed type", report, nullptr);
            valid = false;
        }
    }
    if (BaseObject* enumeration = schema->objectForCStringKey("enum")) {
        BaseArray* choices = asArray(enumeration);
        // An "enum" that is not an array refuses the value and leaves no entry in the report.
        if (!choices) {
            valid = false;
        } else if (!choices->containsObject(value)) {
            PathElement element(schemaPath_, "enum");
            addValidatorError("Instance is not one of the possible values", report, nullptr);
            valid = false;
        }
    }
    return valid;
}

bool BaseValidator::validateNumber(double value, BaseDictionary* schema, Report* report)
{
    bool valid = true;
    if (BaseObject* maximum = schema->objectForCStringKey("maximum")) {
        BaseNumber* bound = asNumber(maximum);
        if (!bound) {
            valid = false;
        } else {
            const bool exclusive = isTrue(schema->objectForCStringKey("exclusiveMaximum"));
            // The comparison is negated instead of being turned round, so that NaN, for which each
            // comparison is false, fails the bound. For the bound 3 the value 3 passes, since 3 <=
            // 3, but fails with "exclusiveMaximum", since 3 < 3 is false.
            if (exclusive ? !(value < bound->doubleValue()) : !(value <= bound->doubleValue())) {
                PathElement element(schemaPath_, "maximum");
                auto data = adoptRef(new BaseDictionary());
                // The entry for a maximum also carries the value and the bound; the one for a
                // minimum has just the description and the paths.
                data->setDoubleForCStringKey(value, "number", 1);
                data->setObjectForCStringKey(bound, "max");
                addValidatorError("Number is greater than the required maximum value", report, data.get());
                valid = false;
            }
        }
    }
    if (BaseObject* minimum = schema->objectForCStringKey("minimum")) {
        BaseNumber* bound = asNumber(minimum);
        if (!bound) {
            valid = false;
        } else {
            const bool exclusive = isTrue(schema->objectForCStringKey("exclusiveMinimum"));
            // Negated for the same reason as the maximum: NaN must fail. With the bound 2 the
            // value 2 passes unless "exclusiveMinimum" is true.
            if (exclusive ? !(value > bound->doubleValue()) : !(value >= bound->doubleValue())) {
                PathElement element(schemaPath_, "minimum");
                addValidatorError("Number is less than the required minimum value", report, nullptr);
                valid = false;
            }
        }
    }
    if (BaseObject* divisibleBy = schema->objectForCStringKey("divisibleBy")) {
        BaseNumber* divisor = asNumber(divisibleBy);
        // Zero is sorted out before the division. Such a divisor, like one that is not a number,
        // fails the value without an entry.
        if (!divisor || divisor->doubleValue() == 0) {
            valid = false;
        } else {
            // The quotient must equal its truncation to a 32-bit integer.
            BaseNumber quotient(value / divisor->doubleValue());
            // 1.5 divided by 0.5 gives 3, equal to its truncation, so it passes; 7 divided by 3
            // gives 2.33 against 2 and fails. With the divisor 1e-10 the value 1 gives 1e10,
            // beyond 32 bits, and is refused although it is a multiple.
            if (quotient.doubleValue() != static_cast<double>(quotient.intValue())) {
                PathElement element(schemaPath_, "divisibleBy");
                addValidatorError("Number is not a multiple of the \"divisibleBy\" number", report, nullptr);
                valid = false;
            }
        }
    }
    return valid;
}

// An absent keyword passes. The limit itself is allowed in both directions: with "maxLength" 2 a
// count of 2 passes and 3 fails. The keyword is pushed on the path only for the entry, so callers
// must not push it themselves.
bool BaseValidator::checkBound(const char* keyword, BaseDictionary* schema, long long count, bool isMaximum,
                               const char* description, Report* report)
{
    BaseObject* object = schema->objectForCStringKey(keyword);
    if (!object)
        return true;
    BaseNumber* bound = asNumber(object);
    if (!bound)
        return false;
    const long long limit = bound->intValue();
    if (isMaximum ? count <= limit : count >= limit)
        return true;
    PathElement element(schemaPath_, keyword);
    addValidatorError(description, report, nullptr);
    return false;
}

bool BaseValidator::validateString(const BaseString* value, BaseDictionary* schema, Report* report)
{
    bool valid = checkBound("maxLength", schema, value->length(), true,
                            "String is greater then the required maximum length", report);
    valid &= checkBound("minLength", schema, value->length(), false,
                        "String is shorter than the required minimum length", report);
    return valid;
}

// An object under "items" applies to each element, an array to the elements at the same positions.
// "additionalItems" is consulted only in the array form, for the elements beyond the tuple.
bool BaseValidator::validateArray(BaseArray* value, BaseDictionary* schema, Report* report)
{
    bool valid = checkBound("maxItems", schema, value->count(), true,
                            "The number of items is greater than the required maximum", report);
    valid &= checkBound("minItems", schema, value->count(), false,
                        "The number of items is less than the required minimum", report);
    if (BaseObject* unique = schema->objectForCStringKey("uniqueItems"))
        valid &= validateUniqueItems(value, unique, report);
    BaseObject* items = schema->objectForCStringKey("items");
    if (asDictionary(items)) {
        PathElement element(schemaPath_, "items");
        for (BaseArray::ConstIterator it(value); it; it.next()) {
            PathElement index(contentPath_, std::to_string(it.index()));
            valid &= validateNode(it.object(), items, report);
        }
    } else if (BaseArray* tuple = asArray(items)) {
        // validateTuple pushes and removes "items" itself, so the path below starts at
        // "additionalItems" beside it, not under it.
        valid &= validateTuple(value, tuple, report);
        if (BaseObject* additional = schema->objectForCStringKey("additionalItems")) {
            PathElement element(schemaPath_, "additionalItems");
            // The number cast comes first because isTrue is also false for a schema object, which
            // must reach the other branch. With one tuple schema and the value ["a",5], 2 exceeds
            // 1 and the array is refused.
            if (asNumber(additional) && !isTrue(additional)) {
                if (value->count() > tuple->count()) {
                    addValidatorError("Additional items are not allowed", report, nullptr);
                    valid = false;
                }
            } else if (asDictionary(additional)) {
                // Starts right after the tuple: with one tuple schema and ["a",5,"b"], the
                // elements 1 and 2 are checked against the additional schema.
                for (uint32_t i = tuple->count(); i < value->count(); ++i) {
                    PathElement index(contentPath_, std::to_string(i));
                    valid &= validateNode(value->objectAtIndex(i), additional, report);
                }
            }
        }
    }
    return valid;
}

bool BaseValidator::validateTuple(BaseArray* value, BaseArray* tuple, Report* report)
{
    PathElement element(schemaPath_, "items");
    bool valid = true;
    // The shorter length wins, so missing elements are no failure here and surplus ones are left
    // to "additionalItems".
    const uint32_t count = std::min(value->count(), tuple->count());
    for (uint32_t i = 0; i < count; ++i) {
        BaseObject* itemSchema = tuple->objectAtIndex(i);
        if (!asDictionary(itemSchema))
            return false;
        PathElement schemaIndex(schemaPath_, std::to_string(i));
        PathElement contentIndex(contentPath_, std::to_string(i));
        valid &= validateNode(value->objectAtIndex(i), itemSchema, report);
    }
    return valid;
}

bool BaseValidator::validateUniqueItems(BaseArray* value, BaseObject* unique, Report* report)
{
    if (!asNumber(unique))
        return false;
    if (!isTrue(unique))
        return true;
    // One item per hash: an equal item under the same hash fails the check,
    // an unequal one is replaced.
    std::unordered_map<uint32_t, BaseObject*> seen;
    bool valid = true;
    for (BaseObject* item : BaseArray::Iterator(value)) {
        // A reference into the map: a hash met for the first time creates a null slot, which the
        // assignment below fills. In [1,2,1] the third item finds the first one in its slot,
        // compares equal and fails the array.
        BaseObject*& slot = seen[item->hash()];
        if (slot && areEqual(slot, item))
            valid = false;
        else
            slot = item;
    }
    // Reported after the loop, so several duplicates still make a single entry, located at the
    // array and not at an item.
    if (!valid) {
        PathElement element(schemaPath_, "uniqueItems");
        addValidatorError("Array can only contain unique items", report, nullptr);
    }
    return valid;
}

bool BaseValidator::validateObject(BaseDictionary* value, BaseDictionary* schema, Report* report)
{
    bool valid = true;
    // Walks the entries of the value, not the schema's "properties", so a described property that
    // is missing raises nothing here. {"properties":{"a":{"type":"string"}}} accepts {}; absence
    // is the matter of "required".
    for (BaseDictionary::ConstIterator it(value); it; it.next())
        valid &= validateProperty(it.key(), it.object(), schema, report);
    valid &= checkBound("maxProperties", schema, value->count(), true,
                        "The number of items is greater than the required maximum", report);
    valid &= checkBound("minProperties", schema, value->count(), false,
                        "The number of items is less than the required minimum", report);
    if (BaseObject* required = schema->objectForCStringKey("required"))
        valid &= validateRequired(value, required, report);
    return valid;
}

// Looks for rules in a fixed order: a schema under "properties" decides alone, then the matching
// patterns apply together, and "additionalProperties" serves names that neither covered.
bool BaseValidator::validateProperty(BaseString* name, BaseObject* value, BaseDictionary* schema, Report* report)
{
    PathElement content(contentPath_, pathText(name));
    BaseObject* propertySchema = BaseDictionary::objectForKey(asDictionary(schema->objectForCStringKey("properties")), name);
    if (asDictionary(propertySchema)) {
        PathElement keyword(schemaPath_, "properties");
        PathElement property(schemaPath_, pathText(name));
        // The return means that patterns are not tried on a name that "properties" describes.
        return validateNode(value, propertySchema, report);
    }
    bool valid = true;
    bool matchedPattern = false;
    if (BaseDictionary* patterns = asDictionary(schema->objectForCStringKey("patternProperties"))) {
        for (BaseDictionary::ConstIterator it(patterns); it; it.next()) {
            if (!patternMatches(it.key(), name))
                continue;
            // Set by the match of the name, not by the outcome. With "^x" requiring a number and
            // additional properties forbidden, "xa" holding a string fails on the pattern's schema
            // alone, while "ya" matches no pattern and is refused as additional.
            matchedPattern = true;
            PathElement keyword(schemaPath_, "patternProperties");
            // The path carries both the name and the pattern, as in "patternProperties/xa/^x",
            // because several patterns may match one name.
            PathElement property(schemaPath_, pathText(name));
            PathElement pattern(schemaPath_, pathText(it.key()));
            valid &= validateNode(value, it.object(), report);
        }
    }
    BaseObject* additional = schema->objectForCStringKey("additionalProperties");
    if (matchedPattern || !additional)
        return valid;
    PathElement keyword(schemaPath_, "additionalProperties");
    // As with additional items, the number cast keeps a schema object from being taken for false.
    if (asNumber(additional) && !isTrue(additional)) {
        addValidatorError("Additional properties are not allowed", report, nullptr);
        return false;
    }
    if (asDictionary(additional))
        valid &= validateNode(value, additional, report);
    return valid;
}

bool BaseValidator::validateRequired(BaseDictionary* value, BaseObject* required, Report* report)
{
    BaseArray* names = asArray(required);
    if (!names) {
        // A boolean "required" is the draft-03 form inside a property
        // schema, which this validator ignores.
        auto* flag = asNumber(required);
        return flag && flag->kind() == BaseNumber::kindBoolean;
    }
    PathElement element(schemaPath_, "required");
    bool valid = true;
    for (BaseObject* item : BaseArray::Iterator(names)) {
        auto* name = dynamic_cast<BaseString*>(item);
        // Elements that are not strings are passed over. Each missing name makes its own entry, so
        // ["a","b"] against {} gives two.
        if (name && !value->objectForKey(name)) {
            addValidatorError("Property is required", report, nullptr);
            valid = false;
        }
    }
    return valid;
}

// Treats the schema as the value and its meta-schema as the schema, so "contentPath" in the
// resulting entries points into the schema being checked.
bool BaseValidator::validateSchema(BaseObject* schema, Report* report)
{
    BaseDictionary* rules = asDictionary(schema);
    if (!rules)
        return false;
    BaseObject* id = rules->objectForCStringKey("$schema");
    if (!id)
        id = defaultMetaSchemaId_;
    auto* idText = dynamic_cast<BaseString*>(id);
    if (!idText) {
        addValidatorError("The providen $schema URI is not a string", report, nullptr);
        return false;
    }
    BaseObject* metaSchema = schemaEnvironment()->loadSchema(idText, 0, report);
    if (!asDictionary(metaSchema)) {
        addValidatorError("The schema of the schema is not a valid schema itself", report, nullptr);
        return false;
    }
    // validate gives the check paths of its own and restores them before returning, so the summary
    // entry below lands at the caller's position, after the detailed ones.
    if (validate(schema, metaSchema, report))
        return true;
    addValidatorError("The schema cannot be validated with the providen schema schema", report, nullptr);
    return false;
}

bool BaseValidator::validateMethodCall(BaseString* methodName, BaseArray* arguments, BaseObject* schema,
                                       Report* report)
{
    // Pushed before the lookup, so that a missing "methods" is reported at that place. The name
    // and "parameters" follow in the same way, and the failure shows how far the lookup came.
    PathElement methodsElement(schemaPath_, "methods");
    BaseDictionary* methods = asDictionary(BaseDictionary::objectForCStringKey(asDictionary(schema), "methods"));
    if (!methods) {
        addValidatorError("The schema does not defines any method", report, nullptr);
        return false;
    }
    // A null name still pushes an empty element, since the guard object must exist for the rest of
    // the function; the lookup below then yields null and reports the failure.
    PathElement nameElement(schemaPath_, methodName ? pathText(methodName) : std::string());
    BaseDictionary* method = asDictionary(methodName ? methods->objectForKey(methodName) : nullptr);
    if (!method) {
        addValidatorError("Undefined method name", report, nullptr);
        return false;
    }
    PathElement parametersElement(schemaPath_, "parameters");
    BaseArray* parameters = asArray(method->objectForCStringKey("parameters"));
    if (!parameters) {
        addValidatorError("Undefined method name", report, nullptr);
        return false;
    }
    bool valid = true;
    // Arguments and parameters are paired by position up to the shorter list. A null argument list
    // gives 0 pairs.
    const uint32_t count = arguments ? std::min(arguments->count(), parameters->count()) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        PathElement schemaIndex(schemaPath_, std::to_string(i));
        PathElement contentIndex(contentPath_, std::to_string(i));
        valid &= validateNode(arguments->objectAtIndex(i), parameters->objectAtIndex(i), report);
    }
    if (!valid)
        addValidatorError("Wrong providen arguments", report, nullptr);
    return valid;
}

// Appends to the result each dictionary that has the keyword as a key, a parent before its
// descendants. The search covers the given tree alone and does not follow "$ref".
void BaseValidator::findSubschemasWithKey(BaseArray* result, const char* keyword, BaseObject* schema)
{
    // An explicit stack: a deeply nested schema cannot exhaust the call stack.
    std::vector<BaseObject*> pending {schema};
    while (!pending.empty()) {
        BaseObject* node = pending.back();
        pending.pop_back();
        std::vector<BaseObject*> children;
        if (BaseDictionary* dictionary = asDictionary(node)) {
            for (BaseDictionary::ConstIterator it(dictionary); it; it.next()) {
                const std::string_view name = it.key()->view();
                // The choices are plain data that may look like schemas, so they are not entered.
                // For the same reason the keyword "enum" itself finds nothing.
                if (name == "enum")
                    continue;
                // The keys of these dictionaries are property names or patterns, so just their
                // values are visited. Otherwise a property that happens to be called like the
                // keyword would be taken for a use of it.
                if ((name == "properties" || name == "patternProperties") && asDictionary(it.object())) {
                    for (BaseDictionary::ConstIterator property(asDictionary(it.object())); property; property.next())
                        children.push_back(property.object());
                    continue;
                }
                if (name == keyword)
                    result->addObject(dictionary);
                children.push_back(it.object());
            }
        } else if (BaseArray* array = asArray(node)) {
            for (BaseObject* element : BaseArray::Iterator(array))
                children.push_back(element);
        }
        // Reversed onto the stack, so nodes are visited in iteration order.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

// For "a/0" the first round looks up "a" and leaves "0", and the second takes element 0 of the
// array found. An empty path returns the value itself, and a trailing slash adds no component.
BaseObject* BaseValidator::resolvePath(const BaseString* path, BaseObject* value)
{
    if (!path)
        return nullptr;
    std::string_view remaining = path->view();
    BaseObject* current = value;
    while (!remaining.empty()) {
        const size_t slash = remaining.find('/');
        const std::string_view component = remaining.substr(0, slash);
        remaining = slash == std::string_view::npos ? std::string_view() : remaining.substr(slash + 1);
        BaseString key(component.data(), static_cast<int>(component.size()));
        if (BaseDictionary* dictionary = asDictionary(current))
            current = dictionary->objectForKey(&key);
        else if (BaseArray* array = asArray(current))
            current = array->objectAtIndex(static_cast<uint32_t>(key.intValue()));
        else
            return current;
        if (!current)
            return BaseUndefined::undefined();
    }
    return current;
}

// Expects a schema whose "$ref" is already resolved. With a tuple of one schema, index 0 returns
// that schema and index 1 falls through to "additionalItems", which must be a dictionary to count.
BaseObject* BaseValidator::itemSchemaAt(BaseObject* schema, int index)
{
    BaseDictionary* rules = asDictionary(schema);
    if (!rules)
        return nullptr;
    BaseObject* items = rules->objectForCStringKey("items");
    if (asDictionary(items))
        return items;
    BaseArray* tuple = asArray(items);
    if (tuple && index >= 0 && static_cast<uint32_t>(index) < tuple->count())
        return tuple->objectAtIndex(static_cast<uint32_t>(index));
    BaseObject* additional = rules->objectForCStringKey("additionalItems");
    return asDictionary(additional) ? additional : nullptr;
}

BaseObject* BaseValidator::followRefs(BaseObject* schema)
{
    BaseObject* current = schema;
    // Bounded as well as stopped on a return to the start: a cycle that
    // does not pass through the start must end too.
    for (int hops = 0; hops < kMaxDepth; ++hops) {
        // The end of the chain is a schema without a string "$ref". If A refers to B and B to C,
        // two loads reach C and the third round returns it.
        auto* reference = dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(asDictionary(current), "$ref"));
        if (!reference)
            return current;
        current = schemaEnvironment()->loadSchema(reference, 1, nullptr);
        if (!asDictionary(current) || current == schema)
            return asDictionary(current) ? current : nullptr;
    }
    return nullptr;
}

// Keeps a list of schemas that describe the current node and replaces it at each path component,
// walking the content in parallel. Several schemas can apply at once through "extends", and a
// component that none describes leaves the list empty.
BaseArray* BaseValidator::schemasAlongPath(const BaseString* keyPath, BaseObject* schema, BaseObject* content)
{
    auto* schemas = new BaseArray();
    if (schema)
        schemas->addObject(schema);
    if (!keyPath)
        return schemas;
    BaseAutoreleasePool pool;
    std::string_view path = keyPath->view();
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    BaseObject* node = content;
    size_t start = 0;
    // For "a/b", of size 3, start goes from 0 to 2 to 4 and the loop ends after two components.
    // The min turns the missing last slash into the end of the text.
    while (start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view text = path.substr(start, slash - start);
        start = slash + 1;
        auto* component = new (0) BaseString(text.data(), static_cast<int>(text.size()));
        const int index = component->intValue();
        // The content decides whether the component is an index or a name; where it is neither
        // array nor dictionary, the text does. "0" is tested as text because its value fails the
        // test for a nonzero index. With null content, both "0" and "2" address elements.
        const bool addressesElement = asArray(node) ? true : asDictionary(node) ? false : (index != 0 || text == "0");
        auto* next = new BaseArray();
        for (BaseObject* candidateSchema : BaseArray::Iterator(schemas)) {
            // The schema and its direct bases are searched side by side, because a property may be
            // described in one of them only. Bases of bases are not collected.
            std::vector<BaseObject*> candidates {candidateSchema};
            BaseObject* extends = BaseDictionary::objectForCStringKey(asDictionary(candidateSchema), "extends");
            if (asDictionary(extends))
                candidates.push_back(extends);
            else if (BaseArray* bases = asArray(extends))
                for (BaseObject* base : BaseArray::Iterator(bases))
                    candidates.push_back(base);
            for (BaseObject* candidate : candidates) {
                BaseObject* resolved = followRefs(candidate);
                BaseObject* found = addressesElement
                                        ? itemSchemaAt(resolved, index)
                                        : BaseDictionary::objectForKey(
                                              asDictionary(BaseDictionary::objectForCStringKey(asDictionary(resolved),
                                                                                               "properties")),
                                              component);
                // The schema found may itself be a reference. It is resolved before it is stored,
                // so the result lists the schemas that hold the rules.
                if (BaseObject* schemaFound = found ? followRefs(found) : nullptr)
                    next->addObject(schemaFound);
            }
        }
        // The old list may go only now, after the loop that iterates it; the new one takes its
        // place as the array the caller will own.
        release(schemas);
        schemas = next;
        // Moves to the child so that the next component is interpreted against the right
        // container.
        node = resolvePath(component, node);
    }
    return schemas;
}
