// BaseCurlHttpRequest, one HTTP or HTTPS transfer through libcurl: a
// synchronous GET or POST into memory on the caller's thread, or a queued,
// resumable download into a file on the request's own thread, checked
// against an MD5 when the item gives one. HTTPS always verifies the peer
// and the host name against the class-wide certificate file.
//
// A queued transfer reports to its delegate on the main thread: the
// transfer thread posts "REQUEST_PROGRESS_DID_CHANGE",
// "REQUEST_STATE_DID_CHANGE" and "REQUEST_COMPLETE" through the event loop
// with the request as sender, and the request, observing them, calls the
// delegate. Every state change also posts "DOWNLOAD_STARTED_NOTIFICATION"
// (states 1 and 2) or "DOWNLOAD_FINISHED_NOTIFICATION" (states above 2).
//
// A transfer succeeds (error 0) when the server answers 200, or when the
// checksum matches: a resumed download answered 206 without a checksum ends
// with error 8, its file complete as far as anyone can tell. A server that
// ignores the range of a resumed download restarts the file from its start.
// Only the bytes of a 200 to a fresh transfer or a 206 to a resumed one go
// into the file, so a partial download is never spoilt by an error page.
#pragma once

#include <atomic>
#include <cstdint>

#include <curl/curl.h>

#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseString.h"
#include "qlx/thread/BaseThread.h"

class BaseBuffer;
class BaseCurlHttpRequestDelegate;
class BaseFile;
class HTTPAnswerBuffer;
class RequestedItem;

extern BaseString kRequestProgressDidChangeNotification;  // "REQUEST_PROGRESS_DID_CHANGE"
extern BaseString kRequestStateDidChangeNotification;     // "REQUEST_STATE_DID_CHANGE"
extern BaseString kRequestCompleteNotification;           // "REQUEST_COMPLETE"
extern BaseString kDownloadStartedNotification;           // "DOWNLOAD_STARTED_NOTIFICATION"
extern BaseString kDownloadFinishedNotification;          // "DOWNLOAD_FINISHED_NOTIFICATION"
extern BaseString kQueueItemKey;                          // "QUEUE_ITEM"
extern BaseString kRequestStateKey;                       // "REQUEST_STATE"
extern BaseString kRequestErrorKey;                       // "REQUEST_ERROR"
extern BaseString kBytesCompletedKey;                     // "BYTES_COMPLETED"
extern BaseString kBytesTotalKey;                         // "BYTES_TOTAL"

// Error codes of a transfer.
enum RequestError : int32_t {
    RequestErrorNone = 0,        // 200, or the checksum matched
    RequestErrorConnection = 1,  // name not resolved, or no connection
    RequestErrorStopped = 3,     // stopped by the caller
    RequestErrorRange = 4,       // the server refused to resume
    RequestErrorChecksum = 5,    // checksum mismatch; the file is deleted
    RequestErrorFile = 6,        // the local file could not be opened
    RequestErrorTransfer = 7,    // any other libcurl error
    RequestErrorHTTPStatus = 8,  // completed with another HTTP status
};

class BaseCurlHttpRequest : public BaseObject, public BaseThread {
public:
    // Every field cleared, state 0.
    BaseCurlHttpRequest();
    ~BaseCurlHttpRequest() override;

    BaseCurlHttpRequest(const BaseCurlHttpRequest&) = delete;

    const char* className() const override;
    // The delegate's three notifications; see didReceiveNotification.
    BaseObject* handleRequest(BaseString* name, BaseObject* data, BaseObject* sender) override;

    // Process-wide, for every HTTPS transfer, this class's and the platform's
    // URL loading alike (CurlTrustFile): keeps a copy of the path. Without
    // one, transfers trust the bundle's "cacert.pem".
    static void setCertificateFile(BaseString* path);

