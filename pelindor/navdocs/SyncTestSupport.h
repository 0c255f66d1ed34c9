// Helpers shared by the synchronisation tests (header only, not part of the
// library): the sqlite3 command-line tool's answer to a query, and files
// with set contents and modification dates.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/ShellCommand.h"

inline bool commandInstalled(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

#define SKIP_WITHOUT_COMMAND(tool)                                                                 \
    do {                                                                                           \
        if (!commandInstalled(tool))                                                               \
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it): test skipped"; \
    } while (0)

// What `sqlite3 -readonly` prints for the query on the database (rows on
// lines, columns joined by "|"), the last newline cut.
inline std::string sqliteAnswer(const std::string& database, const std::string& sql)
{
    std::string output = ShellCommand::outputOf("sqlite3 -readonly '" + database + "' \"" + sql + "\" 2>&1");
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// Writes the file (making its folders) and sets its modification date.
inline void writeFileDated(const std::string& path, const std::string& content, time_t modified)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    struct utimbuf times {modified, modified};
    ::utime(path.c_str(), &times);
}
