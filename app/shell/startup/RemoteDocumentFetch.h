// RemoteDocumentFetch: reads a document a link names over HTTPS, in the
// background, up to a size limit. The completion runs once, on the thread
// that started the fetch (its run loop must run), with the bytes or with
// nil and the reason.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/Ref.h"

class RemoteDocumentFetch : public NSObject, public NSURLConnectionDelegate {
public:
    // Documents larger than this are refused (16 MiB).
    static constexpr std::size_t kMaximumSize = 16u << 20;
    using Completion = std::function<void(Ref<NSData> data, const std::string& failure)>;

    // Keeps itself alive until the completion has run.
    static void fetch(const std::string& url, Completion completion, std::size_t maximumSize = kMaximumSize);
    ~RemoteDocumentFetch() override;

    void connectionDidReceiveResponse(NSURLConnection* connection, long statusCode) override;
    void connectionDidReceiveData(NSURLConnection* connection, NSData* data) override;
    void connectionDidFinishLoading(NSURLConnection* connection) override;
    void connectionDidFailWithError(NSURLConnection* connection, NSError* error) override;

private:
    RemoteDocumentFetch(Completion completion, std::size_t maximumSize)
        : completion_(std::move(completion)), maximumSize_(maximumSize)
    {
    }
    void finish(Ref<NSData> data, const std::string& failure);

    Completion completion_;
    const std::size_t maximumSize_;
    std::string received_;
    Ref<NSURLConnection> connection_;
    Ref<RemoteDocumentFetch> self_;
};
