/*
 * Turns schema URLs into registered JSON schemas, then uses them to create instances and to check
 * calls. loadSchema asks the registry first; on a miss it fetches the document, checks it if told
 * to, makes its ids and references absolute and registers it, so a later load finds it without a
 * request. The registry has two levels, document URL and then fragment head, and the rest of a
 * fragment is walked as a path. newInstance and the validator come back to loadSchema for
 * references, while postMessage works with the session object and handleRequest serves peers from
 * the globals.
 */
#include "qlx/remote/BaseEnvironment.h"

#include <cstdlib>
#include <string_view>

#include "qlx/client/BaseCurlHttpRequest.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseURL.h"
#include "qlx/files/BaseFile.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/remote/BaseInstance.h"
#include "qlx/remote/BaseSchemaUnarchiver.h"
#include "qlx/remote/BaseSession.h"
#include "qlx/remote/BaseUndefined.h"
#include "qlx/remote/BaseValidator.h"
#include "qlx/remote/Report.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr std::string_view kPublicMetaSchemaId = "http://json-schema.org/draft-03/schema";
// Outside content quoted in a report is cut to this many bytes: an answer
// can hold session keys and passwords.
constexpr uint32_t kExcerptLength = 64;

// A text of exactly 64 bytes is passed on whole; one of 65 becomes its first 64 bytes and three
// dots, 67 in all.
BaseString* excerpt(const BaseString* text)
{
    if (text->length() <= kExcerptLength)
        return BaseString::stringWithString(text);
    BaseString* cut = text->substring(0, static_cast<int>(kExcerptLength));
    cut->appendBytes("...");
    return cut;
}

BaseDictionary* details(const char* key, BaseObject* value)
{
    // Objects made with new (0) are not released in this code, while those from plain new, like
    // the fragment table in registerSubschemas, are.
    auto* data = new (0) BaseDictionary();
    data->setObjectForCStringKey(value, key);
    return data;
}

// Entries of a post go into a report of the post's own.
[[noreturn]] void raisePostError(const char* emitter, const char* description, BaseDictionary* data)
{
    // The raise leaves by an exception, so postMessage can go on to use response, answer and
    // result after its checks without returns of its own.
    auto report = adoptRef(new Report());
    report->addError(emitter, description, data);
    Report::raise(report.get());
}

}  // namespace

BaseEnvironment::BaseEnvironment()
    : registry_(new BaseDictionary()), validator_(new BaseValidator()), globals_(new BaseDictionary()),
      sessions_(new BaseSession()), servicesHost_(new BaseString(kDefaultServicesHost))
{
    // The validator needs a way back to loadSchema for the references it meets, so it is tied to
    // this environment once the members above exist.
    validator_->setEnvironment(this, 0);
}

BaseEnvironment::~BaseEnvironment()
{
    release(registry_);
    release(validator_);
    release(unarchiver_);
    release(globals_);
    release(sessions_);
    release(servicesHost_);
}

// The copy is made before the old host is released, so passing in servicesHost() itself works.
// Null leaves an empty host, which the authority of an ordinary https URL does not match.
void BaseEnvironment::setServicesHost(BaseString* authority)
{
    BaseString* copy = authority ? authority->copy(0) : new BaseString();
    release(servicesHost_);
    servicesHost_ = copy;
}

// Made at the first call and then kept; until that call unarchiver_ is null, also in the
// destructor.
BaseSchemaUnarchiver* BaseEnvironment::unarchiver()
{
    if (!unarchiver_) {
        unarchiver_ = new BaseSchemaUnarchiver();
        unarchiver_->setEnvironment(this, false);
    }
    return unarchiver_;
}

// Without a report the entry is dropped. A raise that follows still throws, but the exception then
// carries no descriptions.
void BaseEnvironment::addEnvironmentError(const char* description, Report* report, BaseObject* data)
{
    if (report)
        report->addError("environment", description, data);
}

