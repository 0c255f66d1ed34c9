// DownloaderPool, a bounded set of reusable requests lent to the download
// queue. The pool owns its requests.
#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseCurlHttpRequest;

class DownloaderPool : public BaseObject {
public:
    explicit DownloaderPool(uint32_t maximum);
    ~DownloaderPool() override;

    DownloaderPool(const DownloaderPool&) = delete;

    const char* className() const override;

    // The first idle request; else a new one while the pool holds fewer than
    // its maximum; else null. Borrowed.
    BaseCurlHttpRequest* idleRequest();
    // Stops every request, ends its delegate's calls and waits for its
    // thread; a request may still outlive the pool in posted messages.
    void detachRequests();

private:
    BaseArray* requests_;
    uint32_t maximum_;
};
