#include "platform/foundation/NSString.h"

#include "platform/codec/UTF8Validity.h"
#include "platform/foundation/NSStringNormalization.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <typeinfo>

NSString::NSString(std::string text) : text_(std::move(text)) {}

NSString::NSString(std::string_view text) : text_(text) {}

Ref<NSString> NSString::stringWithUTF8String(const char* text)
{
    if (!text)
        return nullptr;
    return stringWithBytes(text, std::strlen(text));
}

Ref<NSString> NSString::stringWithBytes(const void* bytes, std::size_t length)
{
    if (!bytes && length > 0)
        return nullptr;
    // Checked where they lie and copied once, straight into the string.
    const std::string_view text(static_cast<const char*>(bytes), length);
    if (!isValidUTF8(text))
        return nullptr;
    return Ref<NSString>::adopt(new NSString(text));
}

bool NSString::isEqual(const NSObject* other) const
{
    // The class is final, so its exact type is the kind test: dictionaries
    // compare keys this way many times a row, where a dynamic_cast would
    // dominate the cost.
    if (other == this)
        return true;
    return other && typeid(*other) == typeid(NSString) && static_cast<const NSString*>(other)->text_ == text_;
}

std::size_t NSString::hash() const
{
    return std::hash<std::string>{}(text_);
}

std::string NSString::description() const
{
    return text_;
}

bool NSString::hasPrefix(const char* prefix) const
{
    return prefix && std::string_view(text_).starts_with(prefix);
}

bool NSString::hasSuffix(const char* suffix) const
{
    return suffix && std::string_view(text_).ends_with(suffix);
}

Ref<NSString> NSString::uppercaseString() const
{
    std::string upper = text_;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return Ref<NSString>(new NSString(std::move(upper)));
}

int NSString::compare(const NSString* other) const
{
    int order = text_.compare(other ? other->text_ : std::string());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int NSString::localizedStandardCompare(const NSString* other) const
{
    const std::string a = NSStringFoldForComparison(text_);
    const std::string b = NSStringFoldForComparison(other ? other->text_ : std::string());
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // Runs of digits by value: fewer significant digits first.
            std::size_t endA = i, endB = j;
            while (endA < a.size() && digit(a[endA]))
                ++endA;
            while (endB < b.size() && digit(b[endB]))
                ++endB;
            std::size_t startA = a.find_first_not_of('0', i), startB = b.find_first_not_of('0', j);
            startA = std::min(startA, endA);
            startB = std::min(startB, endB);
            const std::string_view runA(a.data() + startA, endA - startA), runB(b.data() + startB, endB - startB);
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int order = runA.compare(runB))
                return order < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Equal but for case, accents or leading zeros: the plain order decides.
    return compare(other);
}

namespace {

// The path without trailing "/" ("/" itself stays).
std::string_view trimmedPath(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

}  // namespace

Ref<NSString> NSString::stringByAppendingPathComponent(const char* component) const
{
    std::string_view base = trimmedPath(text_);
    std::string_view tail = component ? std::string_view(component) : std::string_view();
    while (!tail.empty() && tail.front() == '/')
        tail.remove_prefix(1);
    tail = trimmedPath(tail);
    std::string joined(base);
    if (!joined.empty() && joined.back() != '/' && !tail.empty())
        joined += '/';
    joined += tail;
    return Ref<NSString>(new NSString(std::move(joined)));
}

Ref<NSString> NSString::stringByAppendingPathComponent(const NSString* component) const
{
    return stringByAppendingPathComponent(component ? component->UTF8String() : "");
}

Ref<NSString> NSString::lastPathComponent() const
{
    std::string_view path = trimmedPath(text_);
    if (path != "/") {
        std::size_t slash = path.rfind('/');
        if (slash != std::string_view::npos)
            path.remove_prefix(slash + 1);
    }
    return Ref<NSString>(new NSString(std::string(path)));
}

Ref<NSString> NSString::stringByDeletingLastPathComponent() const
{
    std::string_view path = trimmedPath(text_);
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        path = {};
    else
        path = path.substr(0, std::max<std::size_t>(slash, 1));
    if (text_ == "/")
        path = "/";
    return Ref<NSString>(new NSString(std::string(path)));
}
