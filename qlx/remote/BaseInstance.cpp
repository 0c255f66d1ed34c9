/*
 * Holds a content value together with the schema that describes it, and runs method calls against
 * that pair. initWithSchema fills the content through the unarchiver and then sets the schema,
 * which can install a BaseRMI as handler. callMethod packs the arguments into a dictionary, passes
 * it to the handler (the instance itself or the BaseRMI) and wraps the result in a new instance
 * that has to validate. The environment must be set before the schema, because setSchema hands the
 * current one to the BaseRMI.
 */
#include "qlx/remote/BaseInstance.h"

#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/remote/BaseEnvironment.h"
#include "qlx/remote/BaseRMI.h"
#include "qlx/remote/BaseSchemaUnarchiver.h"
#include "qlx/remote/BaseValidator.h"
#include "qlx/remote/Report.h"

namespace {

// Null or an object of another type gives null. The static dictionary lookups are handed that null
// unchecked, so a chain such as returnSchema simply ends in null when a step is missing.
BaseDictionary* asDictionary(BaseObject* object)
{
    return dynamic_cast<BaseDictionary*>(object);
}

// The method's "returns" schema, or null.
BaseDictionary* returnSchema(BaseDictionary* schema, BaseString* name)
{
    // This first lookup is a member call, so schema must not be null; the instance's schema()
    // ensures that by creating an empty dictionary.
    BaseDictionary* methods = asDictionary(schema->objectForCStringKey("methods"));
    BaseDictionary* method = asDictionary(BaseDictionary::objectForKey(methods, name));
    return asDictionary(BaseDictionary::objectForCStringKey(method, "returns"));
}

}  // namespace

BaseInstance::BaseInstance() : handler_(this) {}

BaseInstance::~BaseInstance()
{
    release(schema_);
    release(content_);
    release(environment_);
    // The default handler is the instance itself, held without a reference, so only an installed
    // BaseRMI has one to give back.
    if (handler_ != this)
        release(handler_);
}

const char* BaseInstance::className() const
{
    return "BaseInstance";
}

BaseInstance* BaseInstance::copy(int) const
{
    return new BaseInstance();
}

BaseDictionary* BaseInstance::schema()
{
    if (!schema_)
        schema_ = new BaseDictionary();
    return schema_;
}

// A schema that is not a dictionary leaves the stored one in place, and the service URL is then
// read from that. Without a string "serviceURL" the current handler stays.
void BaseInstance::setSchema(BaseObject* schema)
{
    if (BaseDictionary* dictionary = asDictionary(schema))
        setRetained(schema_, dictionary);
    auto* serviceURL = dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(schema_, "serviceURL"));
    if (!serviceURL)
        return;
    // The BaseRMI keeps the environment it is given here; a later setEnvironment on the instance
    // does not reach it.
    auto* rmi = new BaseRMI(serviceURL, environment_);
    if (handler_ != this)
        release(handler_);
    handler_ = rmi;
}

BaseObject* BaseInstance::content()
{
    if (!content_)
        content_ = new BaseDictionary();
    return content_;
}

void BaseInstance::setContent(BaseObject* content)
{
    setRetained(content_, content);
}

void BaseInstance::setEnvironment(BaseEnvironment* environment)
{
    setRetained(environment_, environment);
}

BaseEnvironment* BaseInstance::environment()
{
    return environment_;
}

// Goes through content(), so a blank instance gets a dictionary to write to. The environment is
// told after the write, since it also receives the write's result.
int BaseInstance::setValueForKey(BaseObject* value, BaseString* key)
{
    const int result = content()->setObservedValueForKey(value, key, nullptr);
    if (environment_)
        environment_->didChangeValueForKey(key, value, result, this);
    return result;
}

// Reads content_ directly, so that looking up a key in a blank instance does not create a
// dictionary.
BaseObject* BaseInstance::valueForKey(BaseString* key)
{
    return content_ ? content_->valueForKey(key) : nullptr;
}

BaseArray* BaseInstance::schemasForKeyPath(BaseObject* keyPath)
{
    if (!environment_)
        return new BaseArray();
    return environment_->validator()->schemasAlongPath(dynamic_cast<BaseString*>(keyPath), schema(), content());
}

