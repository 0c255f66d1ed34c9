/*
 * Lends out HTTP requests, reusing idle ones and making new ones up to a limit. The array holds
 * the pool's references, and detachRequests ends the transfers without emptying it.
 */
#include "qlx/client/DownloaderPool.h"

#include "qlx/client/BaseCurlHttpRequest.h"
#include "qlx/core/BaseArray.h"

DownloaderPool::DownloaderPool(uint32_t maximum) : requests_(new BaseArray()), maximum_(maximum) {}

DownloaderPool::~DownloaderPool()
{
    release(requests_);
}

const char* DownloaderPool::className() const
{
    return "DownloaderPool";
}

BaseCurlHttpRequest* DownloaderPool::idleRequest()
{
    for (uint32_t i = 0; i < requests_->count(); ++i) {
        auto* request = static_cast<BaseCurlHttpRequest*>(requests_->objectAtIndex(i));
        if (request->isIdle())
            return request;
    }
    if (requests_->count() >= maximum_)
        return nullptr;
    auto* request = new BaseCurlHttpRequest();
    requests_->addObject(request);
    // The array has retained the request, so dropping the creator's reference leaves the pool as
    // owner and the returned pointer valid.
    release(request);
    return request;
}

void DownloaderPool::detachRequests()
{
    for (uint32_t i = 0; i < requests_->count(); ++i) {
        auto* request = static_cast<BaseCurlHttpRequest*>(requests_->objectAtIndex(i));
        // Cleared before the stop, so that stopping does not report to the delegate.
        request->setDelegate(nullptr);
        request->stop();
        // Joined here: a transfer still running when its owner goes would
        // outlive the libraries it uses at exit.
        request->BaseThread::stop();
    }
}
