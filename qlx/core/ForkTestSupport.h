// Children forked while a test's other threads work (header only, not part
// of the library).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

// Forks `rounds` children one after the other, each running `work` alone;
// answers how many failed: false, a crash, or stuck on a lock for a minute.
inline int failedForkedChildren(int rounds, const std::function<bool()>& work)
{
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(60);  // a child stuck on a lock dies instead of hanging the test
            std::_Exit(work() ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failed;
    }
    return failed;
}
