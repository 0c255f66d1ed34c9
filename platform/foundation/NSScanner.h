#pragma once

#include <cstddef>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// Reads numbers from the front of a text, one after another: white space
// before a number is skipped, an optional sign and the decimal digits that
// follow are read, and reading stops at the first other character.
class NSScanner : public NSObject {
public:
    static Ref<NSScanner> scannerWithString(const NSString* string);

    // The number at the scan location, saturated at the 64-bit limits. With
    // no digits there: NO, the value 0 and the location unchanged.
    bool scanLongLong(long long* value);
    std::size_t scanLocation() const noexcept { return location_; }
    bool isAtEnd() const;

private:
    explicit NSScanner(std::string text);

    const std::string text_;
    std::size_t location_ = 0;
};
