#include "qlx/client/BaseCurlHttpRequest.h"

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/CurlEasyHandle.h"
#include "platform/foundation/CurlTrustFile.h"
#include "platform/foundation/NSBundle.h"
#include <charconv>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <unistd.h>
#include "qlx/client/BaseCurlHttpRequestDelegate.h"
#include "qlx/client/RequestedItem.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseURL.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/files/BaseFile.h"
#include "qlx/files/BaseFileDigest.h"
#include "qlx/http/HTTPAnswerBuffer.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/notification/NotificationCenter.h"

BaseString kRequestProgressDidChangeNotification("REQUEST_PROGRESS_DID_CHANGE"_lit);
BaseString kRequestStateDidChangeNotification("REQUEST_STATE_DID_CHANGE"_lit);
BaseString kRequestCompleteNotification("REQUEST_COMPLETE"_lit);
BaseString kDownloadStartedNotification("DOWNLOAD_STARTED_NOTIFICATION"_lit);
BaseString kDownloadFinishedNotification("DOWNLOAD_FINISHED_NOTIFICATION"_lit);
BaseString kQueueItemKey("QUEUE_ITEM"_lit);
BaseString kRequestStateKey("REQUEST_STATE"_lit);
BaseString kRequestErrorKey("REQUEST_ERROR"_lit);
BaseString kBytesCompletedKey("BYTES_COMPLETED"_lit);
BaseString kBytesTotalKey("BYTES_TOTAL"_lit);

