// Helpers shared by the tests of service discovery (header only, not part of
// the library): a registry folder of the test's own, a second process that
// talks with the test line by line, and bounded waiting.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dnssd/DNSSDRegistry.h"
#include "platform/posix/FileDescriptor.h"
#include "platform/foundation/DeviceHomeTestSupport.h"

// Polls the condition every 5 ms; false when it is still false after the bound.
inline bool awaitCondition(const std::function<bool()>& condition, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A registry folder under a new temporary folder, in use for the process
// (and the children it forks) while the object lives.
class TemporaryRegistry {
public:
    TemporaryRegistry() { DNSSDRegistry::setFolder(folder_); }
    ~TemporaryRegistry() { DNSSDRegistry::setFolder(""); }
    TemporaryRegistry(const TemporaryRegistry&) = delete;
    TemporaryRegistry& operator=(const TemporaryRegistry&) = delete;

    const std::string& root() const { return root_.path(); }
    const std::string& folder() const { return folder_; }

private:
    TemporaryFolder root_ {"pelindor-dnssd-test"};
    const std::string folder_ = root_.path() + "/registry";
};

// Whether a forked child may start threads of its own here. ThreadSanitizer
// loses track of such a child when the parent already has threads ("dup thread
// with used id"), which earlier tests leave behind in a run of many; a run of
// one test (as under ctest) forks before any.
inline bool forkedChildMayStartThreads()
{
#if defined(__SANITIZE_THREAD__)
    return ::testing::UnitTest::GetInstance()->test_to_run_count() == 1;
#else
    return true;
#endif
}

// A forked child that runs `body` and ends with _exit (no destructors, no
// exit handlers: leaving without cleaning up is how a test plays a crash).
// The two sides exchange lines through a pair of pipes. Fork before the test
// starts any thread.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<void(ChildProcess&)>& body)
    {
        int toChild[2];
        int fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0)
            return;
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            input_.reset(toChild[0]);
            output_.reset(fromChild[1]);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            body(*this);
            _exit(0);
        }
        input_.reset(fromChild[0]);
        output_.reset(toChild[1]);
        ::close(toChild[0]);
        ::close(fromChild[1]);
    }
    ~ChildProcess()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    bool send(const std::string& line)
    {
        const std::string text = line + "\n";
        return ::write(output_.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // The next line; null at the end of input or after the bound.
    std::optional<std::string> receive(std::chrono::milliseconds bound = std::chrono::seconds(10))
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd wait {input_.get(), POLLIN, 0};
            if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char c;
            if (::read(input_.get(), &c, 1) != 1)
                return std::nullopt;
            if (c == '\n')
                return line;
            line += c;
        }
    }
    // Waits for the child's end (bounded) and reaps it; true when it ended.
    bool wait(std::chrono::milliseconds bound = std::chrono::seconds(10))
    {
        const bool ended = awaitCondition([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, bound);
        reaped_ = ended;
        return ended;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    FileDescriptor input_;
    FileDescriptor output_;
};
