#include "pelindor/services/OnlineServicesDiscovery.h"

#include <utility>
#include <strings.h>

#include <string>

#include "pelindor/services/AccountCredentials.h"
#include "pelindor/services/ServicesConfiguration.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseException.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseURL.h"
#include "qlx/crypto/Base64.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/operation/BaseOperation.h"
#include "qlx/operation/BaseOperationQueue.h"
#include "qlx/remote/BaseEnvironment.h"
#include "qlx/remote/BaseInstance.h"
#include "qlx/remote/BaseRMI.h"
#include "qlx/remote/Report.h"
#include "qlx/remote/ReportMessage.h"

namespace {

std::atomic<OnlineServicesDiscovery*> shared {nullptr};

// Throws a BaseException holding one error entry.
[[noreturn]] void fail(const char* description)
{
    BaseRef<Report> report = adoptRef(new Report());
    report->addError("OnlineServicesDiscovery", description, nullptr);
    Report::raise(report.get());
}

// Reports what failed (the entries' descriptions, never their data, which
// may hold the call's arguments) and releases the caught exception.
void dismiss(BaseException* exception, const char* what)
{
    exception->handleCaught();
    std::string descriptions;
    auto* log = dynamic_cast<BaseArray*>(exception->objectForCStringKey("log"));
    for (BaseObject* entry : BaseArray::Iterator(log))
        if (auto* message = dynamic_cast<ReportMessage*>(entry); message && message->description())
            descriptions += std::string(descriptions.empty() ? "" : "; ") + message->description()->cString();
    Diagnostics::reportFormat(Diagnostics::Level::warning, "pelindor.services", "%s failed: %s", what,
                              descriptions.c_str());
    BaseObject::release(exception);
}

bool contentIsTrue(BaseInstance* result)
{
    auto* value = dynamic_cast<BaseNumber*>(result ? result->content() : nullptr);
    return value && value->boolValue();
}

// An arguments array holding the one dictionary of named parameters.
BaseArray* argumentsWith(BaseDictionary* parameters)
{
    auto* arguments = new (0) BaseArray();
    arguments->addObject(parameters);
    return arguments;
}

void setIfGiven(BaseDictionary* parameters, BaseObject* value, const char* key)
{
    if (value)
        parameters->setObjectForCStringKey(value, key);
}

}  // namespace

OnlineServicesDiscovery* OnlineServicesDiscovery::sharedInstance()
{
    return createSingleton(shared,
                           [] { return new OnlineServicesDiscovery(1, BaseUserDefaults::standardUserDefaults(1)); });
}

OnlineServicesDiscovery::OnlineServicesDiscovery(int startFlag, BaseUserDefaults* store)
    : store_(retain(store)), queue_(new BaseOperationQueue(0)), services_(new BaseDictionary())
{
    BaseAutoreleasePool pool;
    stateText_ = new BaseString(kStateStopped);
    if (startFlag == 1)
        start();
}

OnlineServicesDiscovery::~OnlineServicesDiscovery()
{
    shutdown();
    release(environment_);
    release(apiRoot_);
    release(authService_);
    release(storageService_);
    release(appsService_);
    release(trackingService_);
    release(stateText_);
    release(services_);
    release(store_);
}

const char* OnlineServicesDiscovery::className() const
{
    return "OnlineServicesDiscovery";
}

void OnlineServicesDiscovery::shutdown()
{
    BaseOperationQueue* queue = nullptr;
    {
        std::lock_guard guard(queueLock_);
        std::swap(queue, queue_);
        if (!queue)
            return;
        queue->cancelAllOperations();
        std::lock_guard retryGuard(retryLock_);
        ending_.store(true, std::memory_order_release);
    }
    retryWake_.notify_all();
    // Left alone, the queue's thread would end on its own some time later,
    // possibly while the process exits and tears down what it still uses.
    // Joined here, it ends now (unless this runs on that very thread, which
    // cannot join itself). Releasing the queue then drops the operations
    // still pending, and their hold on their targets.
    queue->stop();
    release(queue);
}

void OnlineServicesDiscovery::start()
{
    setState(kStateStarting);
    BaseAutoreleasePool pool;
    auto* message = new (0) BaseDictionary();
    message->setObjectForCStringKey(BaseString::stringWithCString("start"), "event");
    BaseRef<BaseOperation> operation = adoptRef(new BaseOperation());
    operation->setTarget(this, message);
    enqueue(operation.get(), 1);
}

void OnlineServicesDiscovery::enqueue(BaseOperation* operation, int front)
{
    std::lock_guard guard(queueLock_);
    if (queue_)
        queue_->addOperation(operation, front);
}

BaseString* OnlineServicesDiscovery::stateText()
{
    std::lock_guard guard(stateLock_);
    return BaseString::stringWithString(stateText_);
}

