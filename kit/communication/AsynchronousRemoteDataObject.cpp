#include "kit/communication/AsynchronousRemoteDataObject.h"

#include <cstdio>
#include <utility>

#include "kit/communication/QueuedRequestsManager.h"
#include "platform/device/NetworkActivityIndicator.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"

namespace {

constexpr double kRequestTimeout = 180;
constexpr size_t kInitialCapacity = 32768;
constexpr long kFirstErrorStatus = 400;
constexpr char kUserAgent[] = "Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.7.5) Gecko/20041202 Firefox/1.0";

}  // namespace

AsynchronousRemoteDataObject::AsynchronousRemoteDataObject(std::string url) : url_(std::move(url)) {}

Ref<AsynchronousRemoteDataObject> AsynchronousRemoteDataObject::remoteDataObjectFromURLAsync(
    const std::string& url, Ref<NSObject> target, Method method, Ref<NSObject> context)
{
    Ref<AsynchronousRemoteDataObject> request(new AsynchronousRemoteDataObject(url));
    request->setCallback(std::move(target), method, std::move(context));
    return request;
}

AsynchronousRemoteDataObject::~AsynchronousRemoteDataObject()
{
    if (connection_)
        connection_->cancel();
    if (file_)
        closeFile(false);
    if (started_)
        NetworkActivityIndicator::setVisible(false);
}

void AsynchronousRemoteDataObject::setCallback(Ref<NSObject> target, Method method, Ref<NSObject> context)
{
    target_ = std::move(target);
    method_ = method;
    context_ = std::move(context);
}

void AsynchronousRemoteDataObject::start()
{
    Ref<NSURLRequest> request =
        NSURLRequest::requestWithURL(url_, NSURLRequestReloadIgnoringLocalCacheData, kRequestTimeout);
    request->setValueForHTTPHeaderField(kUserAgent, "User-Agent");
    open(request, isFileDownload());
}

void AsynchronousRemoteDataObject::postData(const NSData* body, const std::string& contentType)
{
    Ref<NSURLRequest> request =
        NSURLRequest::requestWithURL(url_, NSURLRequestReloadIgnoringLocalCacheData, kRequestTimeout);
    request->setHTTPMethod("POST");
    request->setValueForHTTPHeaderField(contentType, "Content-Type");
    request->setHTTPBody(body ? NSData::dataWithBytes(body->bytes(), body->length()) : NSData::dataWithBytes("", 0));
    open(request, false);
}

void AsynchronousRemoteDataObject::open(Ref<NSURLRequest> request, bool intoFile)
{
    if (connection_ || started_)
        return;
    NetworkActivityIndicator::setVisible(true);
    self_ = Ref<AsynchronousRemoteDataObject>(this);
    started_ = true;
    if (intoFile) {
        file_ = std::fopen(destinationPath_.c_str(), "wb");
        if (!file_) {
            NSLog("AsynchronousRemoteDataObject : cannot write %@", destinationPath_.c_str());
            finish(false);
            return;
        }
    } else {
        // A POST always answers into memory, even for a request with a path.
        destinationPath_.clear();
        data_.reserve(kInitialCapacity);
        hasData_ = true;
    }
    connection_ = NSURLConnection::connectionWithRequest(request.get(), this);
}

void AsynchronousRemoteDataObject::download()
{
    QueuedRequestsManager* manager =
        highPriority_ ? QueuedRequestsManager::sharedManagerHighPriority() : QueuedRequestsManager::sharedManager();
    manager->enqueueRequest(this);
}

void AsynchronousRemoteDataObject::downloadToFile(const std::string& path)
{
    destinationPath_ = path;
    download();
}

void AsynchronousRemoteDataObject::downloadToFileNoQueue(const std::string& path)
{
    destinationPath_ = path;
    start();
}

void AsynchronousRemoteDataObject::cancel()
{
    setCallback(nullptr, nullptr, nullptr);
    if (connection_)
        connection_->cancel();
    // A cut-off file is no download.
    if (file_)
        closeFile(false);
    ended_ = true;
    releaseTransfer();
}

