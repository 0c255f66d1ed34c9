#include "app/shell/PhoneInfo.h"

#include <string>
#include <vector>

#include "platform/device/SystemControl.h"

PhoneInfo* PhoneInfo::mainPhoneInfo()
{
    static PhoneInfo* const shared = new PhoneInfo;  // lives for the process
    return shared;
}

PhoneInfo::PhoneInfo()
{
    std::size_t size = 0;
    if (sysctlbyname("hw.machine", nullptr, &size, nullptr, 0) != 0 || size == 0)
        return;
    std::vector<char> machine(size);
    if (sysctlbyname("hw.machine", machine.data(), &size, nullptr, 0) == 0)
        deviceType_ = deviceTypeForMachine(std::string(machine.data()));
}

std::int32_t PhoneInfo::deviceTypeForMachine(std::string_view machine)
{
    if (machine == "i386")
        return 1;
    if (machine == "iPod1,1" || machine == "iPod2,1")
        return 2;
    if (machine == "iPhone1,1")
        return 3;
    if (machine == "iPhone1,2")
        return 4;
    if (machine == "iPhone2,1")
        return 5;
    return 0;
}