namespace {

// Shared by every request: one progress post in ten.
std::atomic<int> progressCounter {0};

BaseString* const kDelegateNames[] = {&kRequestProgressDidChangeNotification, &kRequestStateDidChangeNotification,
                                      &kRequestCompleteNotification};

// Host and path only: a query may carry a token.
BaseString* loggableURL(const BaseString* url)
{
    BaseURL* parsed = BaseURL::urlWithString(url, false);
    return BaseString::stringWithFormat("%s://%s%s", parsed->scheme()->cString(), parsed->host()->cString(),
                                        parsed->path()->cString());
}

BaseNumber* number(long long value)
{
    return new (0) BaseNumber(value);
}

// The complete length of "Content-Range: bytes */<length>", the answer to a
// range that starts past the end; -1 for any other value.
int64_t unsatisfiedRangeLength(CURL* curl)
{
    curl_header* header = nullptr;
    if (curl_easy_header(curl, "Content-Range", 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header->value)
        return -1;
    std::string_view value(header->value);
    const auto unit = value.find_first_not_of(' ');
    if (unit == std::string_view::npos || value.compare(unit, 5, "bytes") != 0)
        return -1;
    value.remove_prefix(unit + 5);
    const auto star = value.find_first_not_of(' ');
    if (star == std::string_view::npos || value.compare(star, 2, "*/") != 0)
        return -1;
    value.remove_prefix(star + 2);
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    int64_t length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    return error == std::errc() && end == value.data() + value.size() && !value.empty() ? length : -1;
}

}  // namespace

BaseCurlHttpRequest::BaseCurlHttpRequest()
    : BaseThread(true), maximumResponseLength_(HTTPAnswerBuffer::kDefaultLimit)
{
}

BaseCurlHttpRequest::~BaseCurlHttpRequest()
{
    release(url_);
    release(localPath_);
    release(outputFile_);
    release(body_);
    release(response_);
    release(checksum_);
    release(information_);
    release(contentType_);
    release(item_);
}

const char* BaseCurlHttpRequest::className() const
{
    return "BaseCurlHttpRequest";
}

BaseObject* BaseCurlHttpRequest::handleRequest(BaseString* name, BaseObject* data, BaseObject* sender)
{
    return didReceiveNotification(name, data, sender);
}

void BaseCurlHttpRequest::setCertificateFile(BaseString* path)
{
    CurlTrustFile::setPath(path ? path->cString() : "");
}

bool BaseCurlHttpRequest::isIdle() const
{
    const int32_t state = state_.load();
    return state == 0 || state == 4 || state == 5 || state == 6;
}

BaseBuffer* BaseCurlHttpRequest::performGet(BaseString* url, BaseObject* information)
{
    return performPost(url, nullptr, nullptr, information);
}

BaseBuffer* BaseCurlHttpRequest::performPost(BaseString* url, BaseBuffer* body, BaseString* contentType,
                                             BaseObject* information)
{
    if (!isIdle())
        return nullptr;
    queuedMode_.store(false);
    setRetained(item_, static_cast<RequestedItem*>(nullptr));
    // A checksum belongs to a queued item's file, never to a memory response.
    setRetained(checksum_, static_cast<BaseString*>(nullptr));
    setRetained(url_, url);
    setRetained(information_, information);
    setRetained(body_, body);
    setRetained(contentType_, contentType);
    perform();
    setRetained(body_, static_cast<BaseBuffer*>(nullptr));
    setRetained(contentType_, static_cast<BaseString*>(nullptr));
    if (error_.load() != RequestErrorNone) {
        setRetained(response_, static_cast<HTTPAnswerBuffer*>(nullptr));
        return nullptr;
    }
    return response_;
}

bool BaseCurlHttpRequest::startItem(RequestedItem* item)
{
    if (isStarted())
        BaseThread::stop();
    if (!isIdle() || !item || isStarted())
        return false;
    queuedMode_.store(true);
    setRetained(item_, item);
    setRetained(url_, item->url());
    setRetained(localPath_, item->localPath());
    setRetained(checksum_, item->checksum());
    setRetained(information_, item->information());
    item->setRequest(this);
    setState(DownloadStateStarting);
    return start();
}

void BaseCurlHttpRequest::pause()
{
    int32_t expected = DownloadStateDownloading;
    if (queuedMode_.load() && state_.load() == expected)
        setState(DownloadStatePaused);
}

void BaseCurlHttpRequest::resume()
{
    if (queuedMode_.load() && state_.load() == DownloadStatePaused)
        setState(DownloadStateDownloading);
}

void BaseCurlHttpRequest::stop()
{
    if (queuedMode_.load())
        setState(DownloadStateStopped);
}

void BaseCurlHttpRequest::setState(int32_t state)
{
    if (state_.exchange(state) != state)
        announceState(state);
}

bool BaseCurlHttpRequest::beginTransfer()
{
    int32_t current = state_.load();
    do {
        if (current == DownloadStateStopped && queuedMode_.load())
            return false;
    } while (!state_.compare_exchange_weak(current, DownloadStateDownloading));
    if (current != DownloadStateDownloading)
        announceState(DownloadStateDownloading);
    return true;
}

void BaseCurlHttpRequest::announceState(int32_t state)
{
    if (state > DownloadStateDownloading)
        BaseEventLoop::mainLoop()->postMessage(&kDownloadFinishedNotification, nullptr, this, 0);
    else if (state == DownloadStateStarting || state == DownloadStateDownloading)
        BaseEventLoop::mainLoop()->postMessage(&kDownloadStartedNotification, nullptr, this, 0);
    if (delegate_.load()) {
        BaseDictionary* data = new (0) BaseDictionary();
        data->setObjectForKey(number(state), &kRequestStateKey);
        postWithItem(&kRequestStateDidChangeNotification, data);
    }
}

void BaseCurlHttpRequest::setDelegate(BaseCurlHttpRequestDelegate* delegate)
{
    NotificationCenter* center = NotificationCenter::defaultCenter();
    for (BaseString* name : kDelegateNames)
        center->removeObserver(this, name);
    delegate_.store(delegate);
    if (!delegate)
        return;
    for (BaseString* name : kDelegateNames)
        center->addObserver(this, name);
}

void BaseCurlHttpRequest::postWithItem(BaseString* name, BaseDictionary* data)
{
    if (item_)
        data->setObjectForKey(item_, &kQueueItemKey);
    BaseEventLoop::mainLoop()->postMessage(name, data, this, 0);
}

void BaseCurlHttpRequest::perform()
{
    BaseAutoreleasePool pool;
    setRetained(response_, static_cast<HTTPAnswerBuffer*>(nullptr));
    resumeOffset_.store(0);
    error_.store(RequestErrorNone);

    const bool prepared = prepareOutput();
    if (prepared && !beginTransfer()) {
        error_.store(RequestErrorStopped);
    } else if (prepared) {
        if (localPath_)
            Diagnostics::reportFormat(Diagnostics::Level::info, "qlx.client", "Attempting to download %s to %s",
                                      loggableURL(url_)->cString(), localPath_->cString());
        CURLcode code = runTransfer();
        if (code == CURLE_RANGE_ERROR && httpStatus_ == 200 && outputFile_ && resumeOffset_.load() > 0) {
            // The server ignores ranges: start the file again rather than
            // append the whole answer to its first part.
            if (outputFile_->truncate(0) && outputFile_->seek(0)) {
                resumeOffset_.store(0);
                code = runTransfer();
            } else {
                code = CURLE_WRITE_ERROR;  // the whole answer after the first part would spoil the file
            }
        }
        recordOutcome(code);
        if (response_ && response_->isOverLimit())
            Diagnostics::reportFormat(Diagnostics::Level::error, "qlx.client",
                                      "The answer of %s is longer than %lld bytes: transfer abandoned",
                                      loggableURL(url_)->cString(), static_cast<long long>(response_->limit()));
    } else {
        error_.store(RequestErrorFile);
        setState(DownloadStateFailed);
    }
    // Bytes lost in a failed close make a download that did not happen.
    if (outputFile_ && !outputFile_->closeFile() && error_.load() == RequestErrorNone) {
        error_.store(RequestErrorFile);
        setState(DownloadStateFailed);
    }
    setRetained(outputFile_, static_cast<BaseFile*>(nullptr));
    if (checksum_ && localPath_ && error_.load() != RequestErrorStopped)
        checkChecksum();
    setRetained(localPath_, static_cast<BaseString*>(nullptr));
    if (delegate_.load())
        postComplete();
}

bool BaseCurlHttpRequest::prepareOutput()
{
    if (!localPath_) {
        response_ = new HTTPAnswerBuffer(maximumResponseLength_.load());
        return true;
    }
    BaseFile* file = new BaseFile(localPath_, BaseFileModeReadWriteAppend);
    if (!file->isValid() || !file->isOpen()) {
        release(file);
        return false;
    }
    outputFile_ = file;
    resumeOffset_.store(file->size());
    bytesCompleted_.store(file->size());
    return true;
}

CURLcode BaseCurlHttpRequest::runTransfer()
{
    CurlEasyHandle easy;
    CURL* curl = easy.get();
    if (!curl)
        return CURLE_FAILED_INIT;
    httpStatus_ = 0;
    handle_ = curl;
    if (int timeout = timeout_.load())
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeout));
    if (contentType_) {
        BaseString* header = BaseString::stringWithFormat("Content-Type: %s", contentType_->cString());
        easy.addHeader(header->cString());
    }
    if (body_) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body_->bytes());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_->length()));
    }
    curl_easy_setopt(curl, CURLOPT_URL, url_ ? url_->cString() : "");
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &BaseCurlHttpRequest::progressStep);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &BaseCurlHttpRequest::writeStep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resumeOffset_.load()));

    CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &httpStatus_);
    unsatisfiedLength_ = httpStatus_ == 416 ? unsatisfiedRangeLength(curl) : -1;
    handle_ = nullptr;
    return code;
}

