#pragma once

#include <cstddef>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// A point in time as seconds since 1970-01-01 00:00:00 UTC.
class NSDate : public NSObject {
public:
    static Ref<NSDate> dateWithTimeIntervalSince1970(double seconds);
    // Now on the installed PlatformClock's wall clock, plus `seconds`.
    static Ref<NSDate> dateWithTimeIntervalSinceNow(double seconds);

    double timeIntervalSince1970() const noexcept { return seconds_; }

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    // "2013-05-04 09:12:40 +0000": the moment in UTC, whole seconds.
    std::string description() const override;

private:
    explicit NSDate(double seconds);

    const double seconds_;
};
