#include "platform/foundation/NSScanner.h"

#include <limits>
#include <utility>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

NSScanner::NSScanner(std::string text) : text_(std::move(text)) {}

Ref<NSScanner> NSScanner::scannerWithString(const NSString* string)
{
    return Ref<NSScanner>(new NSScanner(string ? string->text() : std::string()));
}

bool NSScanner::scanLongLong(long long* value)
{
    std::size_t at = location_;
    while (at < text_.size() && isSpace(text_[at]))
        ++at;
    const bool negative = at < text_.size() && text_[at] == '-';
    if (at < text_.size() && (text_[at] == '-' || text_[at] == '+'))
        ++at;
    if (at >= text_.size() || !isDigit(text_[at])) {
        if (value)
            *value = 0;
        return false;
    }
    // Accumulated towards the sign's side, so that the lowest value fits too.
    long long result = 0;
    bool saturated = false;
    for (; at < text_.size() && isDigit(text_[at]); ++at) {
        const int digit = text_[at] - '0';
        if (saturated)
            continue;
        if (!negative && result > (std::numeric_limits<long long>::max() - digit) / 10) {
            result = std::numeric_limits<long long>::max();
            saturated = true;
        } else if (negative && result < (std::numeric_limits<long long>::min() + digit) / 10) {
            result = std::numeric_limits<long long>::min();
            saturated = true;
        } else {
            result = result * 10 + (negative ? -digit : digit);
        }
    }
    location_ = at;
    if (value)
        *value = result;
    return true;
}

bool NSScanner::isAtEnd() const
{
    std::size_t at = location_;
    while (at < text_.size() && isSpace(text_[at]))
        ++at;
    return at >= text_.size();
}
