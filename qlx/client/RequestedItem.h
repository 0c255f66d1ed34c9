// RequestedItem, one download of the download queue: where from, where to,
// the expected MD5, the caller's description, and the live state and
// progress its request reports.
//
// Download states, shared with BaseCurlHttpRequest and the store's screens.
#pragma once

#include <atomic>
#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseCurlHttpRequest;
class BaseString;

enum DownloadState : int32_t {
    DownloadStateNew = 0,
    DownloadStateStarting = 1,
    DownloadStateDownloading = 2,
    DownloadStatePaused = 3,
    DownloadStateStopped = 4,
    DownloadStateDone = 5,
    DownloadStateFailed = 6,
    DownloadStateWaiting = 7,
};

class RequestedItem : public BaseObject {
public:
    // The four texts retained; checksum and information may be null. State 0.
    RequestedItem(BaseString* url, BaseString* localPath, BaseString* checksum, BaseObject* information);
    ~RequestedItem() override;

    RequestedItem(const RequestedItem&) = delete;

    const char* className() const override;

    BaseString* url() const { return url_; }
    BaseString* localPath() const { return localPath_; }
    BaseString* checksum() const { return checksum_; }
    BaseObject* information() const { return information_; }

    int32_t state() const { return state_.load(); }
    void setState(int32_t state) { state_.store(state); }
    // The request serving the item, not retained (the pool owns it).
    BaseCurlHttpRequest* request() const { return request_.load(); }
    void setRequest(BaseCurlHttpRequest* request) { request_.store(request); }

    int64_t bytesTotal() const { return bytesTotal_.load(); }
    int64_t bytesCompleted() const { return bytesCompleted_.load(); }
    void setProgress(int64_t bytesTotal, int64_t bytesCompleted);

    // The error code of its request; 0 without one.
    int32_t lastError() const;

private:
    BaseString* url_;
    BaseString* localPath_;
    BaseString* checksum_;
    BaseObject* information_;
    std::atomic<int32_t> state_ {DownloadStateNew};
    std::atomic<BaseCurlHttpRequest*> request_ {nullptr};
    std::atomic<int64_t> bytesTotal_ {0};
    std::atomic<int64_t> bytesCompleted_ {0};
};
