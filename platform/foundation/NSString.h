#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// Immutable text held as UTF-8. It may contain U+0000; readers of UTF8String
// see the text up to the first one, as a C string.
class NSString final : public NSObject {
public:
    // nil for a null pointer or bytes that are not valid UTF-8.
    static Ref<NSString> stringWithUTF8String(const char* text);
    static Ref<NSString> stringWithBytes(const void* bytes, std::size_t length);

    const char* UTF8String() const noexcept { return text_.c_str(); }
    // The UTF-8 bytes, U+0000 included.
    const std::string& text() const noexcept { return text_; }

    bool hasPrefix(const char* prefix) const;
    bool hasSuffix(const char* suffix) const;
    // ASCII letters only.
    Ref<NSString> uppercaseString() const;
    // Byte order of the UTF-8 texts: -1, 0 or 1.
    int compare(const NSString* other) const;
    // The order of file names a user sees: case and accents aside, runs of
    // digits by their value ("chart 9" before "chart 10"); -1, 0 or 1.
    int localizedStandardCompare(const NSString* other) const;

    // Paths: "/" separates components; trailing "/" are not part of the last
    // one ("/" alone stays "/").
    // The receiver and the component with exactly one "/" between them (the
    // component alone when the receiver is empty).
    Ref<NSString> stringByAppendingPathComponent(const char* component) const;
    Ref<NSString> stringByAppendingPathComponent(const NSString* component) const;
    Ref<NSString> lastPathComponent() const;
    // The path without its last component: "/a/b" gives "/a", "/a" gives "/",
    // "a" gives "".
    Ref<NSString> stringByDeletingLastPathComponent() const;

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

private:
    explicit NSString(std::string text);
    explicit NSString(std::string_view text);

    const std::string text_;
};
