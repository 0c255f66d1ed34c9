// PhoneInfo: the device model, detected once from the hardware machine name;
// the map view chooses its image interpolation quality from it.
#pragma once

#include <cstdint>
#include <string_view>

class PhoneInfo {
public:
    static PhoneInfo* mainPhoneInfo();
    std::int32_t getDeviceType() const noexcept { return deviceType_; }
    // 1 the simulator, 2 the first iPod models, 3 to 5 the first phones, 0 any other.
    static std::int32_t deviceTypeForMachine(std::string_view machine);

private:
    PhoneInfo();
    std::int32_t deviceType_ = 0;
};
