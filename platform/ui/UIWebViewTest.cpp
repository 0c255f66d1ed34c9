#include "platform/ui/UIWebView.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/testing/NSStringText.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

class LoadLog : public UIWebViewDelegate {
public:
    bool webView_shouldStartLoadWithRequest(UIWebView*, NSURLRequest* request, UIWebViewNavigationType type) override
    {
        events.push_back("should " + request->URL() + (type == UIWebViewNavigationTypeOther ? " other" : " ?"));
        return request->URL().find("refused") == std::string::npos;
    }
    void webViewDidStartLoad(UIWebView*) override { events.push_back("start"); }
    void webViewDidFinishLoad(UIWebView* view) override { events.push_back("finish " + view->pageURL()); }
    void webView_didFailLoadWithError(UIWebView*, NSError* error) override
    {
        events.push_back(error ? "fail" : "fail without error");
    }

    std::vector<std::string> events;
};

// One page on loopback: answers a single request with the HTML, then closes.
class OnePageServer {
public:
    explicit OnePageServer(std::string html) : html_(std::move(html))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~OnePageServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    void serve()
    {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0)
            return;
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                   std::to_string(html_.size()) + "\r\nConnection: close\r\n\r\n" + html_;
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(fd);
    }

    std::string html_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

class UIWebViewTest : public ::testing::Test {
protected:
    UIWebViewTest() : web(makeRef<UIWebView>(CGRectMake(0, 0, 320, 200))) { web->setDelegate(&log); }

    LoadLog log;
    Ref<UIWebView> web;
};

}  // namespace

TEST_F(UIWebViewTest, LoadsAStringAndShowsItsText)
{
    EXPECT_EQ(web->htmlString(), nullptr);
    EXPECT_EQ(web->pageText(), "");
    const std::string html = "<html><head><style>b{}</style></head><body><b>Station LSGG</b><br>Wind: 5 kt</body></html>";
    web->loadHTMLString(nsString(html).get(), nullptr);

    EXPECT_EQ(log.events, (std::vector<std::string>{"should about:blank other", "start", "finish about:blank"}));
    ASSERT_NE(web->htmlString(), nullptr);
    EXPECT_EQ(web->htmlString()->text(), html);
    EXPECT_EQ(web->pageText(), "Station LSGG\nWind: 5 kt");
    EXPECT_EQ(web->loadedURLs(), (std::vector<std::string>{"about:blank"}));
    EXPECT_FALSE(web->isLoading());
}

TEST_F(UIWebViewTest, LoadsAFileAndReportsAMissingOne)
{
    TemporaryFolder folder;
    TemporaryFolder::write(folder.file("page.html"), "<p>From a file</p>");
    const std::string url = "file://" + folder.file("page.html");
    web->loadRequest(NSURLRequest::requestWithURL(url, NSURLRequestUseProtocolCachePolicy, 10).get());
    EXPECT_EQ(web->pageText(), "From a file");
    EXPECT_EQ(web->pageURL(), url);

    const std::string missing = "file://" + folder.file("gone.html");
    web->loadRequest(NSURLRequest::requestWithURL(missing, NSURLRequestUseProtocolCachePolicy, 10).get());
    EXPECT_EQ(log.events, (std::vector<std::string>{"should " + url + " other", "start", "finish " + url,
                                                     "should " + missing + " other", "start", "fail"}));
    // A failed load leaves the page that was shown.
    EXPECT_EQ(web->pageText(), "From a file");
    EXPECT_EQ(web->loadedURLs(), (std::vector<std::string>{url, missing}));

    // A PDF is named, not shown as its bytes.
    TemporaryFolder::write(folder.file("chart.pdf"), "%PDF-1.4\n%%EOF\n");
    web->loadRequest(NSURLRequest::requestWithURL("file://" + folder.file("chart.pdf"), NSURLRequestUseProtocolCachePolicy, 10).get());
    EXPECT_EQ(web->pageText(), "PDF document, 15 bytes");
}

TEST_F(UIWebViewTest, ARefusedLoadChangesNothing)
{
    web->loadHTMLString(nsString("kept").get(), nullptr);
    log.events.clear();
    web->loadRequest(NSURLRequest::requestWithURL("file:///refused.html", NSURLRequestUseProtocolCachePolicy, 10).get());
    EXPECT_EQ(log.events, (std::vector<std::string>{"should file:///refused.html other"}));
    EXPECT_EQ(web->pageText(), "kept");
    EXPECT_EQ(web->loadedURLs().size(), 1u);
}

TEST_F(UIWebViewTest, AnHttpPageArrivesOnTheRunLoop)
{
    OnePageServer server("<h1>Account</h1><p>Routes &amp; plans</p>");
    const std::string url = server.url("/account");
    web->loadRequest(NSURLRequest::requestWithURL(url, NSURLRequestUseProtocolCachePolicy, 10).get());
    // Started now, finished only when the run loop delivers the page.
    EXPECT_EQ(log.events, (std::vector<std::string>{"should " + url + " other", "start"}));
    EXPECT_TRUE(web->isLoading());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (web->isLoading() && std::chrono::steady_clock::now() < deadline)
        NSRunLoop::currentRunLoop()->runOnce();
    EXPECT_EQ(log.events.back(), "finish " + url);
    EXPECT_EQ(web->pageText(), "Account\nRoutes & plans");
    EXPECT_EQ(web->loadedURLs(), (std::vector<std::string>{url}));
}

TEST_F(UIWebViewTest, AnUnreachableServerFailsOnTheRunLoop)
{
    // Port 1 on loopback: nothing listens there, the connection is refused.
    web->loadRequest(NSURLRequest::requestWithURL("http://127.0.0.1:1/page", NSURLRequestUseProtocolCachePolicy, 10).get());
    EXPECT_TRUE(web->isLoading());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (web->isLoading() && std::chrono::steady_clock::now() < deadline)
        NSRunLoop::currentRunLoop()->runOnce();
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(log.events, (std::vector<std::string>{"should http://127.0.0.1:1/page other", "start", "fail"}));
    EXPECT_EQ(web->htmlString(), nullptr);
}

TEST_F(UIWebViewTest, DrawsThePageTextOnWhite)
{
    const auto dark = [](Rgba p) { return p.r < 128; };
    ViewPixels blank(web.get());
    EXPECT_EQ(blank.pixels().count(0, 0, 320, 200, dark), 0);
    web->loadHTMLString(nsString("<p>first line</p><p>second line</p>").get(), nullptr);
    ViewPixels page(web.get());
    // Ink in the first two lines' bands, none far below.
    EXPECT_GT(page.pixels().count(0, 0, 320, 26, dark), 0);
    EXPECT_GT(page.pixels().count(0, 26, 320, 46, dark), 0);
    EXPECT_EQ(page.pixels().count(0, 60, 320, 200, dark), 0);
}