BaseString* BaseEnvironment::randomText()
{
    // There are 62 characters before the closing zero (10 digits and twice 26 letters), which is
    // the 62 of the loop; change both together. The leading slashes make the text read as a URL
    // authority, so absolutizeIds can use it as an id when there is no URL to build on.
    static constexpr char letters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    auto* text = new (0) BaseString("//");
    for (int i = 0; i < 8; ++i)
        text->appendBytes(&letters[std::rand() % 62], 1);
    return text;
}

// The authority is compared whole, port included: with the host set to localhost:8443, an https
// URL on localhost without the port is refused, and so is plain http on the right port.
bool BaseEnvironment::mayFetch(const BaseURL* url) const
{
    if (url->absoluteString()->view() == BaseValidator::kDefaultMetaSchemaId)
        return true;
    return url->scheme()->view() == "https" && url->authority()->isEqual(servicesHost_);
}

BaseBuffer* BaseEnvironment::loadBundledMetaSchema() const
{
    // A resource that is not found gives null, which fetchJSON reports as missing content.
    BaseString* path = StoragePaths::resourcePathForName(BaseString::fromLiteral("schemaSchema-draft-03.json"));
    if (!path)
        return nullptr;
    auto file = adoptRef(new BaseFile(path, BaseFileModeAny));
    return file->readAll();
}

// Both URL checks come before any loading, so a refused URL causes no request. Each failure ends
// in Report::raise, so callers need not test the returned value for null, only for its type.
BaseObject* BaseEnvironment::fetchJSON(BaseString* url, Report* report)
{
    BaseURL* u = BaseURL::urlWithString(url, false);
    if (!u->isAbsolute()) {
        addEnvironmentError("Invalid URL", report, details("invalidURL", url));
        Report::raise(report);
    }
    if (!mayFetch(u)) {
        addEnvironmentError("Schemas are loaded only from the services' host", report, details("refusedURL", url));
        Report::raise(report);
    }
    BaseBuffer* contents = nullptr;
    if (u->absoluteString()->view() == BaseValidator::kDefaultMetaSchemaId) {
        contents = loadBundledMetaSchema();
    } else {
        // The limit travels with the URL object, so it has to be set before loadContents gets it.
        u->setOption(kFetchTimeoutSeconds);
        contents = BaseURL::loadContents(u);
    }
    if (!contents) {
        addEnvironmentError("Unable to get any content from source", report, details("emptySourceURL", url));
        Report::raise(report);
    }
    BaseObject* value = parseJsonBuffer(contents);
    if (!value) {
        BaseString text(contents);
        addEnvironmentError("Retrieved content is not a valid jSON", report, details("invalidContent", excerpt(&text)));
        Report::raise(report);
    }
    return value;
}

BaseObject* BaseEnvironment::loadSchema(BaseString* url, int validate, Report* report)
{
    // Gives the validator and the errors below a place to write when the caller passes no report.
    // The reference is dropped however the function is left, by return or by throw.
    BaseRef<Report> ownReport;
    if (!report) {
        ownReport = adoptRef(new Report());
        report = ownReport.get();
    }
    if (!url) {
        addEnvironmentError("Invalid (NULL) URL providen", report, nullptr);
        Report::raise(report);
    }
    BaseString* key = BaseURL::urlWithString(url, true)->absoluteString();
    // A registered document answers here even when the path in the fragment leads nowhere: the
    // result is then the undefined object, which is not null, so the document is not fetched
    // again.
    if (BaseObject* known = registryLookup(key))
        return known;
    // The public id of draft-03 is served by the bundled copy, which
    // registers itself under that id.
    if (BaseURL::urlWithString(key, false)->stringWithoutFragment()->view() == kPublicMetaSchemaId) {
        // Validation is off here because the meta-schema would be checked against itself before it
        // is registered.
        loadSchema(BaseString::stringWithCString(BaseValidator::kDefaultMetaSchemaId), 0, report);
        return registryLookup(key);
    }
    // With the null report a failed fetch throws without descriptions, and the caller's report
    // gets no entry for it. JSON that is not an object, such as [], becomes null in the cast.
    auto* schema = dynamic_cast<BaseDictionary*>(fetchJSON(key, nullptr));
    // The check comes before the registration, so a schema that fails it does not enter the
    // registry.
    if (validate == 1 && !validator_->validateSchema(schema, report)) {
        addEnvironmentError("The schema failed it's own validation", report, details("invalidSchema", schema));
        Report::raise(report);
    }
    if (!schema)
        return nullptr;
    registerSchemaIds(schema, key);
    // The bundled meta-schema names its public URL as its id; it is found
    // under the bundle's id as well.
    if (key->view() == BaseValidator::kDefaultMetaSchemaId)
        registry_->setObjectForKey(details("", schema), key);
    // The key may name just a part: for /API#/methods/auth the whole document has been registered,
    // and this lookup walks to methods/auth and returns that part.
    return registryLookup(key);
}

