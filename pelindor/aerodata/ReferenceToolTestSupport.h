// Runs the outside reference programs (GeographicLib's GeoConvert and
// GeodSolve, PROJ's cct) over lines of input, for the numeric tests.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/ShellCommand.h"

inline bool referenceToolInstalled(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

#define SKIP_WITHOUT_TOOL(tool)                                                                        \
    do {                                                                                               \
        if (!referenceToolInstalled(tool))                                                             \
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it): reference skipped"; \
    } while (0)

// The output lines of `command` given `lines` on its standard input; empty
// when it could not run.
inline std::vector<std::string> runReferenceTool(const std::string& command, const std::vector<std::string>& lines)
{
    char path[] = "/tmp/pelindor-reference-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    close(fd);
    struct Remover {
        const char* path;
        ~Remover() { std::remove(path); }
    } remover {path};
    {
        std::ofstream input(path);
        for (const std::string& line : lines)
            input << line << '\n';
    }
    std::vector<std::string> output;
    std::istringstream text(ShellCommand::outputOf(command + " < " + path));
    for (std::string line; std::getline(text, line);)
        output.push_back(line);
    return output;
}

// The blank-separated words of a line.
inline std::vector<std::string> wordsOf(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}
