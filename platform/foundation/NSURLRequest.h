// The description of one HTTP request for NSURLConnection: the URL text, the
// method ("GET" unless set), header fields, an optional body, the time limit
// of the whole transfer in seconds and the cache policy (recorded only: the
// stand-in keeps no cache, so every load reloads).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

enum NSURLRequestCachePolicy : int {
    NSURLRequestUseProtocolCachePolicy = 0,
    NSURLRequestReloadIgnoringLocalCacheData = 1,
};

class NSURLRequest : public NSObject {
public:
    static Ref<NSURLRequest> requestWithURL(std::string url, NSURLRequestCachePolicy cachePolicy, double timeout);

    const std::string& URL() const noexcept { return url_; }
    NSURLRequestCachePolicy cachePolicy() const noexcept { return cachePolicy_; }
    double timeoutInterval() const noexcept { return timeout_; }

    const std::string& HTTPMethod() const noexcept { return method_; }
    void setHTTPMethod(std::string method) { method_ = std::move(method); }
    // Replaces a field of the same name.
    void setValueForHTTPHeaderField(const std::string& value, const std::string& field);
    // The field's value, "" when not set.
    std::string valueForHTTPHeaderField(const std::string& field) const;
    const std::vector<std::pair<std::string, std::string>>& allHTTPHeaderFields() const noexcept { return headers_; }
    NSData* HTTPBody() const noexcept { return body_.get(); }
    void setHTTPBody(Ref<NSData> body) { body_ = std::move(body); }

private:
    NSURLRequest(std::string url, NSURLRequestCachePolicy cachePolicy, double timeout);

    const std::string url_;
    const NSURLRequestCachePolicy cachePolicy_;
    const double timeout_;
    std::string method_ = "GET";
    std::vector<std::pair<std::string, std::string>> headers_;
    Ref<NSData> body_;
};
