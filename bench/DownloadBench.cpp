// Download throughput over loopback: a 200 MiB file through the HTTP client's
// queued file download, against libcurl alone writing the same answer of the
// same server to a file. Both land on disk in a temporary folder.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <curl/curl.h>

#include "qlx/client/BaseCurlHttpRequest.h"
#include "qlx/client/RequestedItem.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/eventloop/BaseEventLoop.h"

namespace {

// 209,715,200 bytes: the length of the served body, the size finishIteration() expects on disk and
// the amount counted per iteration.
constexpr size_t kFileSize = size_t {200} << 20;

// Serves the same 200 MiB answer to every request on 127.0.0.1, one
// connection at a time, until it goes.
class LoopbackServer {
public:
    // The body is built in memory once, so serving it costs no disk reads that would blur the
    // client's figures.
    LoopbackServer() : body_(kFileSize, 'p')
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        // The address was bound with port 0, so the system chose a port; getsockname() fetches it
        // for the URL.
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/package.zip";
        // Started last, so serve() finds the body and the listening socket ready. A client that
        // connects before the first accept() waits in the queue.
        thread_ = std::thread([this] { serve(); });
    }
    // On Linux, shutdown() makes a blocked accept() fail, so serve() returns and the thread can be
    // joined. The descriptor is closed after the join, because until then the thread may still use
    // it.
    ~LoopbackServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    const std::string& url() const { return url_; }

private:
    void serve()
    {
        // The length tells the client when the body is complete. The connection is not kept open,
        // since the loop takes the next client only after closing this one.
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                 "\r\nConnection: close\r\n\r\n";
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            std::string request;
            char chunk[4096];
            // The blank line that ends a request can be split between two reads, so the search
            // covers everything received so far.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                if (got <= 0)
                    break;
                request.append(chunk, static_cast<size_t>(got));
            }
            if (send(fd, head.data(), head.size()))
                send(fd, body_.data(), body_.size());
            ::close(fd);
        }
    }
    static bool send(int fd, const char* bytes, size_t length)
    {
        // The kernel may accept only part of the bytes, so the loop advances by what was sent.
        // MSG_NOSIGNAL turns a client that has gone into a failed call instead of a SIGPIPE that
        // would end the process.
        while (length > 0) {
            const ssize_t sent = ::send(fd, bytes, length, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes += sent;
            length -= static_cast<size_t>(sent);
        }
        return true;
    }

    const std::string body_;
    int listener_ = -1;
    std::string url_;
    std::thread thread_;
};

LoopbackServer& sharedServer()
{
    static LoopbackServer server;
    return server;
}

std::string destination()
{
    // The process id keeps two runs at the same time apart. Both benchmarks can share the name, as
    // finishIteration() removes the file after each download.
    return (std::filesystem::temp_directory_path() / ("pelindor-download-bench-" + std::to_string(::getpid())))
        .string();
}

void finishIteration(benchmark::State& state, const std::string& path)
{
    // Compares the size, not the content. Both callers pause the timer first, so neither the check
    // nor the removal is timed.
    const bool complete = std::filesystem::file_size(path) == kFileSize;
    std::filesystem::remove(path);
    if (!complete)
        state.SkipWithError("the download is incomplete");
}

void Download_Project(benchmark::State& state)
{
    const std::string url = sharedServer().url();
    const std::string path = destination();
    BaseAutoreleasePool pool;
    for (auto _ : state) {
        // adopt() takes over the reference from new, so the item and the request are released when
        // the iteration's scope ends.
        auto item = BaseRef<RequestedItem>::adopt(new RequestedItem(BaseString::stringWithCString(url.c_str()),
                                                                    BaseString::stringWithCString(path.c_str()),
                                                                    nullptr, nullptr));
        auto request = BaseRef<BaseCurlHttpRequest>::adopt(new BaseCurlHttpRequest());
        if (!request->startItem(item)) {
            state.SkipWithError("the download did not start");
            // SkipWithError does not leave the loop body by itself; without the break the wait
            // below would be for a request that did not start.
            break;
        }
        // The download runs on the request's own thread, and the timed part lasts until that
        // thread has finished.
        request->waitForState(BaseThread::Finished);
        state.PauseTiming();
        BaseEventLoop::mainLoop()->runOnce();  // the transfer's posts
        if (request->error() != RequestErrorNone)
            state.SkipWithError("the client's download failed");
        finishIteration(state, path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

// libcurl's write callback has to return the number of bytes it handled; a different number aborts
// the transfer. fwrite counts items, hence the product: 16,384 items of size 1 give 16,384.
size_t writeToFile(char* bytes, size_t size, size_t count, void* file)
{
    return std::fwrite(bytes, size, count, static_cast<std::FILE*>(file)) * size;
}

void Download_Reference(benchmark::State& state)
{
    const std::string url = sharedServer().url();
    const std::string path = destination();
    curl_global_init(CURL_GLOBAL_ALL);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
        // This pointer comes back as the callback's last argument, so the file has to stay open
        // until curl_easy_perform() returns.
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        const CURLcode code = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        // Closed before the timer pauses: the flush of the last buffered bytes belongs to the
        // download, and the size check needs them on disk.
        std::fclose(file);
        state.PauseTiming();
        if (code != CURLE_OK)
            state.SkipWithError("libcurl's download failed");
        finishIteration(state, path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

// Wall-clock time is used because the caller spends much of a download waiting, for the server's
// thread and, on the project's side, for the request's thread too.
BENCHMARK(Download_Project)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Download_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
