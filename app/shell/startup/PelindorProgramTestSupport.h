// The `pelindor` program run as its own process, for the tests and the
// cold-start benchmark (header only, not part of the library).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

extern char** environ;

// Where the program's standard error goes: where the caller's goes, nowhere,
// or into the output with the standard output.
enum class PelindorErrors { shown, discarded, captured };

// Starts the program (the first argument) and reads its output to the end;
// once it says it runs, `onRunning` is given its process id. Gives its exit
// status (-1 when it did not run or end normally).
inline int runPelindor(const std::vector<std::string>& arguments, std::string* output,
                       const std::function<void(pid_t)>& onRunning = {},
                       PelindorErrors errors = PelindorErrors::shown)
{
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    if (errors == PelindorErrors::discarded)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    else if (errors == PelindorErrors::captured)
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
    pid_t child = -1;
    const bool spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    bool running = false;
    char c;
    std::string line;
    // The output stays read to its end, so the program never writes into a closed pipe.
    while (spawned && ::read(pipe[0], &c, 1) == 1) {
        output->push_back(c);
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        if (!running && line == "pelindor: running") {
            running = true;
            if (onRunning)
                onRunning(child);
        }
        line.clear();
    }
    ::close(pipe[0]);
    int status = 0;
    if (!spawned || ::waitpid(child, &status, 0) != child || !running || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