void OnlineServicesDiscovery::setStateText(BaseString* text)
{
    {
        std::lock_guard guard(stateLock_);
        setRetained(stateText_, text);
    }
    BaseAutoreleasePool pool;
    auto* data = new (0) BaseDictionary();
    data->setObjectForCStringKey(text, "message");
    BaseEventLoop::mainLoop()->postMessage(BaseString::stringWithCString(kStateDidChangeNotification), data, this, 0);
}

void OnlineServicesDiscovery::setState(const char* text)
{
    BaseAutoreleasePool pool;
    setStateText(BaseString::stringWithCString(text));
}

void OnlineServicesDiscovery::addOperation(BaseOperation* operation)
{
    enqueue(operation, 0);
}

BaseEnvironment* OnlineServicesDiscovery::environment()
{
    std::lock_guard guard(rootLock_);
    if (!environment_) {
        BaseString* host = ServicesConfiguration::servicesHost(store_);
        if (!host)
            fail("No services host is configured");
        environment_ = new BaseEnvironment();
        environment_->setServicesHost(host);
    }
    return environment_;
}

BaseInstance* OnlineServicesDiscovery::apiRoot()
{
    std::lock_guard guard(rootLock_);
    if (!apiRoot_) {
        BaseEnvironment* services = environment();
        BaseString* url = ServicesConfiguration::servicesURL(services->servicesHost());
        BaseRef<Report> report = adoptRef(new Report());
        std::lock_guard environmentGuard(environmentLock_);
        apiRoot_ = services->newInstanceWithSchemaURL(url, nullptr, nullptr, report.get());
    }
    return apiRoot_;
}

BaseInstance* OnlineServicesDiscovery::callMethod(BaseInstance* service, const char* method, BaseArray* arguments)
{
    // What fails goes into a report of the call's own, so that a failure says why.
    BaseRef<Report> report = adoptRef(new Report());
    std::lock_guard guard(environmentLock_);
    return BaseInstance::callMethodNamed(service, method, arguments, report.get(), 1);
}

BaseInstance* OnlineServicesDiscovery::keptService(BaseInstance*& slot, const char* name)
{
    if (!slot)
        slot = retain(callMethod(apiRoot(), name, nullptr));
    return slot;
}

BaseInstance* OnlineServicesDiscovery::authService()
{
    std::lock_guard guard(authLock_);
    return keptService(authService_, "auth");
}

BaseInstance* OnlineServicesDiscovery::appsService()
{
    std::lock_guard guard(appsLock_);
    return keptService(appsService_, "apps");
}

BaseInstance* OnlineServicesDiscovery::storageService()
{
    std::lock_guard guard(stateLock_);
    return keptService(storageService_, "storage");
}

BaseInstance* OnlineServicesDiscovery::trackingService()
{
    return keptService(trackingService_, "tracking");
}

BaseInstance* OnlineServicesDiscovery::getService(BaseString* name)
{
    std::lock_guard guard(servicesLock_);
    if (auto* kept = dynamic_cast<BaseInstance*>(services_->objectForKey(name)))
        return kept;
    try {
        BaseInstance* service = callMethod(apiRoot(), name->cString(), nullptr);
        if (service)
            services_->setObjectForKey(service, name);
        return service;
    } catch (BaseException* exception) {
        dismiss(exception, "getService");
        return nullptr;
    }
}

BaseInstance* OnlineServicesDiscovery::secureAuthService()
{
    BaseInstance* auth = authService();
    auto* handler = dynamic_cast<BaseRMI*>(auth->handler());
    BaseURL* url = handler ? BaseURL::urlWithString(handler->serviceURL(), false) : nullptr;
    BaseString* scheme = url ? url->scheme() : nullptr;
    BaseString* authority = url ? url->authority() : nullptr;
    BaseString* host = environment()->servicesHost();
    if (!scheme || strcasecmp(scheme->cString(), "https") != 0 || !authority ||
        strcasecmp(authority->cString(), host->cString()) != 0)
        fail("The account service is not on the configured host over https");
    return auth;
}

BaseObject* OnlineServicesDiscovery::handleMessage(BaseObject*, BaseObject* message)
{
    auto* event = dynamic_cast<BaseString*>(
        BaseDictionary::objectForCStringKey(dynamic_cast<BaseDictionary*>(message), "event"));
    if (!event || event->view() != "start")
        return nullptr;
    while (!ending_.load(std::memory_order_acquire) && loginWithStoredCredentials() == -1)
        if (!waitBeforeRetry())
            break;
    return nullptr;
}

bool OnlineServicesDiscovery::waitBeforeRetry()
{
    std::unique_lock held(retryLock_);
    PlatformClock& clock = PlatformClock::current();
    const double deadline = clock.monotonicSeconds() + kRetryInterval;
    while (!ending_.load(std::memory_order_acquire) && clock.monotonicSeconds() < deadline)
        clock.waitUntil(retryWake_, held, deadline);
    return !ending_.load(std::memory_order_acquire);
}

