#include "qlx/http/HTTPRequestAbstract.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/http/HTTPAnswerBuffer.h"
#include "qlx/http/HTTPBodyPace.h"
#include "qlx/http/HTTPRequestWeb.h"
#include "qlx/http/HTTPTestSupport.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// A listening socket on 127.0.0.1 at a port the system chose.
int listenOnLoopback(int backlog, uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// The clock of body paces and exchange deadlines while a dripping server
// runs: it moves one second for every byte dripped.
std::atomic<double> dripSeconds {1000};

double dripClock()
{
    return dripSeconds.load();
}

// Bytes a server sends one at a time, a millisecond apart on the real clock
// and a second apart on the drip clock, between the answer and its tail.
struct Drip {
    std::size_t count = 0;
    std::string tail;
};

// A server that takes one connection, reads the request's header block,
// sends the scripted answer (and drips, when told) and then closes, or, with
// `holdOpen`, keeps the connection until the test ends.
class ScriptedServer {
public:
    explicit ScriptedServer(std::string answer, bool holdOpen = false, Drip drip = {})
        : answer_(std::move(answer)), holdOpen_(holdOpen), drip_(std::move(drip))
    {
        listener_ = listenOnLoopback(1, port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedServer()
    {
        done_.store(true);
        thread_.join();
        ::close(listener_);
    }

    uint16_t port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // The request as it arrived (valid once the request object is done).
    const std::string& request() const { return request_; }

private:
    // Waits for the descriptor, 50 ms at a time, until the test ends.
    bool awaitReadable(int fd)
    {
        while (!done_.load()) {
            pollfd wait {fd, POLLIN, 0};
            if (::poll(&wait, 1, 50) > 0)
                return true;
        }
        return false;
    }
    void serve()
    {
        if (listener_ < 0 || !awaitReadable(listener_))
            return;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            return;
        char block[4096];
        while (request_.find("\r\n\r\n") == std::string::npos && awaitReadable(client)) {
            const ssize_t n = ::recv(client, block, sizeof block, 0);
            if (n <= 0)
                break;
            request_.append(block, static_cast<std::size_t>(n));
        }
        bool sent = ::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL) >= 0;
        for (std::size_t i = 0; sent && i < drip_.count && !done_.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            dripSeconds.store(dripSeconds.load() + 1);
            // A client that gave up has closed: the send fails soon after.
            sent = ::send(client, "a", 1, MSG_NOSIGNAL) == 1;
        }
        if (sent)
            ::send(client, drip_.tail.data(), drip_.tail.size(), MSG_NOSIGNAL);
        if (holdOpen_) {
            while (!done_.load() && awaitReadable(client)) {
                if (::recv(client, block, sizeof block, 0) <= 0)
                    break;
            }
        }
        ::close(client);
    }

    std::string answer_;
    bool holdOpen_;
    Drip drip_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::string request_;
    std::atomic<bool> done_ {false};
    std::thread thread_;
};

// Connects to the server and runs one GET exchange: its result.
bool fetch(HTTPRequestAbstract* request, const ScriptedServer& server)
{
    return request->setURL(server.url("/report").c_str()) && request->connect(request->host(), request->port()) &&
           request->sendGet(request->requestPath());
}

TEST(HTTPRequestAbstract, URLsGiveHostPortAndPath)
{
    BaseAutoreleasePool pool;
    const struct {
        const char* url;
        bool accepted;
        const char* host;
        uint16_t port;
        const char* path;
    } cases[] = {
        {"http://example.org/data?id=LSZH&x=1", true, "example.org", 80, "/data?id=LSZH&x=1"},
        {"http://example.org:8000/a", true, "example.org", 8000, "/a"},
        {"ftp://files.example.org", true, "files.example.org", 21, "/"},
        {"http://example.org", true, "example.org", 80, "/"},
        {"https://example.org/secure", false, nullptr, 0, nullptr},
        {"HTTPS://example.org/secure", false, nullptr, 0, nullptr},
        {"example.org/no-scheme", false, nullptr, 0, nullptr},
        {"http://example.org:http/a", false, nullptr, 0, nullptr},
        {"http://example.org:70000/a", false, nullptr, 0, nullptr},
        {"http://example.org:/a", false, nullptr, 0, nullptr},
    };
    for (const auto& c : cases) {
        auto request = adoptRef(new HTTPRequestWeb());
        EXPECT_EQ(request->setURL(c.url), c.accepted) << c.url;
        if (!c.accepted) {
            EXPECT_EQ(request->host(), nullptr) << c.url;
            EXPECT_EQ(request->get(), nullptr) << c.url;
            continue;
        }
        EXPECT_EQ(textOf(request->host()), c.host) << c.url;
        EXPECT_EQ(request->port(), c.port) << c.url;
        EXPECT_EQ(textOf(request->requestPath()), c.path) << c.url;
    }
    EXPECT_EQ(HTTPRequestAbstract::defaultPortForScheme("gopher"), 80);
    EXPECT_EQ(HTTPRequestAbstract::defaultPortForScheme("https"), 8080);
}

TEST(HTTPRequestAbstract, BodiesArriveWithAndWithoutALength)
{
    BaseAutoreleasePool pool;
    const struct {
        const char* name;
        std::string answer;
        int status;
        const char* body;
        bool succeeds;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello and more", 200, "hello", true},
        {"until close", "HTTP/1.0 200 OK\r\n\r\nall of it\r\nto the end", 200, "all of it\r\nto the end", true},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nwind\r\n3\r\n 12\r\n0\r\n\r\n", 200,
         "wind 12", true},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 7\r\n\r\nmissing", 404, "missing", false},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", 204, "<null>", true},
    };
    for (const auto& c : cases) {
        // The no-content server keeps the connection: the request must not
        // wait for a body.
        ScriptedServer server(c.answer, std::string(c.name) == "no content");
        auto request = adoptRef(new HTTPRequestWeb());
        ASSERT_TRUE(request->setURL(server.url("/metar?station=LSZH").c_str()));
        request->setIOTimeout(5);
        EXPECT_EQ(textOf(request->get()), c.body) << c.name;
        EXPECT_EQ(request->statusCode(), c.status) << c.name;
        EXPECT_EQ(request->readError(), 0) << c.name;
        request = nullptr;
        const std::string& sent = server.request();
        EXPECT_EQ(sent.compare(0, 34, "GET /metar?station=LSZH HTTP/1.1\r\n"), 0) << sent;
        EXPECT_NE(sent.find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos);
        EXPECT_NE(sent.find(std::string("\r\nUser-Agent: ") + HTTPRequestAbstract::kUserAgent + "\r\n"),
                  std::string::npos);
    }
}

