/*
 * Runs a real server and talks to it over TCP: curl plays the ordinary client, while RawClient
 * sends what curl would not, such as malformed heads, half-sent bodies and pipelined requests.
 * WebSite supplies the server and its folders, and UploadServer swaps in a responder that reports
 * what a form upload delivered. RawClient::receive returns what has arrived since the connection
 * opened, not just the newest bytes, and several checks count on that. Tests about waiting shorten
 * the server's time limit to between one and three seconds, and their own pauses and timeouts are
 * chosen around it.
 */
#include "qlx/http/WebServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>

#include "platform/dnssd/DNSSDTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/files/BaseFile.h"
#include "qlx/files/BaseFileDigest.h"
#include "qlx/http/HTTPBodyReader.h"
#include "qlx/http/HTTPFormParser.h"
#include "qlx/http/HTTPResponseWeb.h"
#include "qlx/http/HTTPTestSupport.h"
#include "qlx/http/LoginManager.h"
#include "qlx/testing/BaseStringText.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A macro and not a function, because GTEST_SKIP returns from the function it is expanded in:
// inside a helper it would leave just the helper, and the test would run on without curl.
#define REQUIRE_CURL()                                                    \
    if (!curlAvailable())                                                 \
    GTEST_SKIP() << "curl is not installed (/usr/bin/curl): these tests talk to the server with it"

// The web page's way with uploads: a multipart body is parsed into fields,
// and a POST is answered with them, one "name=value" line each; a file
// field gives its file's name, size and MD5, and the file is then removed.
class UploadResponse : public HTTPResponseWeb {
public:
    using HTTPResponseWeb::HTTPResponseWeb;
    // Fields are still held here when a body was parsed but the request was never answered; after
    // an answer the pointer is null and there is nothing left to release.
    ~UploadResponse() override { release(fields_); }

    // Runs before handleRequest, which turns the parsed fields into the answer. The parser takes
    // its bytes from the connection's body reader and is dropped on return, so the fields are
    // retained here to outlive it.
    void readMultipartBody() override
    {
        auto parser = adoptRef(new HTTPFormParser(bodyReader(), headers()));
        setRetained(fields_, parser->parse());
    }
    void handleRequest() override
    {
        // Requests other than POST take the inherited path, so an UploadServer also serves the
        // site's files; the upload tests use that to fetch "/docs/a.txt" from it.
        if (!method_ || method_->view() != "POST") {
            HTTPResponseWeb::handleRequest();
            return;
        }
        std::string answer;
        for (BaseDictionary::ConstIterator field(fields_); field; field.next()) {
            auto* value = static_cast<BaseString*>(field.value());
            answer += textOf(field.key()) + "=";
            // A file field holds the path of the temporary file the parser wrote, known by its
            // "HTTPUpload-" folder; other values are plain text and are echoed as they are.
            if (value->view().find("/HTTPUpload-") == std::string::npos) {
                answer += textOf(value) + "\n";
                continue;
            }
            // Name, size and MD5 are read from the file on disk, so they show what really arrived
            // there, and they have to be taken before the folder is removed below.
            auto file = adoptRef(new BaseFile(value, BaseFileModeExisting));
            answer += textOf(file->name()) + ":" + std::to_string(file->size()) + ":" +
                      textOf(BaseFileDigest::md5OfFile(file)) + "\n";
            // The file lies in an "HTTPUpload-" folder of its own, so the parent is removed with
            // it; removing the file alone would leave an empty folder behind for each upload.
            std::filesystem::remove_all(std::filesystem::path(textOf(value)).parent_path());
        }
        release(fields_);
        // The responder goes on to the next request on a kept connection, so the pointer must not
        // stay behind: the destructor would release the same dictionary a second time.
        fields_ = nullptr;
        statusCode_ = 200;
        // The length is counted in bytes and must be set before sendHeaders, as a client on a kept
        // connection finds the end of the body by it.
        contentLength_ = static_cast<int64_t>(answer.size());
        setContentType(baseString("text/plain"));
        // A failed write shows in what the client receives.
        if (sendHeaders())
            (void)writeBytes(answer.data(), static_cast<uint32_t>(answer.size()));
    }

private:
    BaseDictionary* fields_ = nullptr;
};

class UploadServer : public WebServer {
public:
    // The server asks for a responder once per accepted connection, and the caller owns the one
    // returned, so it is handed over without being adopted here.
    HTTPResponseAbstract* newResponse(IODriverAbstract* client) override { return new UploadResponse(this, client); }
};

