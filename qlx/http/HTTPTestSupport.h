// Helpers shared by the tests of qlx/http and its fuzz target (header only,
// not part of the library): a connection that plays scripted bytes, files
// below a temporary folder, runs of real programs (curl), a server on
// loopback, and a plain socket client for
// talking to a server byte by byte. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/http/WebServer.h"
#include "qlx/io/IOTestSupport.h"
#include "qlx/net/IODriverAbstract.h"
#include "qlx/testing/BaseStringText.h"

extern char** environ;

// A connection that delivers scripted bytes and keeps what is written to
// it. Once the script is used up it closes (as a peer that hangs up) or,
// with `stallAtEnd`, stays open and lets every wait run out (as a silent
// peer).
class ScriptedConnection : public IODriverAbstract {
public:
    explicit ScriptedConnection(std::string input, bool stallAtEnd = false, std::string peer = "192.168.1.20")
        : input_(std::move(input)), peer_(std::move(peer)), stallAtEnd_(stallAtEnd)
    {
        connected_.store(true);
    }

    bool readWithTimeout(void* destination, uint32_t& count, int32_t) override
    {
        const std::size_t left = input_.size() - position_;
        if (!isConnected() || left == 0) {
            count = 0;
            if (!stallAtEnd_)
                connected_.store(false);
            return false;
        }
        const auto n = static_cast<uint32_t>(std::min<std::size_t>(count, left));
        std::memcpy(destination, input_.data() + position_, n);
        position_ += n;
        if (n < count && !stallAtEnd_)
            connected_.store(false);
        count = n;
        return true;
    }
    bool readAvailableWithTimeout(void* destination, uint32_t& count, int32_t timeout) override
    {
        return readWithTimeout(destination, count, timeout);
    }
    bool writeWithTimeout(const void* source, uint32_t count, int32_t) override
    {
        if (!isConnected())
            return false;
        output_.append(static_cast<const char*>(source), count);
        return true;
    }
    bool hasDataAvailable() override { return isConnected() && position_ < input_.size(); }
    bool close() override
    {
        connected_.store(false);
        return true;
    }
    BaseString* peerAddress() const override { return new (0) BaseString(peer_.c_str()); }

    const std::string& output() const { return output_; }
    std::size_t consumed() const { return position_; }

private:
    std::string input_;
    std::size_t position_ = 0;
    std::string output_;
    std::string peer_;
    bool stallAtEnd_;
};

