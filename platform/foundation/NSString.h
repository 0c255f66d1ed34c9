#pragma once

#include <cstddef>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// Immutable text held as UTF-8. It may contain U+0000; readers of UTF8String
// see the text up to the first one, as a C string.
class NSString : public NSObject {
public:
    // nil for a null pointer or bytes that are not valid UTF-8.
    static Ref<NSString> stringWithUTF8String(const char* text);
    static Ref<NSString> stringWithBytes(const void* bytes, std::size_t length);

    const char* UTF8String() const noexcept { return text_.c_str(); }

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

private:
    explicit NSString(std::string text);

    const std::string text_;
};
