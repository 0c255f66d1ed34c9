#include "platform/device/HostStatistics.h"

#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

namespace {

// "<name> <value>" lines (the unit, if any, ignored) into a map.
std::map<std::string, std::uint64_t> readFigures(const char* path, bool colonAfterName)
{
    std::map<std::string, std::uint64_t> figures;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t end = line.find(colonAfterName ? ':' : ' ');
        if (end == std::string::npos)
            continue;
        try {
            figures[line.substr(0, end)] = std::stoull(line.substr(end + 1));
        } catch (...) {
            // a line without a number is not a figure
        }
    }
    return figures;
}

}  // namespace

bool hostVMStatistics(VMStatistics& statistics)
{
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    auto meminfo = readFigures("/proc/meminfo", true);
    if (pageSize <= 0 || !meminfo.count("MemTotal") || !meminfo.count("MemFree"))
        return false;
    const auto pages = [&](const char* key) { return meminfo[key] * 1024 / static_cast<std::uint64_t>(pageSize); };
    statistics = {};
    statistics.free_count = pages("MemFree");
    statistics.active_count = pages("Active");
    statistics.inactive_count = pages("Inactive");
    const std::uint64_t total = pages("MemTotal");
    const std::uint64_t listed = statistics.free_count + statistics.active_count + statistics.inactive_count;
    statistics.wire_count = total > listed ? total - listed : 0;
    auto vmstat = readFigures("/proc/vmstat", false);
    statistics.pageins = vmstat["pgpgin"];
    statistics.pageouts = vmstat["pgpgout"];
    statistics.faults = vmstat["pgfault"];
    statistics.reactivations = vmstat["pgactivate"];
    return true;
}