// Writes a file below the folder, making the folders on its way.
inline void writeFileBelow(const TemporaryFolder& folder, const std::string& name, const std::string& content)
{
    const std::filesystem::path file = std::filesystem::path(folder.path()) / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Bytes that no text rule would pass through unchanged: every byte value,
// line ends among them.
inline std::string binaryContent(std::size_t length)
{
    std::string content(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        content[i] = static_cast<char>((i * 131 + i / 4093) & 0xff);
    return content;
}

// ---- curl --------------------------------------------------------------------

inline bool curlAvailable()
{
    return ::access("/usr/bin/curl", X_OK) == 0;
}

struct CurlResult {
    int exitCode = -1;
    std::string output;  // standard output (and standard error when merged)
};

// Runs the program (no shell) with the arguments, the input on its
// standard input, and collects its standard output (with standard error
// when `mergeErrors`). The program is given a bounded run by its arguments.
inline CurlResult runProgram(const char* program, std::vector<std::string> arguments, const std::string& input = {},
                             bool mergeErrors = false)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    CurlResult result;
    int output[2];
    int feed[2];
    if (::pipe(output) != 0)
        return result;
    if (::pipe(feed) != 0) {
        ::close(output[0]);
        ::close(output[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (mergeErrors)
        posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, feed[0], STDIN_FILENO);
    for (int end : {output[0], output[1], feed[0], feed[1]})
        posix_spawn_file_actions_addclose(&actions, end);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ::close(feed[0]);
    if (spawned == 0) {
        // Small scripts fit the pipe; the program reads them as it goes.
        const ssize_t written = ::write(feed[1], input.data(), input.size());
        (void)written;
        ::close(feed[1]);
        char block[4096];
        ssize_t n;
        while ((n = ::read(output[0], block, sizeof block)) > 0)
            result.output.append(block, static_cast<std::size_t>(n));
        int status = 0;
        ::waitpid(child, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        ::close(feed[1]);
    }
    ::close(output[0]);
    return result;
}

// Runs curl with the arguments (no shell), within 10 seconds, and collects
// its standard output.
inline CurlResult runCurl(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"curl", "--silent", "--show-error", "--max-time", "10"});
    return runProgram("/usr/bin/curl", std::move(arguments));
}

// ---- a server on loopback ------------------------------------------------------

// A server listening on 127.0.0.1 at a port the system chose, over a
// temporary root folder; stopped at the end.
class RunningServer {
public:
    explicit RunningServer(WebServer* made = new WebServer(), int32_t timeLimit = 0) : server(adoptRef(made))
    {
        BaseAutoreleasePool pool;
        server->setRootPathAndPort(new (0) BaseString(root.path().c_str()), 0);
        server->setHost("127.0.0.1");
        if (timeLimit)
            server->setConnectionTimeLimit(timeLimit);
        started = server->start();
        port = server->port();
    }
    ~RunningServer() { server->stop(); }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    TemporaryFolder root;
    BaseRef<WebServer> server;
    bool started = false;
    uint16_t port = 0;
};

// ---- a plain socket client ------------------------------------------------------

class RawClient {
public:
    // Connects within `connectBound` (which also bounds each send); a
    // receive buffer size other than 0 is set before connecting.
    explicit RawClient(uint16_t port, std::chrono::milliseconds connectBound = std::chrono::seconds(10),
                       int receiveBufferSize = 0)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return;
        const timeval bound {static_cast<time_t>(connectBound.count() / 1000),
                             static_cast<suseconds_t>(connectBound.count() % 1000 * 1000)};
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        if (receiveBufferSize)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBufferSize, sizeof receiveBufferSize);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    explicit operator bool() const { return fd_ >= 0; }

    bool send(const std::string& bytes)
    {
        std::size_t done = 0;
        while (fd_ >= 0 && done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return fd_ >= 0;
    }
    // Stops sending; the server sees the end of the request stream.
    void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }

    // Reads until the text holds `until` (empty: until the server closes)
    // or the bound passes. Everything read so far is kept in `received`.
    std::string receive(const std::string& until = "", std::chrono::milliseconds bound = std::chrono::seconds(5))
    {
        return receiveWhile([&] { return until.empty() || received_.find(until) == std::string::npos; }, bound);
    }
    // Reads until at least `length` bytes arrived in all, or the bound passes.
    std::string receiveLength(std::size_t length, std::chrono::milliseconds bound = std::chrono::seconds(10))
    {
        return receiveWhile([&] { return received_.size() < length; }, bound);
    }
    // Reads while the condition holds, the server keeps the connection and
    // the bound has not passed.
    template <typename Condition>
    std::string receiveWhile(Condition more, std::chrono::milliseconds bound)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (more()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd wait {fd_, POLLIN, 0};
            if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
                break;
            char block[65536];
            const ssize_t n = ::recv(fd_, block, sizeof block, 0);
            if (n <= 0) {
                closedByServer_ = true;
                break;
            }
            received_.append(block, static_cast<std::size_t>(n));
        }
        return received_;
    }
    // True once the server closed the connection (seen by `receive`).
    bool closedByServer() const { return closedByServer_; }

private:
    int fd_ = -1;
    std::string received_;
    bool closedByServer_ = false;
};

// One answer of a server, taken off the front of the bytes a client
// received: the header block (up to its blank line, excluded) and the body
// its "Content-Length" announces (none when `headOnly`).
struct HTTPAnswer {
    std::string head;
    std::string body;
};

// False, nothing taken, while the bytes hold no whole answer.
inline bool takeAnswer(std::string& bytes, HTTPAnswer& answer, bool headOnly = false)
{
    const std::size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos)
        return false;
    std::string head = bytes.substr(0, end);
    std::size_t length = 0;
    const std::size_t field = head.find("\r\nContent-Length: ");
    if (field != std::string::npos && !headOnly)
        length = std::stoul(head.substr(field + 18));
    if (bytes.size() < end + 4 + length)
        return false;
    answer.head = std::move(head);
    answer.body = bytes.substr(end + 4, length);
    bytes.erase(0, end + 4 + length);
    return true;
}

// The lines of a text, in any order.
inline std::multiset<std::string> lineSetOf(const std::string& lines)
{
    std::multiset<std::string> result;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);)
        result.insert(line);
    return result;
}

// The number of times the text occurs in the other.
inline std::size_t occurrences(const std::string& text, const std::string& pattern)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + pattern.size()))
        ++count;
    return count;
}
