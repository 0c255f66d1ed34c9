// BaseTimeZone: the time zone of a geographic position, from the boundary
// polygons of the resource "timezones.db", else the nautical zone of the
// longitude ("GMT-2" is two hours east of UTC, the POSIX sign); its offsets
// follow the system's tz database for the name, read without the process's
// TZ variable.
#pragma once

#include "qlx/core/BaseObject.h"

class BaseDate;
class BaseString;

class BaseTimeZone : public BaseObject {
public:
    // Retains the name (a tz name or a "GMT%c%i" form).
    explicit BaseTimeZone(BaseString* name);
    ~BaseTimeZone() override;

    BaseTimeZone(const BaseTimeZone&) = delete;

    const char* className() const override;
    // "%S utc-offset %.1f utc-offset-dst %.1f\n": the name and the offsets in
    // hours at a winter and a summer moment of 2013.
    BaseString* toString(uint32_t formatWord) const override;

    // A new zone owned by the current pool, always with a name.
    static BaseTimeZone* timeZoneAt(double latitude, double longitude);
    // The nautical zone of a longitude: "GMT-2" at 30° E, "GMT+1" at 10° W.
    static BaseString* nauticalZoneName(double longitude);

    BaseString* name() const { return name_; }
    // Seconds east of UTC at the moment (now for null).
    double gmtOffset(const BaseDate* date) const;

private:
    BaseString* name_;
};
