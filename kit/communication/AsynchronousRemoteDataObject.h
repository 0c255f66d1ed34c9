// AsynchronousRemoteDataObject, one HTTP GET or POST through the platform's
// URL loading, its events on the run loop of the thread that started it,
// the body received into memory or into a file. When it ends, the callback
// target gets the request; then the queue manager that holds it hears of
// the completion. A reply with an HTTP status of 400 or more makes the
// request invalid and leaves no file: an error page is never kept as data.
// Full URLs are never logged (they may carry tokens), only host and path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLConnectionDelegate.h"
#include "platform/foundation/Ref.h"

class NSURL;
class QueuedRequestsManager;

class AsynchronousRemoteDataObject : public NSObject, public NSURLConnectionDelegate {
public:
    // The callback: called with the target and the request that ended.
    using Method = void (*)(NSObject* target, AsynchronousRemoteDataObject* request);

    // A new request of the URL with the callback set; not started.
    static Ref<AsynchronousRemoteDataObject> remoteDataObjectFromURLAsync(const std::string& url, Ref<NSObject> target,
                                                                          Method method, Ref<NSObject> context);
    ~AsynchronousRemoteDataObject() override;

    // Retains target and context.
    void setCallback(Ref<NSObject> target, Method method, Ref<NSObject> context);

    // GET at once.
    void start();
    // POST at once, always into memory; no User-Agent.
    void postData(const NSData* body, const std::string& contentType);
    // Queued with the high-priority or the normal shared manager.
    void download();
    void downloadNoQueue() { start(); }
    void downloadToFile(const std::string& path);
    void downloadToFileNoQueue(const std::string& path);
    // Ends the request without a callback and without telling the manager.
    void cancel();

    bool isFileDownload() const noexcept { return !destinationPath_.empty(); }
    const std::string& URL() const noexcept { return url_; }
    // The body received so far, nil without one; kept until the callback returned.
    Ref<NSData> data() const;
    NSURL* localFile() const noexcept { return localFile_.get(); }
    NSObject* contextObject() const noexcept { return context_.get(); }
    bool valid() const noexcept { return valid_; }
    bool started() const noexcept { return started_; }
    bool highPriority() const noexcept { return highPriority_; }
    void setHighPriority(bool value) noexcept { highPriority_ = value; }
    uint64_t inputDataLength() const noexcept { return inputDataLength_; }
    uint64_t expectedDataLength() const noexcept { return expectedDataLength_; }
    void setExpectedDataLength(uint64_t length) noexcept { expectedDataLength_ = length; }
    float progression() const noexcept { return progression_; }
    // The HTTP status of the reply, 0 before one came.
    long statusCode() const noexcept { return statusCode_; }

    // For the queue manager: the manager whose queue holds the request.
    void setQueueManager(QueuedRequestsManager* manager) noexcept { manager_ = manager; }

    void connectionDidReceiveResponse(NSURLConnection* connection, long statusCode) override;
    void connectionDidReceiveData(NSURLConnection* connection, NSData* data) override;
    void connectionDidFinishLoading(NSURLConnection* connection) override;
    void connectionDidFailWithError(NSURLConnection* connection, NSError* error) override;

protected:
    explicit AsynchronousRemoteDataObject(std::string url);

    // Before the callback: a subclass looks at the received body here.
    virtual void willComplete();
    void setValid(bool value) noexcept { valid_ = value; }
    const std::string& receivedBytes() const noexcept { return data_; }
    // "scheme://host/path" of the URL, without user, port or query.
    std::string loggableURL() const;

private:
    void open(Ref<NSURLRequest> request, bool intoFile);
    void finish(bool success);
    void downloadComplete();
    // Closes the file; deletes it unless the transfer succeeded.
    void closeFile(bool keep);
    void releaseTransfer();

    const std::string url_;
    Ref<NSObject> target_;
    Method method_ = nullptr;
    Ref<NSObject> context_;
    Ref<NSURLConnection> connection_;
    std::string data_;
    bool hasData_ = false;
    Ref<NSURL> localFile_;
    std::string destinationPath_;
    std::FILE* file_ = nullptr;
    bool valid_ = false;
    bool started_ = false;
    bool highPriority_ = false;
    bool ended_ = false;
    uint64_t inputDataLength_ = 0;
    uint64_t expectedDataLength_ = 0;
    float progression_ = 0;
    long statusCode_ = 0;
    QueuedRequestsManager* manager_ = nullptr;
    // Held from start to the end of the request.
    Ref<AsynchronousRemoteDataObject> self_;
};
