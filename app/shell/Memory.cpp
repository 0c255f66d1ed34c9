#include "app/shell/Memory.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/foundation/NSLog.h"

std::string Memory::memoryReport()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0, resident = 0;
    if (!(statm >> pages >> resident))
        return {};
    const double pageMegabytes = static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    char line[128];
    std::snprintf(line, sizeof line, "Memory in use (resident): %.1f MB, virtual: %.1f MB",
                  static_cast<double>(resident) * pageMegabytes, static_cast<double>(pages) * pageMegabytes);
    return line;
}

void Memory::report_memory()
{
    const std::string report = memoryReport();
    if (report.empty())
        NSLog("Memory figures cannot be read");
    else
        NSLog("%s", report.c_str());
}
