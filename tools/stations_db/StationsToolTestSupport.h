// Runs the station tools of this folder (python3) and the sqlite3 tool, for
// the tests, which run in this folder.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

struct CommandResult {
    int status = -1;
    std::string output;
};

// Each word is quoted for the shell, so paths with blanks or quotes stay one
// word; the standard error output is kept with the standard output.
inline CommandResult runCommand(const std::vector<std::string>& words)
{
    std::string command;
    for (const std::string& word : words) {
        command += " '";
        for (char c : word)
            command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    command += " 2>&1";
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char chunk[4096];
    for (size_t count; (count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        result.output.append(chunk, count);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Writes the database; the tool's output on failure.
inline CommandResult writeStations(const std::string& output, const std::vector<std::string>& options)
{
    std::vector<std::string> words = {"python3", "stations_db.py", "--output", output};
    words.insert(words.end(), options.begin(), options.end());
    return runCommand(words);
}
