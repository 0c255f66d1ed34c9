// OnlineServicesDiscovery, the process-wide client of the online services:
// the root object of the services loaded once from the configured host's
// "/API" schema, the service objects obtained from it once and kept, the
// account calls, and a queue of its own on which the login runs (retried
// every 30 s while the services cannot be reached) and other parts run their
// background calls. Every change of its one-line state text is posted as
// "OnlineServicesStateDidChangeNotification" {"message": text}.
//
// Every remote call blocks its thread; callers run them off the main thread.
// The password goes out only as its MD5 hex digest, and only to a service on
// the configured host over verified https.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "qlx/core/BaseObject.h"

class BaseBuffer;
class BaseDictionary;
class BaseEnvironment;
class BaseInstance;
class BaseNumber;
class BaseOperation;
class BaseOperationQueue;
class BaseUserDefaults;

class OnlineServicesDiscovery : public BaseObject {
public:
    static constexpr const char* kStateDidChangeNotification = "OnlineServicesStateDidChangeNotification";
    // The application's identifier in the usage record.
    static constexpr int kApplicationId = 7;
    // Seconds between two logins while the services cannot be reached.
    static constexpr double kRetryInterval = 30;

    // The state texts. Screens look for words of them, which makes those
    // words part of the interface.
    static constexpr const char* kStateStopped = "Service stopped";
    static constexpr const char* kStateStarting = "Starting service";
    static constexpr const char* kStateNoAccount = "No account set.";
    static constexpr const char* kStateLoggingIn = "Logging in...";
    static constexpr const char* kStateLoggedInFormat = "Logged in as %s";
    static constexpr const char* kStateRefused = "Login failed (wrong credential or blocked account)";
    static constexpr const char* kStateConnectionError = "Connection error, retrying...";
    static constexpr const char* kStateLoggedOut = "Not logged in.";

    // Created on first use with the start flag 1 and the settings store.
    static OnlineServicesDiscovery* sharedInstance();

    // With `startFlag` 1 the login starts at once. The credentials and the
    // services' host are read from `store` (retained).
    OnlineServicesDiscovery(int startFlag, BaseUserDefaults* store);
    // Shuts the client down when its owner has not.
    ~OnlineServicesDiscovery() override;

    OnlineServicesDiscovery(const OnlineServicesDiscovery&) = delete;
    OnlineServicesDiscovery& operator=(const OnlineServicesDiscovery&) = delete;

    const char* className() const override;

    // Ends the background work: pending operations are cancelled, a login
    // waiting to retry gives up, and the queue's thread is stopped and
    // joined; operations added later are dropped. The owner calls it before
    // letting the client go: queued operations hold their targets, so a
    // client whose login keeps retrying would otherwise never end, and a
    // client let go on its own queue's thread cannot join that thread.
    void shutdown();
    // "Starting service"; queues the login with the stored credentials in
    // front of everything pending.
    void start();
    bool isLoggedIn() const { return loggedIn_.load(std::memory_order_acquire) != 0; }
    // 1 while a login with the stored credentials runs, else 0.
    int discoveryState() const { return discoveryState_.load(std::memory_order_acquire); }
    // A copy of the state text, pool-owned.
    BaseString* stateText();
    void setStateText(BaseString* text);
    // Appends the operation to the client's queue (never in front); nothing
    // after shutdown.
    void addOperation(BaseOperation* operation);

    // The remote objects; each throws a BaseException (a pointer) when it
    // cannot be obtained, and is asked again by the next call.
    BaseInstance* apiRoot();
    BaseEnvironment* environment();
    BaseInstance* authService();
    BaseInstance* appsService();
    BaseInstance* storageService();
    // Only the client's queue thread calls it.
    BaseInstance* trackingService();
    // The root's service of that name, obtained once; null when it cannot be
    // obtained (not remembered: the next call asks again).
    BaseInstance* getService(BaseString* name);

    // The method of a service, its arguments and answer checked against the
    // method's schemas: the result, pool-owned; throws a BaseException (a
    // pointer). Calls through the client's environment run one at a time,
    // since the environment's validator and sessions serve one call at a
    // time; every remote call of the client and its users goes through here.
    BaseInstance* callMethod(BaseInstance* service, const char* method, BaseArray* arguments);

    // 0 logged in, 1 refused or no account, -1 the services could not be reached.
    int loginWithStoredCredentials();
    int login(BaseString* login, BaseString* password);
    bool logout();
    bool registerUser(BaseString* email, BaseString* emailConfirmation, BaseString* username, BaseString* password);
    bool addApplication(BaseNumber* applicationId);
    // The account's files (an empty array when the call fails), pool-owned.
    BaseArray* getFiles(BaseString* type, BaseString* path, BaseString* fileName);
    // The file's bytes, or null when the call fails; pool-owned.
    BaseBuffer* getFile(BaseString* syncId);
    bool addFile(BaseBuffer* bytes, BaseString* type, BaseString* path, BaseString* fileName, BaseString* syncId);

    // The start operation.
    BaseObject* handleMessage(BaseObject* argument1, BaseObject* message) override;

private:
    // The kept service of the root's method `name`, obtained when missing.
    BaseInstance* keptService(BaseInstance*& slot, const char* name);
    // The auth service, when its calls go to the configured host over https;
    // throws otherwise, so that no password leaves for anywhere else.
    BaseInstance* secureAuthService();
    // Calls the method of the service the getter gives with one dictionary
    // of parameters: whether the answer is true; a failure is reported.
    bool callSucceeds(BaseInstance* (OnlineServicesDiscovery::*service)(), const char* method,
                      BaseDictionary* parameters);
    // Adds to the queue unless the client was shut down.
    void enqueue(BaseOperation* operation, int front);
    // Waits the retry interval on the installed clock; false when the client
    // is ending (and the retries with it).
    bool waitBeforeRetry();
    void setState(const char* text);

    BaseUserDefaults* store_;
    BaseEnvironment* environment_ = nullptr;
    BaseInstance* apiRoot_ = nullptr;
    BaseInstance* authService_ = nullptr;
    BaseInstance* storageService_ = nullptr;
    BaseInstance* appsService_ = nullptr;
    BaseInstance* trackingService_ = nullptr;
    // Null once shut down; guarded by queueLock_.
    BaseOperationQueue* queue_;
    std::mutex queueLock_;
    // Set by shutdown, under retryLock_; wakes a login waiting to retry.
    std::atomic<bool> ending_ {false};
    std::mutex retryLock_;
    std::condition_variable retryWake_;
    // Written by the queue thread, read on any thread.
    std::atomic<uint8_t> discoveryState_ {0};
    std::atomic<uint8_t> loggedIn_ {0};
    std::recursive_mutex rootLock_;
    // Held around every use of the environment; taken inside every other lock.
    std::recursive_mutex environmentLock_;
    std::recursive_mutex authLock_;
    std::recursive_mutex appsLock_;
    std::recursive_mutex stateLock_;
    BaseString* stateText_ = nullptr;
    std::recursive_mutex servicesLock_;
    BaseDictionary* services_;
};