// The server over a root holding "index.html", "docs/a.txt",
// "docs/a+b.txt", "docs/index.html", a folder "empty" and a link "out" to a
// folder outside holding "secret.txt".
class WebSite : public RunningServer {
public:
    // The base is constructed first, so `root` and the server exist when the files are written;
    // they only have to be there before the first request. A test that needs another responder
    // passes its own server as `made`.
    explicit WebSite(WebServer* made = new WebServer(), int32_t timeLimit = 0) : RunningServer(made, timeLimit)
    {
        writeFileBelow(root, "index.html", "<p>home</p>");
        writeFileBelow(root, "docs/a.txt", "alpha");
        writeFileBelow(root, "docs/a+b.txt", "plus");
        writeFileBelow(root, "docs/index.html", "<p>docs</p>");
        std::filesystem::create_directory(root.file("empty"));
        writeFileBelow(outside, "secret.txt", "secret");
        std::filesystem::create_directory_symlink(outside.path(), root.file("out"));
    }

    // Initialised after the base and before the constructor's body, which fills it and links to
    // it. It is a separate folder, so a file served from it would prove that a request had left
    // the root.
    TemporaryFolder outside;
};

// The status line of an answer, without its CRLF.
std::string statusLine(const std::string& answer)
{
    // Without a CRLF, `find` gives npos and the whole text is returned, so an empty or cut-off
    // answer fails a comparison instead of throwing.
    return answer.substr(0, answer.find("\r\n"));
}

TEST(WebServer, ServesTheFilesUnderItsRootToCurl)
{
    REQUIRE_CURL();
    WebSite site;
    ASSERT_TRUE(site.started);
    // The cases separate three outcomes. A path that stays under the root is served even if it
    // goes through "..", one that climbs above it gets 403 whether plain or percent-encoded, and
    // one that names nothing servable gets 404: a folder without its slash, a folder without an
    // index, or a link that leads outside.
    const struct {
        const char* path;
        const char* code;
        const char* type;
        const char* body;
    } cases[] = {
        {"/", "200", "text/html; charset=UTF-8", "<p>home</p>"},
        {"/docs/a.txt", "200", "text/plain", "alpha"},
        {"/docs/a+b.txt", "200", "text/plain", "plus"},  // "+" is no blank in a path
        {"/docs/a%2Bb.txt", "200", "text/plain", "plus"},
        {"/docs/a.txt?download=1&name=x", "200", "text/plain", "alpha"},
        {"/docs/", "200", "text/html; charset=UTF-8", "<p>docs</p>"},
        {"/docs/./../docs/a.txt", "200", "text/plain", "alpha"},
        {"/docs", "404", "text/html; charset=UTF-8", "404 Not Found"},
        {"/empty/", "404", "text/html; charset=UTF-8", "404 Not Found"},
        {"/missing.txt", "404", "text/html; charset=UTF-8", "404 Not Found"},
        {"/../secret.txt", "403", "text/html; charset=UTF-8", "403 Forbidden"},
        {"/docs/../../secret.txt", "403", "text/html; charset=UTF-8", "403 Forbidden"},
        {"/%2e%2e/%2e%2e/etc/passwd", "403", "text/html; charset=UTF-8", "403 Forbidden"},
        {"/out/secret.txt", "404", "text/html; charset=UTF-8", "404 Not Found"},
    };
    for (const auto& c : cases) {
        // Without --path-as-is curl would resolve the dot segments itself, and the ".." cases
        // would never reach the server. The write-out text follows the body, so "/docs/a.txt"
        // yields "alpha", a line break and "200 text/plain".
        const CurlResult result =
            runCurl({"--path-as-is", "--write-out", "\n%{http_code} %{content_type}", site.url(c.path)});
        EXPECT_EQ(result.exitCode, 0) << c.path;
        EXPECT_EQ(result.output, std::string(c.body) + "\n" + c.code + " " + c.type) << c.path;
    }
}

