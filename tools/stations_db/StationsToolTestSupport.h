// Runs the station tools of this folder (python3) and the sqlite3 tool, for
// the tests, which run in this folder.
#pragma once

#include <string>
#include <vector>

#include "platform/testing/ShellCommand.h"

using CommandResult = ShellCommand;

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
    return ShellCommand::run(command + " 2>&1");
}

// Writes the database; the tool's output on failure.
inline CommandResult writeStations(const std::string& output, const std::vector<std::string>& options)
{
    std::vector<std::string> words = {"python3", "stations_db.py", "--output", output};
    words.insert(words.end(), options.begin(), options.end());
    return runCommand(words);
}
