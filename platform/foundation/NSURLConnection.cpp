/*
 * Runs one libcurl transfer per connection on a worker thread and hands its events back to the
 * starting thread. The constructor copies the request into a shared Transfer and starts the
 * worker, which sets up the handle in run and performs the load. libcurl's callbacks and the end
 * of run queue events through deliver, which checks on the starting thread that somebody still
 * listens. Cancelling travels the other way, through an atomic flag that the callbacks poll.
 */
#include "platform/foundation/NSURLConnection.h"

#include <curl/curl.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/CurlEasyHandle.h"
#include "platform/foundation/NSRunLoop.h"

// What the worker shares with the starting thread. `owner` and `delegate`
// are read and cleared only on the starting thread.
struct NSURLConnection::Transfer {
    // Everything from here to the origin is filled in before the worker starts and not changed
    // afterwards, so both threads may use it without a lock.
    std::string url;
    std::string method;
    std::vector<std::string> headerLines;
    std::string body;
    bool hasBody = false;
    double timeout = 0;
    NSRunLoop* origin = nullptr;
    // The one field that the starting thread writes while the worker reads it, hence atomic.
    std::atomic<bool> cancelled {false};
    // A plain pointer and not a Ref: a reference held here would keep the connection alive through
    // its own Transfer, and its destructor would not run. The destructor clears it.
    NSURLConnection* owner = nullptr;
    NSURLConnectionDelegate* delegate = nullptr;
    // Worker only.
    CURL* handle = nullptr;
    // Guards against announcing the response again with each chunk of the body.
    bool responseSent = false;
};

namespace {

using Transfer = NSURLConnection::Transfer;

// Runs `event` with the connection and its delegate on the starting thread,
// unless the connection was cancelled or has gone meanwhile.
template <class Event>
void deliver(const std::shared_ptr<Transfer>& transfer, Event event)
{
    // The block holds the Transfer by shared pointer, so an event still queued when the connection
    // is destroyed finds valid memory and a null owner. The test belongs inside the block, because
    // cancelling may happen between queueing and running.
    transfer->origin->performBlock([transfer, event = std::move(event)] {
        if (transfer->cancelled.load() || !transfer->owner || !transfer->delegate)
            return;
        // Kept alive for the call: the delegate may let the connection go.
        Ref<NSURLConnection> connection(transfer->owner);
        event(connection.get(), transfer->delegate);
    });
}

void sendResponse(const std::shared_ptr<Transfer>& transfer)
{
    if (transfer->responseSent)
        return;
    transfer->responseSent = true;
    long status = 0;
    // Must be read on the worker while the handle exists; the block receives only the number.
    curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
    deliver(transfer, [status](NSURLConnection* connection, NSURLConnectionDelegate* delegate) {
        delegate->connectionDidReceiveResponse(connection, status);
    });
}

struct WriteContext {
    std::shared_ptr<Transfer> transfer;
};

size_t writeStep(char* bytes, size_t size, size_t count, void* context)
{
    const auto& transfer = static_cast<WriteContext*>(context)->transfer;
    const size_t length = size * count;
    // Returning a count other than the one received makes libcurl end the transfer with a write
    // error. The failure event that follows is dropped by deliver, as the flag is set.
    if (transfer->cancelled.load())
        return 0;
    sendResponse(transfer);
    // The block runs later, when libcurl's buffer is no longer valid, so it must hold a data
    // object and not the pointer.
    Ref<NSData> data = NSData::dataWithBytes(bytes, length);
    deliver(transfer, [data](NSURLConnection* connection, NSURLConnectionDelegate* delegate) {
        delegate->connectionDidReceiveData(connection, data.get());
    });
    return length;
}

int progressStep(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero result aborts the transfer. libcurl calls this also while no data arrives, so a
    // stalled load can be cancelled too.
    return static_cast<WriteContext*>(context)->transfer->cancelled.load() ? 1 : 0;
}

void run(const std::shared_ptr<Transfer>& transfer)
{
    CurlEasyHandle easy;
    CURL* curl = easy.get();
    if (!curl) {
        deliver(transfer, [](NSURLConnection* connection, NSURLConnectionDelegate* delegate) {
            delegate->connectionDidFailWithError(
                connection, NSError::errorWithDomain(NSURLErrorDomain, CURLE_FAILED_INIT, "no transfer handle").get());
        });
        return;
    }
    transfer->handle = curl;
    // Lives on this stack frame and is passed to libcurl by address, which is enough because
    // curl_easy_perform returns only when the transfer is over.
    WriteContext context {transfer};
    for (const std::string& line : transfer->headerLines)
        easy.addHeader(line.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, transfer->url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // Seconds become milliseconds, 2.5 giving 2500; with zero or less no limit is set here.
    if (transfer->timeout > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(transfer->timeout * 1000));
    if (transfer->hasBody) {
        // The explicit size lets a body contain zero bytes, which would otherwise end it. libcurl
        // does not copy the bytes behind CURLOPT_POSTFIELDS; they stay valid because the Transfer
        // owns them.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, transfer->body.data());
    }
    // Setting a body makes libcurl send a POST, so for a method such as PUT the name in the
    // request line is replaced.
    if (transfer->method != "GET" && transfer->method != "POST")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, transfer->method.c_str());
    else if (transfer->method == "POST" && !transfer->hasBody)
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeStep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &context);
    // Progress calls are off by default; without this line progressStep would not run.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &progressStep);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &context);

    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        // A response with an empty body never reaches writeStep, so its status is announced here,
        // ahead of the finish. After a body this call does nothing.
        sendResponse(transfer);
        deliver(transfer, [](NSURLConnection* connection, NSURLConnectionDelegate* delegate) {
            delegate->connectionDidFinishLoading(connection);
        });
    } else {
        Ref<NSError> error = NSError::errorWithDomain(NSURLErrorDomain, code, curl_easy_strerror(code));
        deliver(transfer, [error](NSURLConnection* connection, NSURLConnectionDelegate* delegate) {
            delegate->connectionDidFailWithError(connection, error.get());
        });
    }
    transfer->handle = nullptr;
}

}  // namespace

