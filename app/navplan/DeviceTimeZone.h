// The device's time zone set for a test's length, the earlier one given back
// (header only, for the tests of this area).
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class DeviceTimeZone {
public:
    explicit DeviceTimeZone(const char* zone)
    {
        if (const char* before = std::getenv("TZ"))
            before_ = before;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~DeviceTimeZone()
    {
        if (before_)
            setenv("TZ", before_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    DeviceTimeZone(const DeviceTimeZone&) = delete;
    DeviceTimeZone& operator=(const DeviceTimeZone&) = delete;

private:
    std::optional<std::string> before_;
};