TEST(HTTPRequestAbstract, MalformedStatusLinesAreRefused)
{
    BaseAutoreleasePool pool;
    for (const char* answer : {"HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", "ICY 200 OK\r\n\r\nok",
                               "HTTP/1.1 2x0 OK\r\n\r\nok", "garbage\r\n\r\n"}) {
        ScriptedServer server(answer);
        auto request = adoptRef(new HTTPRequestWeb());
        ASSERT_TRUE(request->setURL(server.url("/").c_str()));
        EXPECT_EQ(request->get(), nullptr) << answer;
        EXPECT_EQ(request->headers(), nullptr) << answer;
        EXPECT_FALSE(request->statusCode() > 0 && request->statusCode() < 400) << answer;
    }
}

TEST(HTTPRequestAbstract, ASilentServerEndsTheRequestAtItsTimeLimit)
{
    BaseAutoreleasePool pool;
    // Headers, then nothing of the announced body.
    for (const char* answer : {"", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart"}) {
        ScriptedServer server(answer, true);
        auto request = adoptRef(new HTTPRequestWeb());
        ASSERT_TRUE(request->setURL(server.url("/").c_str()));
        request->setIOTimeout(1);
        request->setRequestTimeLimit(1);
        EXPECT_EQ(request->get(), nullptr) << answer;
    }
}

TEST(HTTPRequestAbstract, AConnectionThatIsNeverAcceptedEndsAtTheConnectLimit)
{
    BaseAutoreleasePool pool;
    uint16_t port = 0;
    const int listener = listenOnLoopback(0, port);
    ASSERT_GE(listener, 0);
    // Fill the listener's queue: further connection attempts get no answer.
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    auto request = adoptRef(new HTTPRequestWeb());
    ASSERT_TRUE(request->setURL(("http://127.0.0.1:" + std::to_string(port) + "/").c_str()));
    request->setConnectTimeLimit(1);
    EXPECT_EQ(request->get(), nullptr);
    for (int fd : fillers)
        ::close(fd);
    ::close(listener);

    // Nobody listening at all: refused at once.
    auto refused = adoptRef(new HTTPRequestWeb());
    ASSERT_TRUE(refused->setURL(("http://127.0.0.1:" + std::to_string(port) + "/").c_str()));
    EXPECT_EQ(refused->get(), nullptr);
}

TEST(HTTPRequestAbstract, ABodyCutShortByTheServerIsAFailure)
{
    BaseAutoreleasePool pool;
    const struct {
        const char* name;
        const char* answer;
        bool succeeds;
        const char* body;
    } cases[] = {
        {"length, whole", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, "hello"},
        {"length, cut", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", false, "<null>"},
        {"length, nothing of it", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", false, "<null>"},
        {"chunked, whole", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nwind\r\n0\r\n\r\n", true,
         "wind"},
        {"chunked, cut inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nwi", false,
         "<null>"},
        {"chunked, cut after a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nwind\r\n", false,
         "<null>"},
        {"chunked, cut before the trailer's end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nwind\r\n0\r\n", false, "<null>"},
        {"until the close", "HTTP/1.0 200 OK\r\n\r\nall of it", true, "all of it"},
    };
    for (const auto& c : cases) {
        ScriptedServer server(c.answer);
        auto request = adoptRef(new HTTPRequestWeb());
        request->setIOTimeout(5);
        EXPECT_EQ(fetch(request, server), c.succeeds) << c.name;
        EXPECT_EQ(textOf(request->body()), c.body) << c.name;
    }
}

// Only the bytes as they are can be read: the request says so, and a body in
// any other coding is refused rather than handed back as if it were the text.
TEST(HTTPRequestAbstract, ABodyInACodingItCannotReadIsAFailure)
{
    BaseAutoreleasePool pool;
    const std::string gzipped("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x07\x00\x86\xa6\x10\x36"
                              "\x05\x00\x00\x00",
                              25);
    const struct {
        const char* name;
        std::string answer;
        bool succeeds;
        const char* body;
    } cases[] = {
        {"no coding", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, "hello"},
        {"identity", "HTTP/1.1 200 OK\r\nContent-Encoding: Identity\r\nContent-Length: 5\r\n\r\nhello", true,
         "hello"},
        {"gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 25\r\n\r\n" + gzipped, false,
         "<null>"},
        {"gzip, chunked",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n19\r\n" + gzipped +
             "\r\n0\r\n\r\n",
         false, "<null>"},
        {"deflate until the close", "HTTP/1.0 200 OK\r\nContent-Encoding: deflate\r\n\r\nx\x9c\xcbH", false, "<null>"},
        {"br on an error page", "HTTP/1.1 404 Not Found\r\nContent-Encoding: br\r\nContent-Length: 3\r\n\r\nabc", false,
         "<null>"},
    };
    for (const auto& c : cases) {
        ScriptedServer server(c.answer);
        auto request = adoptRef(new HTTPRequestWeb());
        request->setIOTimeout(5);
        EXPECT_EQ(fetch(request, server), c.succeeds) << c.name;
        EXPECT_EQ(textOf(request->body()), c.body) << c.name;
        request = nullptr;
        EXPECT_NE(server.request().find("\r\nAccept-Encoding: identity\r\n"), std::string::npos) << server.request();
    }
}

// A server that sends its answer a byte at a time holds the client no
// longer than the exchange's time limit, and a body no longer than it keeps
// the minimum rate; with neither, the same answer is read whole.
class HTTPRequestDripTest : public ::testing::Test {
protected:
    void SetUp() override { HTTPBodyPace::setClock(dripClock); }
    void TearDown() override { HTTPBodyPace::setClock(nullptr); }
};

TEST_F(HTTPRequestDripTest, DrippedAnswersEndAtTheExchangeLimitOrBelowTheMinimumRate)
{
    BaseAutoreleasePool pool;
    constexpr std::size_t kDripped = 1000;  // far over both limits' seconds
    const std::string length = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n";
    const struct {
        const char* name;
        std::string answer;
        std::string tail;
        bool exchangeLimit;  // the default limit, else none
        bool minimumRate;    // the default rate, else none
        bool succeeds;
    } cases[] = {
        {"headers, past the exchange limit", "HTTP/1.1 200 OK\r\nX-Slow: ", "\r\nContent-Length: 2\r\n\r\nok", true,
         true, false},
        {"length, past the exchange limit", length, "", true, false, false},
        {"chunked, past the exchange limit", chunked, "\r\n0\r\n\r\n", true, false, false},
        {"length, below the rate", length, "", false, true, false},
        {"chunked, below the rate", chunked, "\r\n0\r\n\r\n", false, true, false},
        {"until the close, below the rate", "HTTP/1.0 200 OK\r\n\r\n", "", false, true, false},
        {"length, without limits", length, "", false, false, true},
    };
    for (const auto& c : cases) {
        ScriptedServer server(c.answer, false, Drip {kDripped, c.tail});
        auto request = adoptRef(new HTTPRequestWeb());
        // The rate is kept over stretches of the I/O time limit.
        request->setIOTimeout(5);
        if (!c.exchangeLimit)
            request->setExchangeTimeLimit(0);
        if (!c.minimumRate)
            request->setMinimumBodyRate(0);
        EXPECT_EQ(fetch(request, server), c.succeeds) << c.name;
        EXPECT_EQ(textOf(request->body()), c.succeeds ? std::string(kDripped, 'a') : "<null>") << c.name;
    }
}

TEST(HTTPRequestAbstract, AnAnswerPastTheMaximumLengthFailsWith413)
{
    BaseAutoreleasePool pool;
    const std::string thousand(1000, 'm');
    // Chunked: 600 bytes, then the rest in one chunk of the size given.
    const auto chunkedWithRest = [&](const char* restSize, std::size_t rest) {
        return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n258\r\n" + thousand.substr(0, 600) + "\r\n" +
               restSize + "\r\n" + std::string(rest, 'm') + "\r\n0\r\n\r\n";
    };
    // Endless in effect: chunks far past the limit, each small.
    std::string endless = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 500; ++i)
        endless += "a\r\nmmmmmmmmmm\r\n";
    const struct {
        const char* name;
        std::string answer;
        bool succeeds;
    } cases[] = {
        {"length at the limit", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + thousand, true},
        {"length past it", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n" + thousand + "m", false},
        {"until the close at the limit", "HTTP/1.0 200 OK\r\n\r\n" + thousand, true},
        {"until the close past it", "HTTP/1.0 200 OK\r\n\r\n" + thousand + "m", false},
        {"chunked at the limit", chunkedWithRest("190", 400), true},
        {"chunked past it", chunkedWithRest("191", 401), false},
        {"chunked past it in one chunk", chunkedWithRest("800", 2048), false},
        {"chunked without end", endless, false},
    };
    for (const auto& c : cases) {
        ScriptedServer server(c.answer);
        auto request = adoptRef(new HTTPRequestWeb());
        request->setIOTimeout(5);
        request->setMaximumBodyLength(1000);
        EXPECT_EQ(fetch(request, server), c.succeeds) << c.name;
        EXPECT_EQ(textOf(request->body()), c.succeeds ? thousand : "<null>") << c.name;
        EXPECT_EQ(request->readError(), c.succeeds ? 0 : 413) << c.name;
    }

    // Without a limit of its own, a request takes no answer past the
    // default one: a length announced beyond it is refused before any of
    // the body is read.
    ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: " +
                              std::to_string(HTTPAnswerBuffer::kDefaultLimit + 1) + "\r\n\r\n",
                          true);
    auto request = adoptRef(new HTTPRequestWeb());
    request->setIOTimeout(5);
    EXPECT_FALSE(fetch(request, server));
    EXPECT_EQ(request->readError(), 413);
}

}  // namespace
