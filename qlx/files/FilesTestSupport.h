// Helpers shared by the tests of qlx/files and qlx/crypto (header only, not
// part of the library).
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "qlx/core/BaseString.h"
#include "qlx/io/IOTestSupport.h"

inline BaseString* str(const std::string& text)
{
    return new (0) BaseString(text.data(), static_cast<int>(text.size()));
}

inline std::string text(const BaseString* string)
{
    return string ? std::string(string->bytes(), string->length()) : std::string("<null>");
}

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

// The standard output of a shell command run in the "C" locale.
inline std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(("LC_ALL=C " + command).c_str(), "r")) {
        char chunk[4096];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
            output.append(chunk, n);
        ::pclose(pipe);
    }
    return output;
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