bool BaseCurlHttpRequest::answersTheRange() const
{
    return httpStatus_ == (resumeOffset_.load() > 0 ? 206 : 200);
}

bool BaseCurlHttpRequest::foundTheFileWhole() const
{
    const int64_t offset = resumeOffset_.load();
    return outputFile_ && offset > 0 && httpStatus_ == 416 && unsatisfiedLength_ == offset;
}

void BaseCurlHttpRequest::recordOutcome(CURLcode code)
{
    int32_t error = RequestErrorTransfer;
    int32_t state = DownloadStateFailed;
    switch (code) {
    case CURLE_OK:
        state = DownloadStateDone;
        error = httpStatus_ == 200 ? RequestErrorNone : RequestErrorHTTPStatus;
        if (foundTheFileWhole()) {
            // Nothing was missing: the answer's error page counts for nothing.
            error = RequestErrorNone;
            bytesCompleted_.store(resumeOffset_.load());
            bytesTotal_.store(resumeOffset_.load());
        }
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        error = RequestErrorConnection;
        break;
    case CURLE_RANGE_ERROR:
        error = RequestErrorRange;
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        state = DownloadStateStopped;
        error = RequestErrorStopped;
        break;
    default:
        break;
    }
    error_.store(error);
    setState(state);
}

void BaseCurlHttpRequest::checkChecksum()
{
    BaseFile* file = new BaseFile(localPath_, BaseFileModeExisting);
    BaseString* digest = file->isValid() ? BaseFileDigest::md5OfFile(file) : nullptr;
    release(file);
    if (digest && digest->caseInsensitiveCompare(checksum_) == 0) {
        error_.store(RequestErrorNone);
        setState(DownloadStateDone);
        return;
    }
    error_.store(RequestErrorChecksum);
    setState(DownloadStateFailed);
    (void)BaseFile::removeItemAtPath(localPath_, 0);  // reported failed either way
}