void BaseEnvironment::registerSchemaIds(BaseDictionary* schema, BaseString* url)
{
    // The order matters: references are resolved against the root id that the first step makes
    // absolute, and the last step files each subschema under its finished id.
    absolutizeIds(schema, url);
    absolutizeRefs(schema, url);
    registerSubschemas(schema);
}

void BaseEnvironment::absolutizeIds(BaseDictionary* schema, BaseString* url)
{
    BaseAutoreleasePool pool;
    BaseURL* base = BaseURL::urlWithString(url, false);
    // The root's id is its own text if it has one, else the URL it was loaded from, else a random
    // one, so a schema without either can still be registered.
    auto* reference = dynamic_cast<BaseString*>(schema->objectForCStringKey("id"));
    if (!reference)
        reference = url ? base->absoluteString() : randomText();
    BaseURL* root = BaseURL::urlWithStringRelativeTo(reference, base, true);
    // The URL may carry a path, as in /API#/methods/auth. Keeping just the head of the fragment
    // stops the whole document from being filed under the path of one part.
    schema->setObjectForCStringKey(root->absoluteStringWithFragmentHead(), "id");
    auto found = adoptRef(new BaseArray());
    // The nodes are collected before their ids are rewritten. The root has its id by now and is in
    // the list too.
    BaseValidator::findSubschemasWithKey(found.get(), "id", schema);
    for (BaseObject* item : BaseArray::Iterator(found.get())) {
        auto* node = static_cast<BaseDictionary*>(item);
        // Under "id" there may be a schema instead of text, when a property has that name; the
        // cast leaves it alone. Nested ids are resolved against the root's id, not against the
        // nearest enclosing one.
        if (auto* id = dynamic_cast<BaseString*>(node->objectForCStringKey("id")))
            node->setObjectForCStringKey(BaseURL::urlWithStringRelativeTo(id, root, true)->absoluteString(), "id");
    }
}

void BaseEnvironment::absolutizeRefs(BaseDictionary* schema, BaseString* url)
{
    BaseAutoreleasePool pool;
    auto* id = dynamic_cast<BaseString*>(schema->objectForCStringKey("id"));
    BaseURL* base = BaseURL::urlWithString(url, false);
    if (id)
        base = BaseURL::urlWithStringRelativeTo(id, base, true);
    // In a document loaded from /API, the reference #/definitions/name becomes the full URL of
    // /API with that fragment. It can then be loaded from anywhere, without knowing which document
    // it stood in.
    auto found = adoptRef(new BaseArray());
    BaseValidator::findSubschemasWithKey(found.get(), "$ref", schema);
    for (BaseObject* item : BaseArray::Iterator(found.get())) {
        auto* node = static_cast<BaseDictionary*>(item);
        if (auto* ref = dynamic_cast<BaseString*>(node->objectForCStringKey("$ref")))
            node->setObjectForCStringKey(BaseURL::urlWithStringRelativeTo(ref, base, true)->absoluteString(), "$ref");
    }
}