NSURLConnection::NSURLConnection(const NSURLRequest* request, NSURLConnectionDelegate* delegate)
    : transfer_(std::make_shared<Transfer>())
{
    Transfer& transfer = *transfer_;
    transfer.url = request->URL();
    transfer.method = request->HTTPMethod();
    for (const auto& [field, value] : request->allHTTPHeaderFields())
        transfer.headerLines.push_back(field + ": " + value);
    if (NSData* body = request->HTTPBody()) {
        transfer.body.assign(static_cast<const char*>(body->bytes()), body->length());
        transfer.hasBody = true;
    }
    transfer.timeout = request->timeoutInterval();
    transfer.origin = NSRunLoop::currentRunLoop();
    transfer.owner = this;
    transfer.delegate = delegate;
    // Started last, when every field of the Transfer is set. The thread captures the shared
    // Transfer and not the connection.
    worker_ = std::thread([transfer = transfer_] { run(transfer); });
}

Ref<NSURLConnection> NSURLConnection::connectionWithRequest(const NSURLRequest* request,
                                                           NSURLConnectionDelegate* delegate)
{
    if (!request)
        return nullptr;
    return Ref<NSURLConnection>(new NSURLConnection(request, delegate));
}

NSURLConnection::~NSURLConnection()
{
    // The order matters: cancelling first keeps the join from waiting for the whole load, and
    // clearing the owner turns events still queued into no-ops. The join is required, since
    // destroying a joinable std::thread ends the program.
    cancel();
    transfer_->owner = nullptr;
    if (worker_.joinable())
        worker_.join();
}

void NSURLConnection::cancel()
{
    // The flag stops the worker at its next callback; the pointer is cleared so that the delegate
    // may be destroyed afterwards.
    transfer_->cancelled.store(true);
    transfer_->delegate = nullptr;
}
