// BaseCurlHttpRequestDelegate, the listener of a request's queued transfers.
// Every call arrives on the main thread, in the order the transfer posted it.
#pragma once

#include <cstdint>

class BaseBuffer;
class RequestedItem;

class BaseCurlHttpRequestDelegate {
public:
    virtual ~BaseCurlHttpRequestDelegate() = default;

    virtual void requestProgress(RequestedItem* item, int64_t bytesCompleted, int64_t bytesTotal) = 0;
    virtual void requestStateChanged(RequestedItem* item, int32_t state) = 0;
    // The response is null after an error.
    virtual void requestFinished(RequestedItem* item, int32_t error, BaseBuffer* response) = 0;
};
