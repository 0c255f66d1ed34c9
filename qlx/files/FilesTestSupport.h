// Helpers shared by the tests of qlx/files and qlx/crypto (header only, not
// part of the library).
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/ShellCommand.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/IOTestSupport.h"
#include "qlx/testing/BaseStringText.h"

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline bool pathExists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// The staging files of fresh writes of the file at the path that are on
// disk (hidden names starting ".name.temp" beside it), sorted; paths.
inline std::vector<std::string> stagingFilesOf(const std::string& path)
{
    const std::filesystem::path target(path);
    const std::string stem = "." + target.filename().string() + ".temp";
    std::vector<std::string> found;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), missing)) {
        if (entry.path().filename().string().compare(0, stem.size(), stem) == 0)
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The standard output of a shell command run in the "C" locale.
inline std::string commandOutput(const std::string& command)
{
    return ShellCommand::outputOf("LC_ALL=C " + command);
}

// The lines of a text as a set.
inline std::set<std::string> lineSet(const std::string& lines)
{
    std::set<std::string> result;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);)
        result.insert(line);
    return result;
}
