// Helpers of the remote data request tests (header only, not part of the
// library): the main run loop turned until a condition holds, and a
// callback target that records each request it hears of.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/communication/AsynchronousRemoteDataObject.h"
#include "platform/foundation/NSRunLoop.h"

// True once the condition holds; false when ten seconds passed first.
inline bool runLoopUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        NSRunLoop::mainRunLoop()->runOnce();
    }
    return true;
}

class CallbackTarget : public NSObject {
public:
    // No reference to the request: it holds its target.
    struct Call {
        std::string url;
        bool valid;
        std::string data;
        bool hadFile;
        NSObject* context;
    };

    static void record(NSObject* target, AsynchronousRemoteDataObject* request)
    {
        auto* self = static_cast<CallbackTarget*>(target);
        Ref<NSData> data = request->data();
        self->calls.push_back({request->URL(), request->valid(),
                               data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : "",
                               request->localFile() != nullptr, request->contextObject()});
    }
    static void fail(NSObject* target, AsynchronousRemoteDataObject* request)
    {
        record(target, request);
        throw std::runtime_error("callback failed");
    }

    std::vector<Call> calls;
};