// A null value falls back to the schema's "default", and without one the content becomes BaseNull.
// Dictionaries and arrays need the environment's unarchiver, so the environment must already be
// set for them; numbers and strings use static fill methods and do not.
void BaseInstance::initWithSchema(BaseObject* schema, BaseObject* value)
{
    BaseObject* source = value ? value : BaseDictionary::objectForCStringKey(asDictionary(schema), "default");
    if (!source) {
        setContent(BaseNull::null());
    } else if (auto* dictionary = asDictionary(source)) {
        auto object = adoptRef(new BaseDictionary());
        environment()->unarchiver()->fillObject(object.get(), schema, dictionary);
        setContent(object.get());
    } else if (auto* array = dynamic_cast<BaseArray*>(source)) {
        auto items = adoptRef(new BaseArray());
        environment()->unarchiver()->fillArray(items.get(), schema, array);
        setContent(items.get());
    } else if (dynamic_cast<BaseNumber*>(source)) {
        auto number = adoptRef(new BaseNumber(0));
        BaseSchemaUnarchiver::fillNumber(number.get(), schema, source);
        setContent(number.get());
    } else if (dynamic_cast<BaseString*>(source)) {
        auto text = adoptRef(new BaseString());
        BaseSchemaUnarchiver::fillString(text.get(), schema, source);
        setContent(text.get());
    }
    // The fill methods read the schema argument rather than schema_, so the schema can be stored
    // last.
    setSchema(schema);
}

void BaseInstance::setupWithSchema(BaseObject* schema, BaseObject* content, Report*)
{
    initWithSchema(schema, content);
}

// Merges a received dictionary key by key and keeps keys it does not mention: {"a":1,"b":2}
// updated with {"b":3,"c":4} becomes {"a":1,"b":3,"c":4}. An array is resized to the received
// length instead, which needs an environment to build the new elements.
void BaseInstance::updateContent(BaseObject* value)
{
    if (auto* received = asDictionary(value)) {
        for (BaseDictionary::ConstIterator it(received); it; it.next()) {
            // A nested instance is updated in place, so pointers to it stay valid and it keeps its
            // own schema. Other values go through setValueForKey, which notifies the environment.
            if (auto* nested = dynamic_cast<BaseInstance*>(valueForKey(it.key())))
                nested->updateContent(it.object());
            else
                setValueForKey(it.object(), it.key());
        }
        return;
    }
    auto* received = dynamic_cast<BaseArray*>(value);
    auto* current = dynamic_cast<BaseArray*>(content_);
    if (!received || !current || !environment_)
        return;
    // Surplus elements go from the end, so the remaining ones keep their indexes and can be
    // matched with the received ones by position.
    while (current->count() > received->count())
        current->removeLastObject();
    for (BaseArray::ConstIterator it(received); it; it.next()) {
        if (it.index() < current->count()) {
            if (auto* nested = dynamic_cast<BaseInstance*>(current->objectAtIndex(it.index())))
                nested->updateContent(it.object());
            continue;
        }
        // Appended elements take the array's item schema, when there is one.
        BaseObject* itemSchema = BaseValidator::itemSchemaAt(schema_, static_cast<int>(it.index()));
        auto* element = environment_->newInstance(itemSchema ? itemSchema : new (0) BaseDictionary(), it.object(),
                                                  nullptr, nullptr);
        current->addObject(element);
        // The array holds its own reference, so the one from newInstance is given up.
        release(element);
    }
}

// Without an environment there is no validator, and the answer is false.
bool BaseInstance::validate(Report* report)
{
    return environment_ && environment_->validator()->validate(content(), schema(), report);
}

void BaseInstance::resetContent()
{
    resetContentFromSchema(schema());
}

// Passing no value makes the unarchiver build from defaults alone. schema_ is not changed, even
// when another schema is passed in.
void BaseInstance::resetContentFromSchema(BaseObject* schema)
{
    if (!environment_)
        return;
    BaseObject* fresh = environment_->unarchiver()->unarchiveObject(schema, nullptr);
    setContent(fresh);
    release(fresh);
}