    // Seconds for a whole transfer; 0 means no limit.
    void setTimeout(int seconds) { timeout_.store(seconds); }
    // Bytes of an answer kept in memory, counted after libcurl's decoding
    // (HTTPAnswerBuffer::kDefaultLimit unless set): a longer one ends the
    // transfer with error 7 and a line on the standard error output.
    // Downloads to a file are not limited.
    void setMaximumResponseLength(int64_t bytes) { maximumResponseLength_.store(bytes); }

    // Synchronous transfers into memory, on the calling thread, only from an
    // idle state. The response belongs to the request until its next
    // transfer; null after any error.
    BaseBuffer* performGet(BaseString* url, BaseObject* information);
    BaseBuffer* performPost(BaseString* url, BaseBuffer* body, BaseString* contentType, BaseObject* information);

    // A queued download of the item on the request's own thread. False when
    // the request is busy or no item is given.
    [[nodiscard]] bool startItem(RequestedItem* item);
    // Queued transfers only: 2 -> 3, 3 -> 2, and any state -> 4, which aborts
    // the transfer at its next progress call.
    void pause();
    void resume();
    void stop();

    // States 0, 4, 5 and 6.
    bool isIdle() const;
    void setState(int32_t state);
    // Null ends the delegate's notifications. Not retained.
    void setDelegate(BaseCurlHttpRequestDelegate* delegate);

    // Read from any thread while a transfer runs.
    int32_t downloadState() const { return state_.load(); }
    int32_t error() const { return error_.load(); }
    int64_t bytesCompleted() const { return bytesCompleted_.load(); }
    int64_t bytesTotal() const { return bytesTotal_.load(); }
    RequestedItem* item() const { return item_; }

    // The transfer (the thread's body for a queued one).
    virtual void perform();
    BaseObject* didReceiveNotification(BaseString* name, BaseObject* data, BaseObject* sender);

protected:
    void run() override { perform(); }

private:
    // Opens the output file or makes the response buffer; false (error 6)
    // when the file cannot be opened.
    [[nodiscard]] bool prepareOutput();
    // Runs libcurl once and gives its code; the HTTP status is kept.
    CURLcode runTransfer();
    // Moves to downloading unless a queued request was stopped before its
    // thread came this far: false then, and it stays stopped.
    [[nodiscard]] bool beginTransfer();
    // Posts what a change to `state` tells its observers.
    void announceState(int32_t state);
    // Sets state and error from libcurl's code and the HTTP status.
    void recordOutcome(CURLcode code);
    void checkChecksum();
    void postComplete();
    // A 200 to a fresh transfer or a 206 to a resumed one: the answer's
    // bytes belong in the file.
    bool answersTheRange() const;
    // A resumed transfer asked for the bytes after the end: the 416 answer's
    // complete length is the file's size, so the file is whole.
    bool foundTheFileWhole() const;
    void postWithItem(BaseString* name, BaseDictionary* data);

    static size_t writeStep(char* bytes, size_t size, size_t count, void* request);
    static int progressStep(void* request, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t);

    BaseString* url_ = nullptr;
    BaseString* localPath_ = nullptr;
    BaseFile* outputFile_ = nullptr;
    std::atomic<int> timeout_ {0};
    std::atomic<int64_t> maximumResponseLength_;
    BaseBuffer* body_ = nullptr;
    HTTPAnswerBuffer* response_ = nullptr;
    BaseString* checksum_ = nullptr;
    BaseObject* information_ = nullptr;
    BaseString* contentType_ = nullptr;
    RequestedItem* item_ = nullptr;
    std::atomic<BaseCurlHttpRequestDelegate*> delegate_ {nullptr};
    std::atomic<int32_t> state_ {0};
    std::atomic<int32_t> error_ {0};
    std::atomic<int64_t> resumeOffset_ {0};
    std::atomic<int64_t> bytesCompleted_ {0};
    std::atomic<int64_t> bytesTotal_ {0};
    std::atomic<bool> queuedMode_ {false};
    // The handle and the HTTP status of the running transfer (its thread only).
    CURL* handle_ = nullptr;
    long httpStatus_ = 0;
    // The complete length a 416 answer gave, or -1 (the transfer's thread only).
    int64_t unsatisfiedLength_ = -1;
};
