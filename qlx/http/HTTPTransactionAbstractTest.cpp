/*
 * Feeds scripted request bytes to a responder and checks what readMessage() makes of them: parsed
 * headers, a body in memory or in a file, an error status, or a body left on the connection. An
 * Exchange ties the responder to its server and to a connection that records what was consumed and
 * sent. The last tests cover the mime types and the block that sendHeaders() writes. Each test
 * opens its autorelease pool first, so the pool outlives the exchanges declared after it.
 */
#include "qlx/http/HTTPTransactionAbstract.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/files/BaseFile.h"
#include "qlx/http/HTTPBodyReader.h"
#include "qlx/http/HTTPResponseAbstract.h"
#include "qlx/http/HTTPTestSupport.h"
#include "qlx/http/WebServer.h"
#include "qlx/io/BaseBuffer.h"

namespace {

// A responder that only records whether a multipart body was handed to it.
class RecordingResponse : public HTTPResponseAbstract {
public:
    using HTTPResponseAbstract::HTTPResponseAbstract;
    // Takes no bytes from the connection, so a multipart body stays unread after readMessage() and
    // the test can see it as pending.
    void readMultipartBody() override { multipartCalls++; }
    int multipartCalls = 0;
};

// One request read by a responder from scripted bytes.
struct Exchange {
    explicit Exchange(std::string input, bool stallAtEnd = false)
        : server(adoptRef(new WebServer())),
          connection(adoptRef(new ScriptedConnection(std::move(input), stallAtEnd))),
          response(adoptRef(new RecordingResponse(server, connection)))
    {
    }
    // Members are built in this order and destroyed in reverse: the response needs the server and
    // the connection for its constructor, and its reference is dropped first.
    BaseRef<WebServer> server;
    BaseRef<ScriptedConnection> connection;
    BaseRef<RecordingResponse> response;
};

std::string bodyText(const HTTPTransactionAbstract* transaction)
{
    const BaseBuffer* body = transaction->body();
    return body ? std::string(body->bytes(), body->length()) : std::string("<none>");
}

TEST(HTTPTransactionAbstract, HeaderNamesAreFoundWhateverTheirCase)
{
    BaseAutoreleasePool pool;
    // Tries one rule in each header: odd case in the first name, spaces around a value that itself
    // holds a colon, and no space after the colon of HOST. Right behind the five body bytes a
    // second request begins.
    const std::string input =
        "POST /form HTTP/1.1\r\ncontent-LENGTH: 5\r\nX-Note:  a: b \r\nHOST:h\r\n\r\nhelloGET / HTTP/1.1\r\n";
    Exchange e(input);
    e.response->readMessage();
    ASSERT_EQ(e.response->readError(), 0);
    EXPECT_EQ(textOf(e.response->method()), "POST");
    EXPECT_EQ(textOf(e.response->path()), "/form");
    EXPECT_EQ(textOf(e.response->headerValue("Content-Length")), "5");
    // The line is split at its first colon and the value trimmed at both ends, so "  a: b " is
    // stored as "a: b".
    EXPECT_EQ(textOf(e.response->headerValue("x-note")), "a: b");
    EXPECT_EQ(textOf(e.response->headerValue("Host")), "h");
    EXPECT_EQ(e.response->headers()->count(), 3u);
    EXPECT_EQ(bodyText(e.response), "hello");
    // Exactly the request was taken off the connection: the next one waits.
    EXPECT_EQ(e.connection->consumed(), input.find("GET"));
}

TEST(HTTPTransactionAbstract, ALongBodyGoesToATemporaryFileThatResetRemoves)
{
    BaseAutoreleasePool pool;
    std::string body(HTTPTransactionAbstract::kInMemoryBodyLength + 70000, '\0');
    // The term i / 251 keeps the pattern from repeating every 256 bytes: byte 0 is 0, byte 256 is
    // 1792 + 1, which a char keeps as 1. A block written twice or at the wrong place therefore
    // shows in the comparison.
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7 + i / 251);
    Exchange e("PUT /big HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    e.response->readMessage();
    ASSERT_EQ(e.response->readError(), 0);
    EXPECT_EQ(e.response->body(), nullptr);
    ASSERT_NE(e.response->bodyFile(), nullptr);
    // Copied out before reset(), after which bodyFile() is null and can no longer be asked.
    const std::string path = textOf(e.response->bodyFile()->path());
    EXPECT_EQ(readWholeFile(path), body);
    EXPECT_EQ(e.response->bodyFile()->tell(), 0);
    e.response->reset();
    EXPECT_EQ(e.response->bodyFile(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(HTTPTransactionAbstract, BrokenRequestsGetTheStatusThatSaysWhy)
{
    BaseAutoreleasePool pool;
    // Each line has under 50 bytes, so the 431 of the last case comes from the headers taken
    // together, not from one long line as in the X-Long case.
    std::string manyHeaders;
    for (int i = 0; i < 2000; ++i)
        manyHeaders += "X-Filler-" + std::to_string(i) + ": " + std::string(30, 'f') + "\r\n";
    // Near neighbours show where one status ends and the next begins. "/a/%2e%2e/%2e%2e/secret"
    // decodes to "/a/../../secret", one step down and two up, so it leaves the root and gets 403,
    // while the undecodable "%zz" gets 400. The longest Content-Length does not fit in 64 bits and
    // counts as malformed, 400; 5000000000000 is a valid number above the allowed length, 413.
    const struct {
        std::string input;
        int32_t error;
    } cases[] = {
        {"GARBAGE\r\n\r\n", 400},
        {"GET /\r\n\r\n", 400},
        {"GET / HTTP/1.1 extra\r\n\r\n", 400},
        {"G(T / HTTP/1.1\r\n\r\n", 400},
        {"GET / FTP/1.0\r\n\r\n", 400},
        {"GET /%zz HTTP/1.1\r\n\r\n", 400},
        {"GET /../secret HTTP/1.1\r\n\r\n", 403},
        {"GET /a/%2e%2e/%2e%2e/secret HTTP/1.1\r\n\r\n", 403},
        {"\r\n\r\n\r\n\r\n\r\n\r\nGET / HTTP/1.1\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nNo colon here\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\n: empty name\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nBad Name: x\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nA: 1\r\n folded\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: \r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 3\r\ncontent-length: 4\r\n\r\nabcd", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 5000000000000\r\n\r\n", 413},
        {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"GET / HTTP/1.1\r\nX-Long: " + std::string(9000, 'l') + "\r\n\r\n", 431},
        {"GET / HTTP/1.1\r\n" + manyHeaders + "\r\n", 431},
    };
    for (const auto& c : cases) {
        Exchange e(c.input);
        e.response->readMessage();
        EXPECT_EQ(e.response->readError(), c.error) << c.input.substr(0, 60);
        EXPECT_EQ(e.response->body(), nullptr) << c.input.substr(0, 60);
    }
    // The same length twice is no contradiction; a few empty lines before a
    // request are tolerated.
    for (const char* input : {"POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nok",
                              "\r\n\r\nPOST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nok"}) {
        Exchange e(input);
        e.response->readMessage();
        EXPECT_EQ(e.response->readError(), 0) << input;
        EXPECT_EQ(bodyText(e.response), "ok") << input;
    }
}

TEST(HTTPTransactionAbstract, SilentAndVanishingPeers)
{
    BaseAutoreleasePool pool;
    const struct {
        std::string input;
        bool stall;  // the peer stays connected and silent; else it closes
        int32_t error;
        // Whether the request line was complete: "GET / HT" breaks off inside it, so method()
        // stays null although the word GET has arrived.
        bool methodRead;
    } cases[] = {
        {"", true, 0, false},  // idle: nothing to answer
        {"", false, 0, false},
        {"GET / HT", true, 408, false},
        {"GET / HTTP/1.1\r\nHost: x", true, 408, true},
        {"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n12345", true, 408, true},
        {"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n12345", false, 0, true},
    };
    for (const auto& c : cases) {
        Exchange e(c.input, c.stall);
        // Keeps the cases with a silent peer short, since readMessage() gives up on an unfinished
        // request only when the limit has passed.
        e.response->setRequestTimeLimit(1);
        e.response->readMessage();
        EXPECT_EQ(e.response->readError(), c.error) << c.input;
        EXPECT_EQ(e.response->method() != nullptr, c.methodRead) << c.input;
        EXPECT_EQ(e.response->body(), nullptr) << c.input;  // a body cut short is not handed on
        // Reading does not close the connection itself, not even on a 408; it is down only where
        // the peer closed it.
        EXPECT_EQ(e.connection->isConnected(), c.stall) << c.input;
    }
}

TEST(HTTPTransactionAbstract, MultipartAndCodedBodiesAreLeftToTheirReaders)
{
    BaseAutoreleasePool pool;
    Exchange multipart(
        "POST /upload HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=xyz\r\nContent-Length: 30\r\n\r\n"
        "--xyz\r\n\r\nvalue\r\n--xyz--\r\n..");
    multipart.response->readMessage();
    EXPECT_EQ(multipart.response->multipartCalls, 1);
    EXPECT_EQ(multipart.response->body(), nullptr);
    ASSERT_NE(multipart.response->bodyReader(), nullptr);
    EXPECT_EQ(multipart.response->bodyReader()->remaining(), 30);
    // Nobody read it: the connection cannot carry another request.
    EXPECT_TRUE(multipart.response->isBodyPending());

    // With Transfer-Encoding present, the Content-Length beside it does not make a three-byte
    // body: the coded bytes stay on the connection, undecoded.
    Exchange chunked("PUT /f HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
    chunked.response->readMessage();
    EXPECT_EQ(chunked.response->readError(), 0);
    EXPECT_EQ(chunked.response->body(), nullptr);
    EXPECT_TRUE(chunked.response->isBodyPending());
}

TEST(HTTPTransactionAbstract, MimeTypesByExtension)
{
    BaseAutoreleasePool pool;
    const struct {
        const char* extension;
        const char* type;
    } cases[] = {
        {"html", "text/html; charset=UTF-8"}, {"PDF", "application/pdf"},
        {"Gpx", "application/vnd.gpx"},      {"kml", "application/vnd.google-earth.kml+xml"},
        {"txt", "text/plain"},               {"zip", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    // The lookup ignores case, and an extension without an entry, such as zip, falls back to the
    // general binary type, as null does below.
    for (const auto& c : cases)
        EXPECT_EQ(textOf(HTTPTransactionAbstract::mimeTypeForExtension(new (0) BaseString(c.extension))), c.type)
            << c.extension;
    EXPECT_EQ(textOf(HTTPTransactionAbstract::mimeTypeForExtension(nullptr)), "application/octet-stream");
}

TEST(HTTPTransactionAbstract, TheHeaderBlockCarriesTheAnswersHeaders)
{
    BaseAutoreleasePool pool;
    Exchange e("");
    e.response->setStatusCode(201);
    e.response->setContentLength(5);
    // The value comes first and the name second: this call yields the line "ETag: abc".
    EXPECT_TRUE(e.response->setHeader("abc", "ETag"));
    // A value or name with a line break could start a header of its own.
    EXPECT_FALSE(e.response->setHeader("x\r\nSet-Cookie: stolen=1", "X-Injected"));
    EXPECT_FALSE(e.response->setHeader("x", "X-Bad\nName"));
    EXPECT_FALSE(e.response->setHeader("x", ""));
    ASSERT_TRUE(e.response->sendHeaders());
    const std::string& block = e.connection->output();
    EXPECT_EQ(block.rfind("HTTP/1.1 201 Created\r\n", 0), 0u) << block;
    for (const char* line : {"\r\nContent-Length: 5\r\n", "\r\nContent-Type: text/html; charset=UTF-8\r\n",
                             "\r\nETag: abc\r\n", "\r\nPragma: no-cache\r\n", "\r\nCache-Control: no-cache\r\n",
                             "\r\nExpires: -1\r\n", "\r\nServer: Keldar/1.0", " GMT\r\n"})
        EXPECT_NE(block.find(line), std::string::npos) << line;
    EXPECT_EQ(block.find("stolen"), std::string::npos);
    EXPECT_EQ(block.find("Connection:"), std::string::npos);
    EXPECT_EQ(block.substr(block.size() - 4), "\r\n\r\n");
    // One line break for each header, one for the status line and one for the empty line at the
    // end; a stray break inside a value would upset the sum.
    EXPECT_EQ(occurrences(block, "\r\n"), e.response->outgoingHeaders()->count() + 2);

    // A negative length announces none; keep-alive says so.
    Exchange open("");
    open.response->setContentLength(-1);
    open.response->setKeepAlive(true);
    ASSERT_TRUE(open.response->sendHeaders());
    EXPECT_EQ(open.connection->output().find("Content-Length"), std::string::npos);
    EXPECT_NE(open.connection->output().find("\r\nConnection: Keep-Alive\r\n"), std::string::npos);
}

}  // namespace