void BaseCurlHttpRequest::postComplete()
{
    BaseDictionary* data = new (0) BaseDictionary();
    data->setObjectForKey(number(error_.load()), &kRequestErrorKey);
    postWithItem(&kRequestCompleteNotification, data);
}

size_t BaseCurlHttpRequest::writeStep(char* bytes, size_t size, size_t count, void* object)
{
    auto* request = static_cast<BaseCurlHttpRequest*>(object);
    const size_t length = size * count;
    if (!request->outputFile_)
        return request->response_->write(bytes, static_cast<uint32_t>(length)) ? length : 0;
    curl_easy_getinfo(request->handle_, CURLINFO_RESPONSE_CODE, &request->httpStatus_);
    // An error page is no part of the file.
    if (!request->answersTheRange())
        return length;
    return request->outputFile_->write(bytes, static_cast<uint32_t>(length)) ? length : 0;
}

int BaseCurlHttpRequest::progressStep(void* object, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t,
                                      curl_off_t)
{
    auto* request = static_cast<BaseCurlHttpRequest*>(object);
    const int64_t offset = request->resumeOffset_.load();
    request->bytesCompleted_.store(downloadNow + offset);
    request->bytesTotal_.store(downloadTotal + offset);
    const bool queued = request->queuedMode_.load();
    if (request->delegate_.load()) {
        const int counter = (progressCounter.fetch_add(1) + 1) % 10;
        if (queued && downloadTotal != 0 && counter == 0) {
            BaseAutoreleasePool pool;
            BaseDictionary* data = new (0) BaseDictionary();
            data->setObjectForKey(number(downloadNow + offset), &kBytesCompletedKey);
            data->setObjectForKey(number(downloadTotal + offset), &kBytesTotalKey);
            request->postWithItem(&kRequestProgressDidChangeNotification, data);
        }
    }
    // A queued transfer also ends when nobody but its thread holds the request.
    const bool abandoned = queued && !request->isRunning();
    return request->state_.load() == DownloadStateStopped || abandoned ? 1 : 0;
}

BaseObject* BaseCurlHttpRequest::didReceiveNotification(BaseString* name, BaseObject* data, BaseObject* sender)
{
    BaseCurlHttpRequestDelegate* delegate = delegate_.load();
    auto* info = dynamic_cast<BaseDictionary*>(data);
    if (!delegate || sender != this || !info)
        return nullptr;
    auto* item = dynamic_cast<RequestedItem*>(info->objectForKey(&kQueueItemKey));
    if (name->isEqual(&kRequestProgressDidChangeNotification)) {
        delegate->requestProgress(item, info->longLongForKey(&kBytesCompletedKey, 0),
                                  info->longLongForKey(&kBytesTotalKey, 0));
    } else if (name->isEqual(&kRequestStateDidChangeNotification)) {
        // Posts from the transfer thread arrive a tick late: for the item it
        // still serves, the request's own state is the one that holds.
        const int32_t state = item && item == item_ ? state_.load() : info->intForKey(&kRequestStateKey, 0);
        if (item)
            item->setState(state);
        delegate->requestStateChanged(item, state);
    } else if (name->isEqual(&kRequestCompleteNotification)) {
        const int32_t error = info->intForKey(&kRequestErrorKey, 0);
        if (error != RequestErrorNone)
            setRetained(response_, static_cast<HTTPAnswerBuffer*>(nullptr));
        delegate->requestFinished(item, error, response_);
    }
    return nullptr;
}
