// BaseEnvironment, the context of the online services: loads JSON schemas by
// URL into a registry, creates remote instances, posts method-call messages
// to a service URL as a JSON envelope over HTTPS and keeps the sessions.
// Failures are written into a Report and thrown as a BaseException (a
// pointer; the catcher releases it).
//
// Schemas are fetched only from https URLs on the services' own host and from
// the bundled meta-schema: a "$ref" cannot make the system read local files or
// reach other hosts.
#pragma once

#include "qlx/remote/BaseServiceServer.h"

class BaseArray;
class BaseBuffer;
class BaseString;
class BaseURL;
class BaseDictionary;
class BaseInstance;
class BaseSchemaUnarchiver;
class BaseSession;
class BaseValidator;
class Report;

class BaseEnvironment : public BaseServiceServer {
public:
    // The services' host when none is set.
    static constexpr const char* kDefaultServicesHost = "services.pelindor.aero";
    static constexpr int kPostTimeoutSeconds = 60;
    static constexpr int kFetchTimeoutSeconds = 30;

    BaseEnvironment();
    ~BaseEnvironment() override;

    BaseEnvironment(const BaseEnvironment&) = delete;
    BaseEnvironment& operator=(const BaseEnvironment&) = delete;

    // The authority (host[:port]) whose https URLs schemas may be fetched from.
    void setServicesHost(BaseString* authority);
    BaseString* servicesHost() const { return servicesHost_; }
    // The time allowed for a post, in seconds.
    void setPostTimeout(int seconds) { postTimeout_ = seconds; }

    BaseObject* loadSchema(BaseString* url, int validate, Report* report);
    // Pool-owned.
    BaseObject* fetchJSON(BaseString* url, Report* report);
    void registerSchemaIds(BaseDictionary* schema, BaseString* url);
    void absolutizeIds(BaseDictionary* schema, BaseString* url);
    void absolutizeRefs(BaseDictionary* schema, BaseString* url);
    void registerSubschemas(BaseDictionary* schema);
    BaseObject* registryLookup(BaseString* url) const;
    void resolveSchemaRef(BaseObject** schemaSlot);
    // The answer's "data".
    BaseObject* postMessage(BaseObject* message, BaseString* serviceURL);

    BaseInstance* newInstance(BaseObject* schema, BaseObject* content, BaseString* globalName, Report* report);
    BaseInstance* newInstanceWithSchemaURL(BaseString* url, BaseObject* content, BaseString* globalName,
                                           Report* report);

    BaseSchemaUnarchiver* unarchiver();
    BaseValidator* validator() const { return validator_; }
    BaseSession* sessions() const { return sessions_; }

    void addEnvironmentError(const char* description, Report* report, BaseObject* data);
    // "//" and eight letters or digits.
    static BaseString* randomText();

    // "getGlobal" and "call" of a service-server peer; the arguments of a
    // call are checked against the method's parameters.
    BaseObject* handleRequest(BaseString* name, BaseObject* object, BaseObject* info) override;
    int setValueForKey(BaseObject* value, BaseString* key) override;
    BaseObject* valueForKey(BaseString* key) override;
    void willChangeValueForKey(BaseString*, BaseObject*, BaseObject*) override {}
    void didChangeValueForKey(BaseString*, BaseObject*, int, BaseObject*) override {}

private:
    bool mayFetch(const BaseURL* url) const;
    BaseBuffer* loadBundledMetaSchema() const;

    BaseDictionary* registry_;
    BaseValidator* validator_;
    BaseSchemaUnarchiver* unarchiver_ = nullptr;
    BaseDictionary* globals_;
    BaseSession* sessions_;
    BaseString* servicesHost_;
    int postTimeout_ = kPostTimeoutSeconds;
};
