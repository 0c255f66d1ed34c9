/*
 * Gathers one HTTP response in memory and hands it over whole, or hands over a failure text
 * instead. Connection events drive it: a status outside 200 to 299 ends it, body chunks add up in
 * received_ against the limit, and success and failure alike go through finish, where only the
 * first call counts.
 */
#include "app/shell/startup/RemoteDocumentFetch.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURLRequest.h"

namespace {

constexpr double kTimeout = 60;

}  // namespace

void RemoteDocumentFetch::fetch(const std::string& url, Completion completion, std::size_t maximumSize)
{
    Ref<RemoteDocumentFetch> fetch(new RemoteDocumentFetch(std::move(completion), maximumSize));
    fetch->self_ = fetch;
    Ref<NSURLRequest> request = NSURLRequest::requestWithURL(url, NSURLRequestReloadIgnoringLocalCacheData, kTimeout);
    fetch->connection_ = NSURLConnection::connectionWithRequest(request.get(), fetch.get());
}

RemoteDocumentFetch::~RemoteDocumentFetch()
{
    if (connection_)
        connection_->cancel();
}

void RemoteDocumentFetch::connectionDidReceiveResponse(NSURLConnection*, long statusCode)
{
    if (statusCode < 200 || statusCode > 299)
        finish(nullptr, "HTTP status " + std::to_string(statusCode));
}

void RemoteDocumentFetch::connectionDidReceiveData(NSURLConnection*, NSData* data)
{
    // Checked before appending, so received_ never grows past the limit. With the default 16777216
    // bytes, a body of exactly that size passes and one byte more fails as larger than 16 MB.
    if (received_.size() + data->length() > maximumSize_) {
        finish(nullptr, "The document is larger than " + std::to_string(maximumSize_ >> 20) + " MB");
        return;
    }
    received_.append(static_cast<const char*>(data->bytes()), data->length());
}

void RemoteDocumentFetch::connectionDidFinishLoading(NSURLConnection*)
{
    finish(NSData::dataWithBytes(received_.data(), received_.size()), {});
}

void RemoteDocumentFetch::connectionDidFailWithError(NSURLConnection*, NSError* error)
{
    finish(nullptr, error ? error->localizedDescription() : std::string("The document could not be read"));
}

void RemoteDocumentFetch::finish(Ref<NSData> data, const std::string& failure)
{
    if (!completion_)
        return;
    // Nothing more from the transfer; the completion runs last, as the fetch lets itself go.
    connection_->cancel();
    Completion completion = std::move(completion_);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly: the check
    // at the top relies on that to ignore later events.
    completion_ = nullptr;
    completion(std::move(data), failure);
    // Let go later, from the run loop: the connection may be in the middle of
    // delivering the event that ended the fetch.
    Ref<RemoteDocumentFetch> keep = std::move(self_);
    // The block does nothing itself; its capture holds the reference taken from self_ until the
    // run loop has dropped the block.
    NSRunLoop::currentRunLoop()->performBlock([keep] {});
}
