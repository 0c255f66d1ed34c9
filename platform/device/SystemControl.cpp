#include "platform/device/SystemControl.h"

#include <sys/utsname.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool machineName(std::string& text)
{
    struct utsname system;
    if (::uname(&system) != 0)
        return false;
    text = system.machine;
    return true;
}

int failWith(int code)
{
    errno = code;
    return -1;
}

}  // namespace

int sysctlbyname(const char* name, void* value, std::size_t* length, const void* newValue, std::size_t newLength)
{
    if (newValue || newLength)
        return failWith(EPERM);
    if (!length)
        return failWith(EINVAL);
    std::string text;
    if (!name || std::string_view(name) != "hw.machine" || !machineName(text))
        return failWith(ENOENT);
    std::size_t size = text.size() + 1;
    if (value) {
        if (*length < size)
            return failWith(ENOMEM);
        std::memcpy(value, text.c_str(), size);
    }
    *length = size;
    return 0;
}
