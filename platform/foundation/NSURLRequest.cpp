/*
 * Stores the parts of a request for a connection to read. Header fields sit in a vector in the
 * order they were first set, and both accessors search it linearly, ignoring case.
 */
#include "platform/foundation/NSURLRequest.h"

#include <strings.h>

NSURLRequest::NSURLRequest(std::string url, NSURLRequestCachePolicy cachePolicy, double timeout)
    : url_(std::move(url)), cachePolicy_(cachePolicy), timeout_(timeout)
{
}

Ref<NSURLRequest> NSURLRequest::requestWithURL(std::string url, NSURLRequestCachePolicy cachePolicy, double timeout)
{
    return Ref<NSURLRequest>(new NSURLRequest(std::move(url), cachePolicy, timeout));
}

void NSURLRequest::setValueForHTTPHeaderField(const std::string& value, const std::string& field)
{
    // Field names compare without case, as HTTP's do.
    for (auto& [name, existing] : headers_) {
        if (::strcasecmp(name.c_str(), field.c_str()) == 0) {
            // The first spelling and position stay: setting "Accept" and then "accept" leaves one
            // field, "Accept", with the second value.
            existing = value;
            return;
        }
    }
    headers_.emplace_back(field, value);
}

std::string NSURLRequest::valueForHTTPHeaderField(const std::string& field) const
{
    for (const auto& [name, value] : headers_) {
        if (::strcasecmp(name.c_str(), field.c_str()) == 0)
            return value;
    }
    return "";
}
