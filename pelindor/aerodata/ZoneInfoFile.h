// ZoneInfoFile: the offsets from UTC of one zone of the system's tz
// database, read from its TZif file (RFC 8536): the transitions with their
// local time types, time type 0 before the first transition, and the
// footer's POSIX rule after the last one. Nothing of the process (its TZ
// variable, the C library's zone) is read or changed, so any thread may ask.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pelindor/aerodata/PosixTimeZoneRule.h"

class ZoneInfoFile {
public:
    static constexpr const char* kSystemFolder = "/usr/share/zoneinfo";

    // A zone name such as "Europe/Zurich": components of letters, digits and
    // ".", "_", "+", "-", none of them empty, "." or "..", so that it never
    // leads out of the zone folder.
    static bool isValidName(std::string_view name);
    // The zone of that name in `folder`; null for a name that is not valid
    // and for a file that is missing or not a whole TZif file.
    static std::optional<ZoneInfoFile> load(std::string_view name, const std::string& folder = kSystemFolder);
    // Null for bytes that are not a whole TZif file (version 1, or 2 and
    // later with their 64-bit data and footer).
    static std::optional<ZoneInfoFile> parse(std::string_view data);

    // Seconds east of UTC at the moment (seconds since 1970).
    int64_t offsetAt(int64_t moment) const;

private:
    // Ascending; each with the index of its type.
    std::vector<int64_t> transitions_;
    std::vector<uint8_t> transitionTypes_;
    // The offset of each local time type, at least one.
    std::vector<int32_t> typeOffsets_;
    std::optional<PosixTimeZoneRule> footer_;
};
