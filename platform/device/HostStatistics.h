#pragma once

#include <cstdint>

// The virtual-memory statistics of the host, in pages of the system's page
// size: the fifteen counters the memory report reads. Counters the kernel has
// no figure for stay 0; "wired" is the memory neither free nor on the active
// or inactive lists (kernel and locked pages).
struct VMStatistics {
    std::uint64_t free_count = 0;
    std::uint64_t active_count = 0;
    std::uint64_t inactive_count = 0;
    std::uint64_t wire_count = 0;
    std::uint64_t zero_fill_count = 0;
    std::uint64_t reactivations = 0;
    std::uint64_t pageins = 0;
    std::uint64_t pageouts = 0;
    std::uint64_t faults = 0;
    std::uint64_t cow_faults = 0;
    std::uint64_t lookups = 0;
    std::uint64_t hits = 0;
    std::uint64_t purgeable_count = 0;
    std::uint64_t purges = 0;
    std::uint64_t speculative_count = 0;
};

// Fills `statistics`; false when the kernel's figures cannot be read.
[[nodiscard]] bool hostVMStatistics(VMStatistics& statistics);
