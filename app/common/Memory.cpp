#include "app/common/Memory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/device/SystemControl.h"
#include "platform/diagnostics/Diagnostics.h"

namespace {

constexpr std::string_view kArea = "app.shell";

template <typename T>
std::optional<T> systemValue(const char* name)
{
    T value{};
    std::size_t length = sizeof value;
    if (sysctlbyname(name, &value, &length, nullptr, 0) != 0 || length != sizeof value)
        return std::nullopt;
    return value;
}

std::string format(const char* pattern, auto... values)
{
    char line[160];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

constexpr std::uint64_t kMegabyte = 1048576;

// The four statistics lines and the total line, with the same formats in both texts.
struct Lines {
    std::string statistics, total;
};

Lines linesOf(const Memory::Figures& figures)
{
    const std::uint64_t page = figures.pageSize ? static_cast<std::uint64_t>(*figures.pageSize) : 0;
    const VMStatistics statistics = figures.statistics.value_or(VMStatistics{});
    const std::uint64_t totalPages =
        statistics.free_count + statistics.active_count + statistics.inactive_count + statistics.wire_count;
    const auto line = [&](const char* pattern, std::uint64_t pages) {
        const int percent = totalPages ? static_cast<int>(pages * 100 / totalPages) : 0;
        return format(pattern, static_cast<int>((pages * page) >> 20), percent);
    };
    Lines lines;
    lines.statistics = line("wired    = %4d MB, %2d %%\n", statistics.wire_count) +
                       line("active   = %4d MB, %2d %%\n", statistics.active_count) +
                       line("inactive = %4d MB, %2d %%\n", statistics.inactive_count) +
                       line("free     = %4d MB, %2d %%\n\n", statistics.free_count);
    lines.total = format("total    = %4d MB, user mem = %4d MB, physical mem = %4d MB\n\n",
                         static_cast<int>(totalPages * page / kMegabyte),
                         static_cast<int>(figures.userMemory.value_or(0) / kMegabyte),
                         static_cast<int>(figures.physicalMemory.value_or(0) / kMegabyte));
    return lines;
}

}  // namespace

std::int64_t Memory::getPhysicalMemory()
{
    const auto bytes = systemValue<std::uint64_t>("hw.physmem");
    if (!bytes) {
        Diagnostics::report(Diagnostics::Level::info, kArea, "failed to get physical memory");
        return 0;
    }
    return static_cast<std::int64_t>(*bytes / kMegabyte);
}

bool Memory::isLowendDevice()
{
    return isLowendMemory(getPhysicalMemory());
}

Memory::Figures Memory::readFigures()
{
    Figures figures;
    figures.pageSize = systemValue<std::int32_t>("hw.pagesize");
    VMStatistics statistics;
    if (hostVMStatistics(statistics))
        figures.statistics = statistics;
    figures.physicalMemory = systemValue<std::uint64_t>("hw.physmem");
    figures.userMemory = systemValue<std::uint64_t>("hw.usermem");
    return figures;
}

std::string Memory::memoryReportFrom(const Figures& figures)
{
    std::string report = "\nMemory Info\n\n";
    if (!figures.pageSize)
        report += "failed to get page size\n";
    if (!figures.statistics)
        report += "failed to get VM statistics\n";
    const Lines lines = linesOf(figures);
    report += lines.statistics;
    if (!figures.physicalMemory)
        report += "failed to get physical memory\n";
    if (!figures.userMemory)
        report += "failed to get user memory\n";
    return report + lines.total;
}

std::string Memory::printedReportFrom(const Figures& figures)
{
    std::string text = "\nMemory Info\n-----------\n";
    if (!figures.pageSize)
        text += "failed to get page size\n";
    if (!figures.statistics)
        text += "failed to get VM statistics\n";
    const Lines lines = linesOf(figures);
    text += lines.statistics;
    if (!figures.physicalMemory)
        text += "failed to get physical memory\n";
    return text + lines.total;
}

std::string Memory::memoryReport()
{
    return memoryReportFrom(readFigures());
}

void Memory::report_memory()
{
    const Figures figures = readFigures();
    if (!figures.userMemory)
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "failed to get user memory\n%s",
                                  std::strerror(errno));
    std::string report = printedReportFrom(figures);
    report.pop_back();  // the seam ends the report's last line
    Diagnostics::report(Diagnostics::Level::info, kArea, report);
}
