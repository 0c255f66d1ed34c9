// Memory: the device's memory figures (physical memory, the low-end test and
// the memory report of the issue report), written to the log at start-up and
// on memory warnings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/device/HostStatistics.h"

class Memory {
public:
    // The physical memory in megabytes, read as 64 bits; 0 (after printing
    // "failed to get physical memory") when it cannot be read.
    static std::int64_t getPhysicalMemory();
    // From 1 to 299 megabytes; a failed query is not low-end.
    static bool isLowendDevice();
    static bool isLowendMemory(std::int64_t megabytes) { return megabytes >= 1 && megabytes < 300; }
    // The report attached to the issue report.
    static std::string memoryReport();
    // The same figures on the standard output.
    static void report_memory();

    // The figures both texts are made of; an empty one could not be read.
    struct Figures {
        std::optional<std::int32_t> pageSize;
        std::optional<VMStatistics> statistics;
        std::optional<std::uint64_t> physicalMemory, userMemory;
    };
    static Figures readFigures();
    static std::string memoryReportFrom(const Figures& figures);
    static std::string printedReportFrom(const Figures& figures);
};
