// A command run through the shell for a test, usually an outside tool used
// as an oracle (header only): what it wrote on its standard output, and how
// it ended. The callers' paths hold no quote of the shell's.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct ShellCommand {
    std::string output;
    // The exit code; -1 when the command could not be started or did not
    // exit on its own (a signal).
    int status = -1;

    bool succeeded() const { return status == 0; }

    static ShellCommand run(const std::string& command)
    {
        ShellCommand result;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            result.output = "the shell could not be started for: " + command;
            return result;
        }
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            result.output.append(buffer, n);
        const int status = ::pclose(pipe);
        result.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    // Only what the command wrote, for a test that compares the text.
    static std::string outputOf(const std::string& command) { return run(command).output; }
};