void BaseEnvironment::registerSubschemas(BaseDictionary* schema)
{
    BaseAutoreleasePool pool;
    auto found = adoptRef(new BaseArray());
    BaseValidator::findSubschemasWithKey(found.get(), "id", schema);
    for (BaseObject* item : BaseArray::Iterator(found.get())) {
        auto* node = static_cast<BaseDictionary*>(item);
        auto* id = dynamic_cast<BaseString*>(node->objectForCStringKey("id"));
        if (!id)
            continue;
        BaseURL* u = BaseURL::urlWithString(id, false);
        BaseString* document = u->stringWithoutFragment();
        auto* fragments = dynamic_cast<BaseDictionary*>(registry_->objectForKey(document));
        if (!fragments) {
            // The registry takes its own reference, so ours is released at once; the pointer stays
            // valid for the line after the block because the registry holds the table.
            fragments = new BaseDictionary();
            registry_->setObjectForKey(fragments, document);
            release(fragments);
        }
        // The node itself is stored, not a copy, so a lookup returns the same object that sits
        // inside the loaded document.
        fragments->setObjectForKey(node, u->fragmentHead());
    }
}

// An unknown document or fragment head gives null, which loadSchema takes as a miss. For
// /API#/methods/auth the document part selects the table, the head selects the schema in it, and
// the tail is walked from there.
BaseObject* BaseEnvironment::registryLookup(BaseString* url) const
{
    BaseURL* u = BaseURL::urlWithString(url, false);
    auto* fragments = dynamic_cast<BaseDictionary*>(registry_->objectForKey(u->stringWithoutFragment()));
    auto* schema = dynamic_cast<BaseDictionary*>(BaseDictionary::objectForKey(fragments, u->fragmentHead()));
    if (!schema)
        return nullptr;
    return BaseValidator::resolvePath(u->fragmentTail(), schema);
}

// Follows one step: if the loaded schema is itself a reference, it is not followed here. A schema
// without "$ref" stays in the slot untouched.
void BaseEnvironment::resolveSchemaRef(BaseObject** schemaSlot)
{
    auto* ref = dynamic_cast<BaseString*>(
        BaseDictionary::objectForCStringKey(dynamic_cast<BaseDictionary*>(*schemaSlot), "$ref"));
    if (ref)
        *schemaSlot = loadSchema(ref, 1, nullptr);
}

BaseObject* BaseEnvironment::postMessage(BaseObject* message, BaseString* serviceURL)
{
    // The session object wraps the message on the way out and unwraps the answer below, so both
    // calls must get the same service URL.
    auto query = adoptRef(sessions_->queryForMessage(message, serviceURL));
    BaseString* body = query->toString(BaseFormatJSON | BaseFormatCompact);
    auto request = adoptRef(new BaseCurlHttpRequest());
    request->setTimeout(postTimeout_);
    BaseBuffer bodyBytes(body->bytes(), body->length());
    BaseBuffer* response =
        request->performPost(serviceURL, &bodyBytes, BaseString::fromLiteral("application/json"), nullptr);
    if (!response)
        raisePostError("HTTPRequestWeb", "IO Error while posting", details("serviceURL", serviceURL));
    BaseString answerText(response);
    BaseObject* answer = parseJson(&answerText);
    if (!answer) {
        BaseDictionary* data = details("serviceURL", serviceURL);
        data->setObjectForCStringKey(excerpt(&answerText), "answer");
        raisePostError("BaseEnvironment", "Service answer is not a valid JSON document", data);
    }
    BaseObject* result = sessions_->dataOfAnswer(answer, serviceURL);
    if (!result) {
        // The query and the answer's session key stay out of the report.
        BaseDictionary* data = details("serviceURL", serviceURL);
        if (auto* dictionary = dynamic_cast<BaseDictionary*>(answer)) {
            // The key is taken out of a copy, so the parsed answer itself is not changed.
            BaseDictionary* shown = autorelease(dictionary->copy(1));
            shown->removeObjectForCStringKey("sessionID");
            data->setObjectForCStringKey(shown, "answer");
        } else {
            data->setObjectForCStringKey(answer, "answer");
        }
        raisePostError("BaseEnvironment", "No session and/or data property found within the answer.", data);
    }
    return result;
}

