// The base library's configuration: its version and the build switches that
// decide how its objects are laid out. The library and every unit of the
// application that includes this header must be built alike; each such unit
// checks that at load time, before `main`, and the program aborts with
// "Compilation switches do not match between QLX and the application!" when
// it was built otherwise.
#pragma once

#include <cstdint>

#define QLX_VERSION_MAJOR 1
#define QLX_VERSION_MINOR 0

// Names the headers of the libraries the build includes.
#define QLX_BUILD_HEADERS "zlib.h sqlite3.h tinyxml2.h"

#ifdef NDEBUG
#define QLX_SWITCH_DEBUG 0
#else
#define QLX_SWITCH_DEBUG 1
#endif
#ifdef _GLIBCXX_DEBUG
#define QLX_SWITCH_CONTAINER_DEBUG 1
#else
#define QLX_SWITCH_CONTAINER_DEBUG 0
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QLX_SWITCH_ADDRESS_SANITIZER 1
#else
#define QLX_SWITCH_ADDRESS_SANITIZER 0
#endif
#if defined(__SANITIZE_THREAD__)
#define QLX_SWITCH_THREAD_SANITIZER 1
#else
#define QLX_SWITCH_THREAD_SANITIZER 0
#endif

// The 14-byte record of the build switches: version, data model, byte
// order, language level and the switches above; the rest is zero.
struct BaseBuildSwitches {
    uint8_t bytes[14];
};

constexpr BaseBuildSwitches baseBuildSwitches()
{
    return BaseBuildSwitches {{
        QLX_VERSION_MAJOR,
        QLX_VERSION_MINOR,
        static_cast<uint8_t>(sizeof(void*)),
        static_cast<uint8_t>(sizeof(long)),
        static_cast<uint8_t>(sizeof(wchar_t)),
        static_cast<uint8_t>(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 1 : 2),
        static_cast<uint8_t>(__cplusplus / 100 % 100),
        QLX_SWITCH_DEBUG,
        QLX_SWITCH_CONTAINER_DEBUG,
        QLX_SWITCH_ADDRESS_SANITIZER,
        QLX_SWITCH_THREAD_SANITIZER,
        0,
        0,
        0,
    }};
}

// The string hash of the record's 14 bytes XOR the string hash of the
// headers text (up to its terminator).
uint32_t buildConfigurationValue(const BaseBuildSwitches& record, const char* headers);
// The value of the unit that includes this header.
inline uint32_t expectedBuildConfiguration()
{
    return buildConfigurationValue(baseBuildSwitches(), QLX_BUILD_HEADERS);
}

// Writes the mismatch message to the standard error output and aborts when
// the expected value is not the library's own.
void checkCompilationSwitches(uint32_t expected);
// checkCompilationSwitches, then the pointer: a static value initialised
// with it makes the check run at load time.
const void* verifyBuildConfiguration(const void* pointer, uint32_t expected);

namespace {
[[maybe_unused]] const void* const baseBuildConfigurationCheck =
    verifyBuildConfiguration(&baseBuildConfigurationCheck, expectedBuildConfiguration());
}  // namespace
