// Memory: the process's memory figures, written to the log when the
// application starts and on memory warnings.
#pragma once

#include <string>

class Memory {
public:
    // Writes the resident and virtual sizes (from /proc/self/statm) to the log.
    static void report_memory();
    // The line report_memory writes; empty when the figures cannot be read.
    static std::string memoryReport();
};
