/*
 * Holds the retained description of one download, with atomic state and progress that threads can
 * share without a lock.
 */
#include "qlx/client/RequestedItem.h"

#include "qlx/client/BaseCurlHttpRequest.h"
#include "qlx/core/BaseString.h"

RequestedItem::RequestedItem(BaseString* url, BaseString* localPath, BaseString* checksum, BaseObject* information)
    : url_(retain(url)), localPath_(retain(localPath)), checksum_(retain(checksum)), information_(retain(information))
{
}

RequestedItem::~RequestedItem()
{
    release(url_);
    release(localPath_);
    release(checksum_);
    release(information_);
}

const char* RequestedItem::className() const
{
    return "RequestedItem";
}

void RequestedItem::setProgress(int64_t bytesTotal, int64_t bytesCompleted)
{
    // Two separate stores: a reader in between sees the new total with the old completed count.
    bytesTotal_.store(bytesTotal);
    bytesCompleted_.store(bytesCompleted);
}

int32_t RequestedItem::lastError() const
{
    // Loaded once, so the null test and the call use the same pointer.
    const BaseCurlHttpRequest* request = request_.load();
    return request ? request->error() : 0;
}