Ref<NSData> AsynchronousRemoteDataObject::data() const
{
    return hasData_ ? NSData::dataWithBytes(data_.data(), data_.size()) : nullptr;
}

void AsynchronousRemoteDataObject::connectionDidReceiveResponse(NSURLConnection*, long statusCode)
{
    statusCode_ = statusCode;
}

void AsynchronousRemoteDataObject::connectionDidReceiveData(NSURLConnection*, NSData* data)
{
    if (file_) {
        // An error page never goes into the file.
        if (statusCode_ < kFirstErrorStatus && std::fwrite(data->bytes(), 1, data->length(), file_) != data->length()) {
            NSLog("AsynchronousRemoteDataObject : write failed for %@", destinationPath_.c_str());
            if (connection_)
                connection_->cancel();
            finish(false);
            return;
        }
    } else {
        data_.append(static_cast<const char*>(data->bytes()), data->length());
    }
    inputDataLength_ += data->length();
    if (expectedDataLength_ != 0)
        progression_ = static_cast<float>(inputDataLength_) / static_cast<float>(expectedDataLength_);
}

void AsynchronousRemoteDataObject::connectionDidFinishLoading(NSURLConnection*)
{
    if (statusCode_ >= kFirstErrorStatus)
        NSLog("AsynchronousRemoteDataObject : HTTP status %ld for %@", statusCode_, loggableURL().c_str());
    finish(statusCode_ < kFirstErrorStatus);
}

void AsynchronousRemoteDataObject::connectionDidFailWithError(NSURLConnection*, NSError* error)
{
    NSLog("AsynchronousRemoteDataObject : %@ failed : %@", loggableURL().c_str(), error);
    finish(false);
}

void AsynchronousRemoteDataObject::finish(bool success)
{
    if (ended_)
        return;
    ended_ = true;
    if (file_) {
        closeFile(success);
        if (success)
            localFile_ = NSURL::fileURLWithPath(NSString::stringWithUTF8String(destinationPath_.c_str()).get());
    }
    if (!success)
        localFile_.reset();
    valid_ = success;
    downloadComplete();
}

void AsynchronousRemoteDataObject::closeFile(bool keep)
{
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!keep || !closed)
        std::remove(destinationPath_.c_str());
}

void AsynchronousRemoteDataObject::willComplete() {}

void AsynchronousRemoteDataObject::downloadComplete()
{
    // Kept alive to the end, whatever the callback and the manager let go.
    Ref<AsynchronousRemoteDataObject> keep(this);
    willComplete();
    if (method_) {
        try {
            method_(target_.get(), this);
        } catch (...) {
            // A failing callback must not stop the queue.
        }
    }
    QueuedRequestsManager* manager = manager_ ? manager_ : QueuedRequestsManager::sharedManager();
    manager->requestDidComplete(this);
    releaseTransfer();
}

void AsynchronousRemoteDataObject::releaseTransfer()
{
    destinationPath_.clear();
    connection_.reset();
    data_.clear();
    data_.shrink_to_fit();
    hasData_ = false;
    self_.reset();
}

std::string AsynchronousRemoteDataObject::loggableURL() const
{
    const size_t schemeEnd = url_.find("://");
    if (schemeEnd == std::string::npos)
        return "(unparsed URL)";
    const size_t authorityStart = schemeEnd + 3;
    const size_t pathStart = url_.find_first_of("/?#", authorityStart);
    std::string authority = url_.substr(authorityStart, pathStart - authorityStart);
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    if (const size_t colon = authority.rfind(':'); colon != std::string::npos && authority.find(']', colon) == std::string::npos)
        authority.erase(colon);
    std::string path;
    if (pathStart != std::string::npos && url_[pathStart] == '/')
        path = url_.substr(pathStart, url_.find_first_of("?#", pathStart) - pathStart);
    return url_.substr(0, authorityStart) + authority + path;
}
