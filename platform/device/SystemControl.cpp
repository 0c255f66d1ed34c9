#include "platform/device/SystemControl.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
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

// A line "<key>: <n> kB" of /proc/meminfo, in bytes.
bool meminfoBytes(std::string_view key, std::uint64_t& bytes)
{
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    std::uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> name >> kilobytes) {
        std::getline(meminfo, unit);
        if (name.size() == key.size() + 1 && name.compare(0, key.size(), key) == 0 && name.back() == ':') {
            bytes = kilobytes * 1024;
            return true;
        }
    }
    return false;
}

// The value of `name` as bytes; false for an unknown name or one that cannot be read.
bool valueBytes(std::string_view name, std::string& bytes)
{
    if (name == "hw.machine") {
        std::string text;
        if (!machineName(text))
            return false;
        bytes.assign(text.c_str(), text.size() + 1);
        return true;
    }
    if (name == "hw.physmem" || name == "hw.usermem") {
        std::uint64_t size = 0;
        if (!meminfoBytes(name == "hw.physmem" ? "MemTotal" : "MemAvailable", size))
            return false;
        bytes.assign(reinterpret_cast<const char*>(&size), sizeof size);
        return true;
    }
    if (name == "hw.pagesize") {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page <= 0)
            return false;
        const auto size = static_cast<std::int32_t>(page);
        bytes.assign(reinterpret_cast<const char*>(&size), sizeof size);
        return true;
    }
    return false;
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
    std::string bytes;
    if (!name || !valueBytes(name, bytes))
        return failWith(ENOENT);
    const std::size_t size = bytes.size();
    if (value) {
        if (*length < size)
            return failWith(ENOMEM);
        std::memcpy(value, bytes.data(), size);
    }
    *length = size;
    return 0;
}
