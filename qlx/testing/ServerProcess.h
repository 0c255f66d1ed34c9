// A helper server run as a child process for tests (header only): started
// with its arguments (no shell), the lines it prints once it listens are
// read, and it ends when the test lets go of it. Its standard input is a
// pipe this process holds, so a server that ends when its input closes
// (the fakes' --until-stdin-closes) goes with this process even when the
// process dies without running the destructor.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

class ServerProcess {
public:
    // Runs `arguments` (the program found on the PATH) and reads the first
    // `lines` lines of its standard output (fewer when it ends before).
    ServerProcess(std::vector<std::string> arguments, int lines)
    {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            return;
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        const bool spawned = ::posix_spawnp(&child_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        if (!spawned)
            child_ = -1;
        std::string line;
        char c;
        while (spawned && static_cast<int>(lines_.size()) < lines && ::read(output[0], &c, 1) == 1) {
            if (c != '\n') {
                line.push_back(c);
                continue;
            }
            lines_.push_back(line);
            line.clear();
        }
        ::close(output[0]);
    }
    ~ServerProcess()
    {
        if (input_ >= 0)
            ::close(input_);
        if (child_ > 0) {
            ::kill(child_, SIGTERM);
            ::waitpid(child_, nullptr, 0);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The lines read at the start, without their line ends.
    const std::vector<std::string>& lines() const { return lines_; }

private:
    pid_t child_ = -1;
    // The write end of the child's input, held while it should run.
    int input_ = -1;
    std::vector<std::string> lines_;
};