TEST(WebServer, HeadAnswersHeadersOnly)
{
    REQUIRE_CURL();
    WebSite site;
    ASSERT_TRUE(site.started);
    const CurlResult head = runCurl({"--head", site.url("/docs/a.txt")});
    EXPECT_EQ(head.exitCode, 0);
    EXPECT_EQ(statusLine(head.output), "HTTP/1.1 200 OK");
    // The length is that of the body a GET would carry, 5 for "alpha", although no body follows.
    EXPECT_NE(head.output.find("\r\nContent-Length: 5\r\n"), std::string::npos) << head.output;
    EXPECT_EQ(head.output.find("alpha"), std::string::npos);

    // On one connection a HEAD leaves nothing behind that could be taken
    // for the next answer.
    RawClient client(site.port);
    ASSERT_TRUE(client);
    // Both requests leave in one write. The first keeps the connection, as HTTP/1.1 does by
    // default; the second asks for the close that lets `receive` return without running into its
    // timeout.
    client.send("HEAD /docs/a.txt HTTP/1.1\r\n\r\nGET /docs/a.txt HTTP/1.1\r\nConnection: close\r\n\r\n");
    const std::string answers = client.receive();
    EXPECT_TRUE(client.closedByServer());
    EXPECT_EQ(occurrences(answers, "HTTP/1.1 200 OK\r\n"), 2u);
    EXPECT_EQ(occurrences(answers, "alpha"), 1u);
    // Nine bytes are the blank line's four and the five of "alpha": the body follows its headers
    // directly and nothing comes after it.
    EXPECT_EQ(answers.substr(answers.size() - 9), "\r\n\r\nalpha");
}

TEST(WebServer, KeepAliveServesSeveralRequestsOnOneConnection)
{
    REQUIRE_CURL();
    WebSite site;
    ASSERT_TRUE(site.started);
    // One --output for each URL discards the bodies, leaving the write-out lines. num_connects is
    // 1 where curl had to open a connection and 0 where it reused one, so the expected text also
    // shows that a 404 does not end the connection.
    const CurlResult result = runCurl({"--output", "/dev/null", "--output", "/dev/null", "--output", "/dev/null",
                                       "--write-out", "%{num_connects} %{http_code}\n", site.url("/docs/a.txt"),
                                       site.url("/missing"), site.url("/")});
    EXPECT_EQ(result.output, "1 200\n0 404\n0 200\n");

    // HTTP/1.0 keeps the connection only when asked to, in any case.
    RawClient kept(site.port);
    kept.send("GET /docs/a.txt HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    EXPECT_NE(kept.receive("alpha").find("\r\nConnection: Keep-Alive\r\n"), std::string::npos);
    kept.send("GET / HTTP/1.0\r\n\r\n");
    const std::string second = kept.receive();
    // Two, because the text still contains the answer to the first request. The second request has
    // no Connection header, which under HTTP/1.0 means close.
    EXPECT_EQ(occurrences(second, "HTTP/1.1 200 OK\r\n"), 2u);
    EXPECT_NE(second.find("\r\nConnection: Close\r\n"), std::string::npos);
    EXPECT_TRUE(kept.closedByServer());
}

// The login manager is shared by the whole process, so the password set here would reach later
// tests if TearDown did not clear it. The site is a member: it is constructed before SetUp and
// destroyed after TearDown.
class WebServerDigest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BaseAutoreleasePool pool;
        LoginManager::sharedManager(5)->setDigestPassword(baseString("c0ckpit"));
        // The server may already be running at this point; the flag is atomic and may change while
        // responders read it.
        site.server->setAuthenticationEnabled(true);
    }
    void TearDown() override { LoginManager::sharedManager(5)->setDigestPassword(nullptr); }
    WebSite site;
};