int OnlineServicesDiscovery::loginWithStoredCredentials()
{
    BaseAutoreleasePool pool;
    BaseString* account = AccountCredentials::login(store_);
    BaseString* password = AccountCredentials::password(store_);
    if (!account || !password) {
        setState(kStateNoAccount);
        return 1;
    }
    setState(kStateLoggingIn);
    discoveryState_.store(1, std::memory_order_release);
    const int result = login(account, password);
    loggedIn_.store(result == 0 ? 1 : 0, std::memory_order_release);
    discoveryState_.store(0, std::memory_order_release);
    if (result == 0)
        (void)addApplication(new (0) BaseNumber(kApplicationId));
    return result;
}

int OnlineServicesDiscovery::login(BaseString* login, BaseString* password)
{
    BaseAutoreleasePool pool;
    try {
        auto* parameters = new (0) BaseDictionary();
        parameters->setObjectForCStringKey(BaseMD5::md5OfString(password), "password");
        parameters->setObjectForCStringKey(login, "login");
        BaseInstance* result =
            callMethod(secureAuthService(), "auth_login", argumentsWith(parameters));
        if (contentIsTrue(result)) {
            setStateText(BaseString::stringWithFormat(kStateLoggedInFormat, login->cString()));
            return 0;
        }
        setState(kStateRefused);
        return 1;
    } catch (BaseException* exception) {
        dismiss(exception, "auth_login");
        setState(kStateConnectionError);
        return -1;
    }
}

bool OnlineServicesDiscovery::logout()
{
    BaseAutoreleasePool pool;
    try {
        BaseInstance* result = callMethod(authService(), "auth_logout", nullptr);
        loggedIn_.store(0, std::memory_order_release);
        setState(kStateLoggedOut);
        return contentIsTrue(result);
    } catch (BaseException* exception) {
        dismiss(exception, "auth_logout");
        return false;
    }
}

bool OnlineServicesDiscovery::callSucceeds(BaseInstance* (OnlineServicesDiscovery::*service)(), const char* method,
                                           BaseDictionary* parameters)
{
    try {
        return contentIsTrue(callMethod((this->*service)(), method, argumentsWith(parameters)));
    } catch (BaseException* exception) {
        dismiss(exception, method);
        return false;
    }
}

bool OnlineServicesDiscovery::registerUser(BaseString* email, BaseString* emailConfirmation, BaseString* username,
                                           BaseString* password)
{
    BaseAutoreleasePool pool;
    auto* parameters = new (0) BaseDictionary();
    setIfGiven(parameters, email, "email");
    setIfGiven(parameters, emailConfirmation, "email_confirmation");
    setIfGiven(parameters, username, "username");
    setIfGiven(parameters, password ? BaseMD5::md5OfString(password) : nullptr, "password");
    return callSucceeds(&OnlineServicesDiscovery::secureAuthService, "auth_register", parameters);
}

bool OnlineServicesDiscovery::addApplication(BaseNumber* applicationId)
{
    BaseAutoreleasePool pool;
    auto* parameters = new (0) BaseDictionary();
    parameters->setObjectForCStringKey(applicationId, "app_id");
    return callSucceeds(&OnlineServicesDiscovery::appsService, "addUsage", parameters);
}

BaseArray* OnlineServicesDiscovery::getFiles(BaseString* type, BaseString* path, BaseString* fileName)
{
    try {
        auto* parameters = new (0) BaseDictionary();
        setIfGiven(parameters, type, "type");
        setIfGiven(parameters, path, "path");
        setIfGiven(parameters, fileName, "filename");
        BaseInstance* result =
            callMethod(storageService(), "getFiles", argumentsWith(parameters));
        if (auto* files = dynamic_cast<BaseArray*>(result->content()))
            return files;
    } catch (BaseException* exception) {
        dismiss(exception, "getFiles");
    }
    return new (0) BaseArray();
}

BaseBuffer* OnlineServicesDiscovery::getFile(BaseString* syncId)
{
    try {
        auto* parameters = new (0) BaseDictionary();
        parameters->setObjectForCStringKey(syncId, "sync_id");
        BaseInstance* result =
            callMethod(storageService(), "getFile", argumentsWith(parameters));
        auto* file = dynamic_cast<BaseString*>(
            BaseDictionary::objectForCStringKey(dynamic_cast<BaseDictionary*>(result->content()), "file"));
        return file ? base64DecodeString(file) : nullptr;
    } catch (BaseException* exception) {
        dismiss(exception, "getFile");
        return nullptr;
    }
}

bool OnlineServicesDiscovery::addFile(BaseBuffer* bytes, BaseString* type, BaseString* path, BaseString* fileName,
                                      BaseString* syncId)
{
    BaseAutoreleasePool pool;
    auto* parameters = new (0) BaseDictionary();
    setIfGiven(parameters, fileName, "filename");
    setIfGiven(parameters, type, "type");
    setIfGiven(parameters, path, "path");
    setIfGiven(parameters, bytes ? base64EncodeBuffer(bytes) : nullptr, "file");
    setIfGiven(parameters, syncId, "sync_id");
    return callSucceeds(&OnlineServicesDiscovery::storageService, "addFile", parameters);
}