BaseObject* BaseInstance::handleRequest(BaseString* name, BaseObject* object, BaseObject* info)
{
    if (!name)
        return nullptr;
    auto* arguments = dynamic_cast<BaseArray*>(BaseDictionary::objectForCStringKey(asDictionary(object), "arguments"));
    // The array belongs to the caller of schemasForKeyPath, so it goes to the pool before being
    // returned.
    if (name->view() == "getSchemaForKeyPath")
        return autorelease(schemasForKeyPath(BaseArray::firstObject(arguments)));
    if (name->view() == "setValueForKeyPath") {
        // The arguments are the value first and the key path second; with fewer than two, or a
        // path that is not a string, nothing is set.
        auto* keyPath = arguments && arguments->count() > 1 ? dynamic_cast<BaseString*>(arguments->objectAtIndex(1))
                                                              : nullptr;
        if (keyPath)
            setValueForKeyPath(arguments->objectAtIndex(0), keyPath, info, 1);
        return nullptr;
    }
    if (name->view() == "getContent")
        return content();
    return nullptr;
}

BaseInstance* BaseInstance::callMethodNamed(BaseInstance* instance, const char* name, BaseArray* arguments,
                                            Report* report, int validate)
{
    return callMethod(instance, BaseString::stringWithCString(name), arguments, report, validate);
}

// With validate equal to 1 the arguments are checked before the call and the method must declare a
// "returns" schema; other values skip both. The answer itself is validated in either case.
BaseInstance* BaseInstance::callMethod(BaseInstance* instance, BaseString* name, BaseArray* arguments,
                                       Report* report, int validate)
{
    if (!instance)
        Report::raise(nullptr);
    BaseRef<Report> ownReport;
    if (!report) {
        ownReport = adoptRef(new Report());
        report = ownReport.get();
    }
    if (!arguments)
        arguments = new (0) BaseArray();
    BaseEnvironment* environment = instance->environment();
    if (validate == 1 && !(environment && environment->validator()->validateMethodCall(name, arguments,
                                                                                        instance->schema(), report)))
        Report::raise(report);

    auto call = adoptRef(new BaseDictionary());
    call->setObjectForCStringKey(arguments, "arguments");
    // Uses content_ rather than content() to avoid creating a dictionary. Only string values of
    // "model" and "id" are passed on, for BaseRMI to put into its message.
    if (auto* content = asDictionary(instance->content_)) {
        for (const char* key : {"model", "id"})
            if (auto* text = dynamic_cast<BaseString*>(content->objectForCStringKey(key)))
                call->setObjectForCStringKey(text, key);
    }
    BaseObject* result = nullptr;
    try {
        result = instance->handler_->handleRequest(name, call.get(), instance);
    } catch (BaseException* exception) {
        // The call's arguments stay out of the report: they can hold passwords.
        auto data = adoptRef(new BaseDictionary());
        data->setObjectForCStringKey(name, "methodCalled");
        report->addError("baseInstance", "Method delegate call exception", data.get());
        // Rethrows the same exception pointer, so the caller receives what the handler threw, with
        // the extra entry added to the report.
        throw;
    }
    // JSON null has an object of its own, BaseNull, so a null pointer here means the handler gave
    // no result.
    if (!result) {
        report->addError("baseInstance", "Received NULL, and NULL in an invalid json content", nullptr);
        Report::raise(report);
    }
    BaseDictionary* resultSchema = validate == 1 ? returnSchema(instance->schema(), name) : nullptr;
    if (validate == 1 && !resultSchema) {
        report->addError("baseInstance", "Unable to find any method / return schema", nullptr);
        Report::raise(report);
    }
    if (!resultSchema)
        resultSchema = new (0) BaseDictionary();
    // The answer is built by the environment, so one is required even when validate is not 1.
    if (!environment)
        Report::raise(report);
    BaseInstance* answer = autorelease(environment->newInstance(resultSchema, result, nullptr, report));
    if (!answer->validate(report))
        Report::raise(report);
    return answer;
}