TEST_F(WebServerDigest, CurlWithTheRightPasswordIsServed)
{
    REQUIRE_CURL();
    ASSERT_TRUE(site.started);
    // curl first receives a challenge and then repeats the request with the digest, and its output
    // holds the final answer alone. Two files in one run give "alpha 200" and "plus 200" joined
    // together; the "+" in the second address is part of the text the digest covers.
    const CurlResult result = runCurl({"--digest", "--user", "pilot:c0ckpit", "--write-out", " %{http_code}",
                                       site.url("/docs/a.txt"), site.url("/docs/a+b.txt")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "alpha 200plus 200");
}

TEST_F(WebServerDigest, OtherRequestsAreChallenged)
{
    REQUIRE_CURL();
    ASSERT_TRUE(site.started);
    // A wrong password, no credentials, and the right password sent by the Basic scheme must all
    // end in the same challenge. The nonce differs from answer to answer, so the check stops at
    // its opening quote.
    for (const std::vector<std::string>& credentials :
         {std::vector<std::string> {"--digest", "--user", "pilot:wrong"}, std::vector<std::string> {},
          std::vector<std::string> {"--basic", "--user", "pilot:c0ckpit"}}) {
        std::vector<std::string> arguments = credentials;
        arguments.insert(arguments.end(), {"--include", site.url("/docs/a.txt")});
        const CurlResult result = runCurl(arguments);
        EXPECT_EQ(statusLine(result.output), "HTTP/1.1 401 Unauthorized") << result.output;
        EXPECT_NE(result.output.find("WWW-Authenticate: Digest realm=\"Strell\", algorithm=\"MD5\", nonce=\""),
                  std::string::npos)
            << result.output;
        EXPECT_EQ(result.output.find("alpha"), std::string::npos);
    }
    // Without a digest password nobody gets in.
    {
        BaseAutoreleasePool pool;
        LoginManager::sharedManager(5)->setDigestPassword(nullptr);
    }
    // The credentials are those that succeed in the test above, so the 401 comes from the missing
    // password and not from what curl sends.
    const CurlResult result =
        runCurl({"--digest", "--user", "pilot:c0ckpit", "--write-out", "%{http_code}", site.url("/docs/a.txt")});
    EXPECT_EQ(result.output, "401");
}

TEST(WebServer, MultipartUploadsFromCurl)
{
    REQUIRE_CURL();
    WebSite site(new UploadServer());
    ASSERT_TRUE(site.started);
    // A file over the server's memory block, with bytes that look like
    // boundaries, and one named to climb out of its folder.
    std::string content;
    // Every 97th step adds a line break and a run of dashes, which is how curl's own boundaries
    // begin, so the parser meets many near matches it must keep as content. The other steps run
    // through all byte values, NUL included. The last step may overshoot 2500000, so the size is
    // taken from the string later.
    for (std::size_t i = 0; content.size() < 2500000; ++i)
        content += (i % 97 == 0) ? std::string("\r\n--------------------------") : std::string(1, static_cast<char>(i));
    writeFileBelow(site.outside, "route.gpx", content);
    writeFileBelow(site.outside, "small.txt", "small\r\n");
    BaseAutoreleasePool pool;
    // Computed from the string in memory, not from the file, so that the sum is independent of the
    // file handling being tested.
    const std::string md5 = textOf(BaseMD5::md5OfString(baseString(content)));
    const std::string smallMD5 = textOf(BaseMD5::md5OfString(baseString("small\r\n")));

    const CurlResult result = runCurl(
        {"--form", "destPath=Navplans", "--form", "datafile=@" + site.outside.file("route.gpx"), "--form",
         "other=@" + site.outside.file("small.txt") + ";filename=../../escape.txt", site.url("/upload")});
    EXPECT_EQ(result.exitCode, 0);
    // Compared as sets of lines, because the fields come back in the order of a dictionary and not
    // in the order sent. The climbing name is reduced to "escape.txt", and 7 is the length of
    // "small" with its CRLF.
    EXPECT_EQ(lineSetOf(result.output),
              lineSetOf("destPath=Navplans\ndatafile=route.gpx:" + std::to_string(content.size()) + ":" + md5 +
                        "\nother=escape.txt:7:" + smallMD5 + "\n"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(textOf(BaseFile::temporaryDirectory())) / "escape.txt"));

    // The same connection goes on after an upload.
    const CurlResult again = runCurl({"--form", "destPath=Maps", "--write-out", "%{num_connects}\n",
                                      site.url("/upload"), "--next", "--silent", "--write-out", "%{num_connects}\n",
                                      site.url("/docs/a.txt")});
    EXPECT_EQ(again.output, "destPath=Maps\n1\nalpha0\n");
}

TEST(WebServer, BrokenRequestsGetAClearErrorAndTheConnectionCloses)
{
    WebSite site;
    ASSERT_TRUE(site.started);
    // The lengths fail in different ways: "-20" and "0x10" are not plain decimal numbers and get
    // 400, while 999999999999999 is well formed but over the body limit and gets 413. The last
    // case hides its slashes as "%2f", so it is refused only if the path is decoded before it is
    // checked.
    const struct {
        std::string request;
        const char* status;
    } cases[] = {
        {"HELLO\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /docs/a.txt HTTP/1.1\r\nHost localhost\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"POST /docs/a.txt HTTP/1.1\r\nContent-Length: -20\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"POST /docs/a.txt HTTP/1.1\r\nContent-Length: 0x10\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"POST /docs/a.txt HTTP/1.1\r\nContent-Length: 999999999999999\r\n\r\n", "HTTP/1.1 413 Payload Too Large"},
        {"GET /" + std::string(10000, 'x') + " HTTP/1.1\r\n\r\n", "HTTP/1.1 414 URI Too Long"},
        {"GET / HTTP/1.1\r\nCookie: " + std::string(10000, 'c') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"GET /..%2f..%2fetc%2fpasswd HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden"},
    };
    for (const auto& c : cases) {
        RawClient client(site.port);
        ASSERT_TRUE(client);
        client.send(c.request);
        const std::string answer = client.receive();
        EXPECT_EQ(statusLine(answer), c.status) << c.request.substr(0, 60);
        // After a broken head or a refused body the server cannot tell where the next request
        // would begin, so the answer has to announce the close as well as carry it out.
        EXPECT_NE(answer.find("\r\nConnection: Close\r\n"), std::string::npos) << answer;
        EXPECT_TRUE(client.closedByServer()) << c.request.substr(0, 60);
    }
}

TEST(WebServer, SilentSlowAndVanishingClientsHoldNobodyUp)
{
    REQUIRE_CURL();
    // The limit of 2 seconds must be longer than the curl request below takes, since the silent
    // client is expected to be open still after it, and shorter than the 4 seconds the later reads
    // allow.
    WebSite site(new UploadServer(), 2);
    ASSERT_TRUE(site.started);
    RawClient silent(site.port);
    RawClient partial(site.port);
    RawClient truncated(site.port);
    ASSERT_TRUE(silent && partial && truncated);
    partial.send("GET /docs/a.txt HTTP/1.1\r\nHost: 127.");
    const std::string boundary = "b0undary";
    truncated.send("POST /upload HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + boundary +
                   "\r\nContent-Length: 5000\r\n\r\n--" + boundary +
                   "\r\nContent-Disposition: form-data; name=\"datafile\"; filename=\"truncated-upload.bin\"\r\n\r\n" +
                   std::string(1000, 'd'));
    // Ends the sending direction after 1000 bytes of file data where the head promised 5000 for
    // the body, so the server meets the end of the stream in the middle of a file part.
    truncated.shutdownWrite();

    // Others are served while those wait.
    EXPECT_EQ(runCurl({site.url("/docs/a.txt")}).output, "alpha");
    // A zero timeout merely looks at what has already arrived, so that a close would be noticed
    // before the next check.
    silent.receive("", milliseconds(0));
    EXPECT_FALSE(silent.closedByServer());

    // Within the time limit (and a second of slack) the silent client is
    // closed without an answer, the partial one with a 408.
    EXPECT_EQ(silent.receive("", seconds(4)), "");
    EXPECT_TRUE(silent.closedByServer());
    EXPECT_EQ(statusLine(partial.receive("", seconds(4))), "HTTP/1.1 408 Request Timeout");
    EXPECT_TRUE(partial.closedByServer());
    truncated.receive("", seconds(4));
    EXPECT_TRUE(truncated.closedByServer());
    // A failed upload must take its half-written file with it. The file name occurs in no other
    // test, so upload folders left by something else do not disturb the check.
    for (const auto& entry : std::filesystem::directory_iterator(textOf(BaseFile::temporaryDirectory()))) {
        if (entry.path().filename().string().rfind("HTTPUpload-", 0) == 0) {
            EXPECT_FALSE(std::filesystem::exists(entry.path() / "truncated-upload.bin"));
        }
    }
}

// The header lines of an answer to a keep-alive request for a file of that
// length, in any order, the date's value replaced by "*".
std::multiset<std::string> fileAnswerLines(std::size_t length)
{
    // A multiset keeps repeated lines apart, so a header sent twice fails the comparison just as a
    // missing one does.
    return lineSetOf("HTTP/1.1 200 OK\nServer: Keldar/1.0 (HTTP server for embedded systems)\n"
                     "Content-Type: application/octet-stream\nContent-Length: " + std::to_string(length) +
                     "\nDate: *\nConnection: Keep-Alive\nAccept-Ranges: none\nPragma: no-cache\n"
                     "Cache-Control: no-cache\nExpires: -1\n");
}

// Makes two heads comparable: the date's value, which changes by the second, is checked for its "
// GMT" ending and then replaced by "*", and the carriage returns go, so that the rest can be
// compared line by line.
std::multiset<std::string> headLines(std::string head)
{
    const std::size_t date = head.find("\r\nDate: ");
    // The match begins at the CRLF before "Date", so the search for the line's end starts two
    // further on, or it would find that same CRLF. The 8 below is the length of the matched text,
    // which puts the replacement exactly on the value.
    if (date != std::string::npos) {
        // The header lines come in the order of a dictionary: Date may be the last.
        const std::size_t end = std::min(head.find("\r\n", date + 2), head.size());
        EXPECT_EQ(head.substr(end - 4, 4), " GMT") << head;
        head.replace(date + 8, end - date - 8, "*");
    }
    for (std::size_t at; (at = head.find('\r')) != std::string::npos;)
        head.erase(at, 1);
    return lineSetOf(head + "\n");
}

// The length of an answer with a body of that length, once its header
// block has arrived.
std::size_t answerLength(RawClient& client, std::size_t bodyLength)
{
    // What has arrived may already include part of the body, so just the position of the blank
    // line counts. With that line at 200 and a body of 5 the result is 209. It is counted from the
    // connection's first byte and so fits the first answer on a connection.
    const std::size_t end = client.receive("\r\n\r\n").find("\r\n\r\n");
    EXPECT_NE(end, std::string::npos);
    return end + 4 + bodyLength;
}

// Files on both sides of the length up to which an answer leaves in one
// write, the larger beyond what the socket buffers hold.
struct FileSite : WebSite {
    // The two contents are members with initialisers, so they are ready when this body writes
    // them. The small one is a byte below the limit; the large one is 3145745 bytes, an odd
    // number, so its last block is a partial one for any even block size.
    FileSite()
    {
        writeFileBelow(root, "small.bin", small);
        writeFileBelow(root, "large.bin", large);
    }
    const std::string small = binaryContent(HTTPResponseWeb::kSmallFileLength - 1);
    const std::string large = binaryContent(3 * 1024 * 1024 + 17);
};

TEST(WebServer, FilesArriveByteForByteBehindTheirHeaders)
{
    FileSite site;
    ASSERT_TRUE(site.started);
    for (const std::string* file : {&site.small, &site.large}) {
        const std::string name = file == &site.small ? "/small.bin" : "/large.bin";
        RawClient client(site.port);
        ASSERT_TRUE(client);
        client.send("GET " + name + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
        // The connection stays open after the answer, so the read has to stop at a known length;
        // waiting for a close would last until the timeout.
        std::string bytes = client.receiveLength(answerLength(client, file->size()));
        HTTPAnswer answer;
        ASSERT_TRUE(takeAnswer(bytes, answer)) << name;
        EXPECT_EQ(headLines(answer.head), fileAnswerLines(file->size())) << answer.head;
        // Compared inside EXPECT_TRUE, as EXPECT_EQ would print megabytes of binary data on a
        // failure.
        EXPECT_TRUE(answer.body == *file) << name;
        EXPECT_TRUE(bytes.empty()) << name;
        EXPECT_FALSE(client.closedByServer()) << name;
    }
}

TEST(WebServer, PipelinedRequestsAreAnsweredInTurn)
{
    FileSite site;
    ASSERT_TRUE(site.started);
    RawClient client(site.port);
    ASSERT_TRUE(client);
    // The last request alone asks for a close, which ends the read below. The large file stands
    // between small answers, so bytes lost or added in it would shift everything behind it.
    client.send("GET /small.bin HTTP/1.1\r\n\r\nHEAD /large.bin HTTP/1.1\r\n\r\nGET /missing HTTP/1.1\r\n\r\n"
                "GET /large.bin HTTP/1.1\r\n\r\nGET /docs/a.txt HTTP/1.1\r\nConnection: close\r\n\r\n");
    std::string bytes = client.receive("", std::chrono::seconds(10));
    EXPECT_TRUE(client.closedByServer());
    const struct {
        const char* status;
        const std::string body;
        bool headOnly;
    } expected[] = {
        {"HTTP/1.1 200 OK", site.small, false},  {"HTTP/1.1 200 OK", "", true},
        {"HTTP/1.1 404 Not Found", "404 Not Found", false}, {"HTTP/1.1 200 OK", site.large, false},
        {"HTTP/1.1 200 OK", "alpha", false},
    };
    for (const auto& e : expected) {
        HTTPAnswer answer;
        // A HEAD answer states the large file's length but has no body; without `headOnly` the
        // following answers would be taken for that body. Each call removes one answer from the
        // front of `bytes`, so nothing may remain after the last.
        ASSERT_TRUE(takeAnswer(bytes, answer, e.headOnly)) << e.status;
        EXPECT_EQ(statusLine(answer.head), e.status);
        EXPECT_TRUE(answer.body == e.body) << e.status << " " << answer.body.size();
    }
    EXPECT_TRUE(bytes.empty()) << bytes.substr(0, 200);
}

TEST(WebServer, ASlowReaderGetsALargeFileWhole)
{
    // The limit of 3 seconds applies to each wait for room and not to the whole transfer, so a
    // pause of half a second must not end it, however long the 10 MiB take altogether.
    WebSite site(new WebServer(), 3);
    ASSERT_TRUE(site.started);
    const std::string file = binaryContent(10 * 1024 * 1024);
    writeFileBelow(site.root, "chart.bin", file);
    RawClient client(site.port, std::chrono::seconds(10), 16384);
    ASSERT_TRUE(client);
    client.send("GET /chart.bin HTTP/1.1\r\n\r\n");
    const std::size_t length = answerLength(client, file.size());
    // The server meanwhile fills what the sockets hold and waits for room,
    // for less than its time limit.
    std::this_thread::sleep_for(milliseconds(500));
    std::string bytes = client.receiveLength(length, seconds(20));
    HTTPAnswer answer;
    ASSERT_TRUE(takeAnswer(bytes, answer));
    // The pattern stops at the number, because this may be the last header line and then has no
    // CRLF behind it.
    EXPECT_NE(answer.head.find("\r\nContent-Length: 10485760"), std::string::npos);
    EXPECT_EQ(answer.body.size(), file.size());
    EXPECT_TRUE(answer.body == file);
    EXPECT_FALSE(client.closedByServer());
}

TEST(WebServer, ABurstOfConnectionsIsAnsweredWithoutWaitingForRetries)
{
    WebSite site;
    ASSERT_TRUE(site.started);
    // All connect at once; a listen queue that held only a few would drop
    // the others' first attempts, and their connects would not succeed
    // until a retry a second or more later: past the bound here.
    constexpr int kClients = 150;
    std::latch ready(kClients);
    // Sized before the threads start, so each one writes its own element without a lock and no
    // element moves. A client that fails to connect leaves its answer empty.
    std::vector<std::string> answers(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            ready.arrive_and_wait();
            RawClient client(site.port, milliseconds(900));
            if (client && client.send("GET /docs/a.txt HTTP/1.1\r\nConnection: close\r\n\r\n"))
                answers[i] = client.receive();
        });
    }
    // Joining comes before the answers are read: it makes the threads' writes visible here and
    // keeps the latch and the vector alive for as long as they are used.
    for (std::thread& client : clients)
        client.join();
    int served = 0;
    // The status is compared first and stops the evaluation when it fails, so `substr` never sees
    // an empty answer, on which the subtraction would wrap round and throw.
    for (const std::string& answer : answers)
        served += statusLine(answer) == "HTTP/1.1 200 OK" && answer.substr(answer.size() - 5) == "alpha";
    EXPECT_EQ(served, kClients);
}

TEST(WebServer, ATricklingBodyIsCutOffWith408)
{
    WebSite site(new WebServer(), 1);
    ASSERT_TRUE(site.started);
    RawClient client(site.port);
    ASSERT_TRUE(client);
    client.send("POST /docs/a.txt HTTP/1.1\r\nContent-Length: 2000\r\n\r\n");
    // A byte now and then, for at most five seconds: each wait is short,
    // the pace far below the minimum. Within a few of the server's
    // one-second windows it gives up, while the client still sends.
    std::string answer;
    // Each `receive` waits up to 50 ms and so sets the pace: about 20 bytes a second against the
    // default minimum of 512. A hundred rounds send at most 100 of the 2000 bytes, so the body can
    // never complete and turn the answer into a success.
    for (int i = 0; i < 100 && answer.find("\r\n\r\n") == std::string::npos; ++i) {
        client.send("x");
        answer = client.receive("\r\n\r\n", milliseconds(50));
    }
    answer = client.receive("", milliseconds(500));
    EXPECT_EQ(statusLine(answer), "HTTP/1.1 408 Request Timeout");
    EXPECT_NE(answer.find("\r\nConnection: Close\r\n"), std::string::npos) << answer;
    EXPECT_TRUE(client.closedByServer());

    // A body that keeps its pace is read.
    RawClient steady(site.port);
    const std::string body(3000, 'b');
    steady.send("POST /docs/a.txt HTTP/1.1\r\nContent-Length: 3000\r\n\r\n");
    // Three parts of 1000 bytes, 300 ms apart, make over 3000 bytes a second, well above the
    // minimum, although the sender pauses between them.
    for (std::size_t sent = 0; sent < body.size(); sent += 1000) {
        steady.send(body.substr(sent, 1000));
        std::this_thread::sleep_for(milliseconds(300));
    }
    EXPECT_EQ(statusLine(steady.receive("alpha")), "HTTP/1.1 200 OK");
}

TEST(WebServer, StartStopAndAnnouncement)
{
    BaseAutoreleasePool pool;
    // Declared before the server and so destroyed after the reference to it: the server's
    // destructor calls `stop`, which withdraws the announcement while the registry is still there.
    TemporaryRegistry registry;
    TemporaryFolder root;
    auto server = adoptRef(new WebServer());
    server->setRootPathAndPort(baseString(root.path()), 0);
    server->setHost("127.0.0.1");
    server->setServiceName(baseString("Pelindor Web"));
    ASSERT_TRUE(server->start());
    // A second start is refused and leaves the first one running, as the port and the announcement
    // checked next show.
    EXPECT_FALSE(server->start());
    const uint16_t port = server->port();
    EXPECT_NE(port, 0);

    std::vector<DNSSDEntry> entries = DNSSDRegistry::liveEntries(registry.folder());
    // An ASSERT, because the lines below index the first entry.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Pelindor Web");
    EXPECT_EQ(entries[0].type, "_http._tcp");
    EXPECT_EQ(entries[0].port, port);
    for (const char* entry : {"txtvers=1", "qtotal=1", "priority=30"})
        EXPECT_NE(entries[0].txt.find(entry), std::string::npos) << entry;

    // The port is taken while it listens.
    auto rival = adoptRef(new WebServer());
    rival->setRootPathAndPort(baseString(root.path()), port);
    rival->setHost("127.0.0.1");
    EXPECT_FALSE(rival->start());
    EXPECT_FALSE(rival->isStarted());

    // A client whose connection is open when the server stops is closed.
    RawClient client(port);
    client.send("GET / HTTP/1.1\r\n\r\n");
    // Waiting for the end of the headers makes sure that the responder exists and has answered, so
    // `stop` meets a live kept connection and not one still waiting to be accepted.
    client.receive("\r\n\r\n");
    server->stop();
    client.receive("", seconds(2));
    EXPECT_TRUE(client.closedByServer());
    EXPECT_TRUE(DNSSDRegistry::liveEntries(registry.folder()).empty());
    EXPECT_FALSE(RawClient(port));

    // The chosen port is now set explicitly, since 0 would let the system pick another. Binding it
    // again must work at once, even though the connection just closed may still be winding down in
    // the system.
    server->setRootPathAndPort(baseString(root.path()), port);
    EXPECT_TRUE(server->start());
    EXPECT_EQ(server->port(), port);
    EXPECT_EQ(DNSSDRegistry::liveEntries(registry.folder()).size(), 1u);
}

TEST(WebServer, AddressesForTheURL)
{
    BaseAutoreleasePool pool;
    char buffer[64];
    // One matching prefix is enough: "lo" finds the loopback interface, whose address is the same
    // on any machine, and "nothing" does no harm.
    EXPECT_TRUE(WebServer::interfaceAddress({"nothing", "lo"}, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "127.0.0.1");
    EXPECT_FALSE(WebServer::interfaceAddress({"no-such-interface"}, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "-error-");

    auto server = adoptRef(new WebServer());
    // The server is never started, so `port` gives the number set here and the address can be
    // built without listening.
    server->setRootPathAndPort(baseString("/"), 8080);
    const std::string url = textOf(server->url());
    // Whether the machine has such an interface is unknown, so the same lookup decides which of
    // the two texts to expect.
    if (WebServer::wifiAddress(buffer, sizeof buffer))
        EXPECT_EQ(url, "http://" + std::string(buffer) + ":8080");
    else
        EXPECT_EQ(url, "No Wi-Fi connection");
}

}  // namespace