BaseInstance* BaseEnvironment::newInstance(BaseObject* schema, BaseObject* content, BaseString* globalName,
                                           Report* report)
{
    if (!schema) {
        addEnvironmentError("NULL schema providen for new BaseInstance", report, nullptr);
        Report::raise(report);
    }
    // This must come before the validation and the class lookup, which would otherwise see the
    // reference instead of the schema it names.
    resolveSchemaRef(&schema);
    // Null content is accepted unchecked, which is how an instance is made before it has any
    // content.
    if (content && !validator_->validate(content, schema, report)) {
        addEnvironmentError("Trying to create an instance with schema using invalid content", report, nullptr);
        Report::raise(report);
    }
    BaseInstance* instance = nullptr;
    if (auto* className = dynamic_cast<BaseString*>(
            BaseDictionary::objectForCStringKey(dynamic_cast<BaseDictionary*>(schema), "class"))) {
        // A class name without a prototype is an error; there is no fallback to a plain
        // BaseInstance.
        instance = dynamic_cast<BaseInstance*>(unarchiver()->prototypeForClass(className));
        if (!instance) {
            addEnvironmentError("Unable to find the specified class within the set of prototypes", report,
                                details("classNotFound", className));
            Report::raise(report);
        }
    } else {
        instance = new BaseInstance();
    }
    // The environment and the global name are set first, so the instance can already be found
    // under its name while setupWithSchema runs.
    instance->setEnvironment(this);
    if (globalName)
        setObservedValueForKey(instance, globalName, nullptr);
    instance->setupWithSchema(schema, content, report);
    return instance;
}

BaseInstance* BaseEnvironment::newInstanceWithSchemaURL(BaseString* url, BaseObject* content, BaseString* globalName,
                                                        Report* report)
{
    return newInstance(loadSchema(url, 1, report), content, globalName, report);
}

int BaseEnvironment::setValueForKey(BaseObject* value, BaseString* key)
{
    return globals_->setValueForKey(value, key);
}

BaseObject* BaseEnvironment::valueForKey(BaseString* key)
{
    return globals_->valueForKey(key);
}

namespace {

// A copy through JSON text: what a peer receives shares nothing with the
// environment's values.
BaseObject* jsonCopy(const BaseObject* value)
{
    // Null stays null, so handleRequest answers null for a global that does not exist.
    return value ? parseJson(value->toString(BaseFormatJSON)) : nullptr;
}

}  // namespace

BaseObject* BaseEnvironment::handleRequest(BaseString* name, BaseObject* object, BaseObject*)
{
    if (!name)
        return nullptr;
    // Anything but a dictionary becomes null here, and the fields read from it are then null as
    // well, so a malformed request ends in a null answer.
    auto* request = dynamic_cast<BaseDictionary*>(object);
    if (name->view() == "getGlobal") {
        auto* globalName = dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(request, "globalName"));
        return globalName ? jsonCopy(globals_->objectForKey(globalName)) : nullptr;
    }
    if (name->view() != "call")
        return nullptr;
    auto* path = dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(request, "object"));
    auto* method = dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(request, "method"));
    auto* arguments = dynamic_cast<BaseArray*>(BaseDictionary::objectForCStringKey(request, "arguments"));
    auto* instance = path ? dynamic_cast<BaseInstance*>(valueForKeyPath(path)) : nullptr;
    if (!instance || !method)
        return nullptr;
    // A peer's arguments are checked against the method's parameters.
    if (!validator_->validateMethodCall(method, arguments, instance->schema(), nullptr))
        return nullptr;
    // The arguments may be null here, if the request had none and the check accepted that. An
    // exception thrown by the call is not caught in this method.
    BaseInstance* result = BaseInstance::callMethod(instance, method, arguments, nullptr, 0);
    return result ? jsonCopy(result->content()) : nullptr;
}
