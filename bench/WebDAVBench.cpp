// WebDAV server throughput over loopback: GET of a 1 KB and of a 10 MB file,
// and PROPFIND (depth 1) of a folder of 1,000 entries, each on one
// keep-alive connection. Figures only: the listing's reference, nginx's
// WebDAV modules, is measured by scripts/bench-webserver.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/http/WebDAVServer.h"

namespace {

// A temporary root with the files and the folder, served while it lives.
class Site {
public:
    Site()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelindor-davbench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root_ = pattern;
        std::ofstream(root_ + "/small.bin") << std::string(1024, 's');
        std::ofstream(root_ + "/large.bin") << std::string(10 * 1024 * 1024, 'l');
        std::filesystem::create_directory(root_ + "/many");
        for (int i = 0; i < 1000; ++i)
            std::ofstream(root_ + "/many/entry-" + std::to_string(i) + ".txt") << i;
        BaseAutoreleasePool pool;
        server_ = new WebDAVServer();
        server_->setAuthenticationEnabled(false);
        server_->setHost("127.0.0.1");
        server_->setRootPathAndPort(new (0) BaseString(root_.c_str()), 0);
        if (!server_->start())
            std::abort();
    }
    ~Site()
    {
        server_->stop();
        BaseObject::release(server_);
        std::filesystem::remove_all(root_);
    }
    uint16_t port() const { return server_->port(); }

private:
    std::string root_;
    WebDAVServer* server_;
};

Site& site()
{
    static Site shared;
    return shared;
}

// One keep-alive connection that asks and reads whole answers.
class Connection {
public:
    explicit Connection(uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            std::abort();
    }
    ~Connection() { ::close(fd_); }

    // Sends the request and reads the answer; the body's length.
    std::size_t ask(const std::string& request)
    {
        if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            std::abort();
        std::string head;
        std::size_t end;
        while ((end = head.find("\r\n\r\n")) == std::string::npos)
            receive(head);
        const std::size_t field = head.find("Content-Length: ");
        const std::size_t length = field < end ? std::stoul(head.substr(field + 16)) : 0;
        std::size_t got = head.size() - end - 4;
        while (got < length)
            got += receive(scrap_);
        scrap_.clear();
        return length;
    }

private:
    std::size_t receive(std::string& into)
    {
        char block[65536];
        const ssize_t n = ::recv(fd_, block, sizeof block, 0);
        if (n <= 0)
            std::abort();
        into.append(block, static_cast<std::size_t>(n));
        return static_cast<std::size_t>(n);
    }

    int fd_ = -1;
    std::string scrap_;
};

void runRequests(benchmark::State& state, const std::string& request)
{
    Connection connection(site().port());
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes += connection.ask(request);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_GetSmallFile(benchmark::State& state)
{
    runRequests(state, "GET /small.bin HTTP/1.1\r\nHost: bench\r\n\r\n");
}
BENCHMARK(BM_GetSmallFile);

void BM_GetLargeFile(benchmark::State& state)
{
    runRequests(state, "GET /large.bin HTTP/1.1\r\nHost: bench\r\n\r\n");
}
BENCHMARK(BM_GetLargeFile)->Unit(benchmark::kMillisecond);

void BM_PropfindFolderOf1000(benchmark::State& state)
{
    runRequests(state, "PROPFIND /many/ HTTP/1.1\r\nHost: bench\r\nDepth: 1\r\n\r\n");
}
BENCHMARK(BM_PropfindFolderOf1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
