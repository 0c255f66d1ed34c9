#include "qlx/device/BaseConfiguration.h"

#include <cstdlib>

#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseString.h"

namespace {

// Computed on each call, from this unit's own record: the check may run in
// any unit's static initialisation, before this one's.
uint32_t libraryBuildConfiguration()
{
    return buildConfigurationValue(baseBuildSwitches(), QLX_BUILD_HEADERS);
}

}  // namespace

uint32_t buildConfigurationValue(const BaseBuildSwitches& record, const char* headers)
{
    return BaseString::hashBytes(reinterpret_cast<const char*>(record.bytes), sizeof record.bytes) ^
           BaseString::hashBytes(headers);
}

void checkCompilationSwitches(uint32_t expected)
{
    if (expected == libraryBuildConfiguration())
        return;
    Diagnostics::report(Diagnostics::Level::error, "qlx.device",
                        "Compilation switches do not match between QLX and the application!");
    std::abort();
}

const void* verifyBuildConfiguration(const void* pointer, uint32_t expected)
{
    checkCompilationSwitches(expected);
    return pointer;
}
