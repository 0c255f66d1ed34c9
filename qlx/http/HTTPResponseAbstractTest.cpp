/*
 * Drives the responder over scripted bytes on the test's own thread and checks the text it writes
 * back. Site builds a root folder and a server, and its serve runs one script through a
 * LoopResponse and keeps what the chunked read gave. DigestCheck reads single requests with
 * readMessage and calls checkDigest itself, under a clock that the tests move by hand. The clock
 * and the login manager outlive a test, so the fixture sets them before each digest test and
 * resets them after it.
 */
#include "qlx/http/HTTPResponseAbstract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseRef.h"
#include "qlx/files/BaseFile.h"
#include "qlx/http/HTTPResponseWeb.h"
#include "qlx/http/HTTPTestSupport.h"
#include "qlx/http/LoginManager.h"
#include "qlx/http/WebServer.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// The static-file responder with its connection loop run on the test's
// thread, and a handler that reads a chunked body when asked to.
class LoopResponse : public HTTPResponseWeb {
public:
    using HTTPResponseWeb::HTTPResponseWeb;
    // Calls the loop directly instead of starting the thread, so it returns when the exchange is
    // over and the connection's output is complete by then.
    void serve() { run(); }
    void handleRequest() override
    {
        // With readChunks off the body stays on the connection, which is how the tests provoke the
        // close after an unread body.
        if (readChunks && headerValue("transfer-encoding")) {
            auto sink = adoptRef(new BaseBuffer());
            chunkedRead = readChunkedBody(sink);
            chunks = std::string(sink->bytes(), sink->length());
        }
        // The answer is given whether or not the chunked read succeeded, so a broken body still
        // yields one 200 and the tests judge the read by chunkedRead.
        HTTPResponseWeb::handleRequest();
    }
    bool readChunks = false;
    bool chunkedRead = false;
    std::string chunks;
};

// The answers in a connection's output, each from its status line on.
std::vector<std::string> splitAnswers(const std::string& output)
{
    std::vector<std::string> answers;
    // Splitting relies on no served body holding "HTTP/1.1 " itself. With status lines at 0 and
    // 120, the first answer is bytes 0 to 119 and the second is the rest.
    std::size_t at = output.find("HTTP/1.1 ");
    while (at != std::string::npos) {
        // The search starts one byte on, or it would find the current status line again and never
        // advance.
        const std::size_t next = output.find("HTTP/1.1 ", at + 1);
        answers.push_back(output.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return answers;
}

// A server over a root folder holding "index.html" and "docs/a.txt".
struct Site {
    Site()
    {
        writeFileBelow(root, "index.html", "<p>home</p>");
        writeFileBelow(root, "docs/a.txt", "alpha");
        server->setRootPathAndPort(baseString(root.path()), 0);
    }
    // Runs the connection loop over the scripted bytes; the output.
    std::string serve(const std::string& input, bool readChunks = false, const std::string& peer = "192.168.1.20")
    {
        // A new connection and responder for each call keep one script's state out of the next;
        // only the server and its root are shared.
        auto connection = adoptRef(new ScriptedConnection(input, false, peer));
        auto response = adoptRef(new LoopResponse(server, connection));
        response->readChunks = readChunks;
        response->serve();
        // Copied out because the responder is released when this call returns, while the test
        // looks at the results afterwards.
        chunkedRead = response->chunkedRead;
        chunks = response->chunks;
        return connection->output();
    }
    // Declared before the server, so the folder is destroyed after it.
    TemporaryFolder root;
    BaseRef<WebServer> server = adoptRef(new WebServer());
    bool chunkedRead = false;
    std::string chunks;
};

// The codes 423 and 0 stand for those without a text of their own and show the fallback.
TEST(HTTPResponseAbstract, StatusTexts)
{
    BaseAutoreleasePool pool;
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {200, "200 OK"},        {206, "206 Partial content"}, {207, "207 Multi-status"},
        {401, "401 Unauthorized"}, {404, "404 Not Found"},   {413, "413 Payload Too Large"},
        {423, "500 Internal Server Error"},                   {0, "500 Internal Server Error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(HTTPResponseAbstract::statusText(c.code)), c.text) << c.code;
}

// Covers the default of each protocol version and a header that overrides it. The header values
// are in lower case, so the comparison must ignore case.
TEST(HTTPResponseAbstract, KeepAliveFollowsTheProtocolAndTheConnectionHeader)
{
    BaseAutoreleasePool pool;
    const struct {
        const char* request;
        bool keepAlive;
    } cases[] = {
        {"GET /docs/a.txt HTTP/1.1\r\n\r\n", true},
        {"GET /docs/a.txt HTTP/1.1\r\nConnection: close\r\n\r\n", false},
        {"GET /docs/a.txt HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true},
        {"GET /docs/a.txt HTTP/1.0\r\n\r\n", false},
    };
    Site site;
    for (const auto& c : cases) {
        // The same request twice on one connection: a kept connection
        // answers both, a closed one only the first.
        const std::string output = site.serve(std::string(c.request) + c.request);
        // The header counts have to follow the answer count: a kept connection shows two answers
        // that both say Keep-Alive, a closed one shows a single answer that says Close.
        EXPECT_EQ(occurrences(output, "HTTP/1.1 200 OK\r\n"), c.keepAlive ? 2u : 1u) << c.request;
        EXPECT_EQ(occurrences(output, "\r\nConnection: Close\r\n"), c.keepAlive ? 0u : 1u) << c.request;
        EXPECT_EQ(occurrences(output, "\r\nConnection: Keep-Alive\r\n"), c.keepAlive ? 2u : 0u) << c.request;
        EXPECT_EQ(occurrences(output, "\r\nAccept-Ranges: none\r\n"), c.keepAlive ? 2u : 1u) << c.request;
    }
}

// Sends six requests in one script, so an answer that misjudged where its request ended would
// upset the ones after it.
TEST(HTTPResponseAbstract, PipelinedRequestsHeadAndErrors)
{
    BaseAutoreleasePool pool;
    Site site;
    const std::string output = site.serve(
        "HEAD /docs/a.txt HTTP/1.1\r\n\r\n"
        "GET / HTTP/1.1\r\n\r\n"
        "HEAD /missing HTTP/1.1\r\n\r\n"
        "GET /docs HTTP/1.1\r\n\r\n"
        "GET /../etc/passwd HTTP/1.1\r\n\r\n"
        "GET /docs/a.txt HTTP/1.1\r\n\r\n");
    // HEAD: the file's headers and length, no body; GET "/" serves
    // index.html; a folder without "/" is not found; the refused path ends
    // the connection, so the last request gets no answer.
    const std::vector<std::string> answers = splitAnswers(output);
    // Fatal on a mismatch, because the loop below indexes the answers by the position in the
    // expected list.
    ASSERT_EQ(answers.size(), 5u) << output;
    // The first piece of each row is its status line. The lengths are those of the bodies: "alpha"
    // has 5 bytes, the page 11 and "404 Not Found" 13, and a HEAD answer announces the same length
    // it would have with a body.
    const std::vector<std::vector<std::string>> expected = {
        {"HTTP/1.1 200 OK\r\n", "\r\nContent-Length: 5\r\n", "\r\nContent-Type: text/plain\r\n"},
        {"HTTP/1.1 200 OK\r\n", "\r\nContent-Length: 11\r\n", "\r\nContent-Type: text/html; charset=UTF-8\r\n",
         "\r\n\r\n<p>home</p>"},
        {"HTTP/1.1 404 Not Found\r\n", "\r\nContent-Length: 13\r\n"},
        {"HTTP/1.1 404 Not Found\r\n", "\r\n\r\n404 Not Found"},
        {"HTTP/1.1 403 Forbidden\r\n", "\r\nConnection: Close\r\n", "\r\n\r\n403 Forbidden"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Searching backwards from position 0 can match only at the very start, so this pins the
        // status line to the beginning of the answer.
        EXPECT_EQ(answers[i].rfind(expected[i][0], 0), 0u) << answers[i];
        for (const std::string& piece : expected[i])
            EXPECT_NE(answers[i].find(piece), std::string::npos) << piece << " in\n" << answers[i];
    }
    // An answer that ends with the blank line of its header block carries nothing after it.
    EXPECT_EQ(answers[0].substr(answers[0].size() - 4), "\r\n\r\n");  // HEAD: no body
    EXPECT_EQ(answers[2].substr(answers[2].size() - 4), "\r\n\r\n");
    // "alpha" is the content of docs/a.txt, which only the HEAD request and the unanswered last
    // request name, so it must not show up at all.
    EXPECT_EQ(output.find("alpha"), std::string::npos);
}

TEST(HTTPResponseAbstract, ReadErrorsAreAnsweredAndCloseTheConnection)
{
    BaseAutoreleasePool pool;
    Site site;
    // The first script has a start line of one part instead of three, the second a negative
    // length. Both go on with a good request, which would produce a second answer if the
    // connection were kept.
    for (const char* input : {"BOGUS\r\n\r\nGET / HTTP/1.1\r\n\r\n",
                              "POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\nGET / HTTP/1.1\r\n\r\n"}) {
        const std::string output = site.serve(input);
        EXPECT_EQ(output.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << output;
        EXPECT_NE(output.find("\r\nConnection: Close\r\n"), std::string::npos);
        EXPECT_EQ(occurrences(output, "HTTP/1.1 "), 1u);
    }
    // An HTTP/1.1 client that waits for permission to send its body gets it
    // only for a body the server will take.
    const std::string accepted =
        site.serve("POST /docs/a.txt HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\nabc");
    // The permission comes first and the final answer follows it directly, in the same output.
    EXPECT_EQ(accepted.rfind("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n", 0), 0u) << accepted;
    const std::string refused =
        site.serve("POST /docs/a.txt HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 9999999999999\r\n\r\n");
    // The 413 stands at the very start, so no "100 Continue" went out before the length was
    // refused.
    EXPECT_EQ(refused.rfind("HTTP/1.1 413 Payload Too Large\r\n", 0), 0u) << refused;
}

TEST(HTTPResponseAbstract, ChunkedBodies)
{
    BaseAutoreleasePool pool;
    Site site;
    const std::string next = "GET /docs/a.txt HTTP/1.1\r\n\r\n";
    const std::string head = "PUT /docs/a.txt HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Read to its trailer, the connection serves the next request.
    std::string output = site.serve(head + "4\r\nWiki\r\n5;note=x\r\npedia\r\nE\r\n in\r\n\r\nchunks.\r\n0\r\nX-Sum: 1\r\n\r\n" + next,
                                     true);
    // Sizes are hexadecimal: E is 14, the 3 bytes of " in", 4 of line ends and 7 of "chunks.". The
    // line ends inside that chunk are data, the ";note=x" after a size is skipped, and the trailer
    // line must be consumed for the next request to be found.
    EXPECT_TRUE(site.chunkedRead);
    EXPECT_EQ(site.chunks, "Wikipedia in\r\n\r\nchunks.");
    EXPECT_EQ(occurrences(output, "HTTP/1.1 200 OK\r\n"), 2u);

    // Left unread, or broken: answered, then the connection closes.
    output = site.serve(head + "3\r\nabc\r\n0\r\n\r\n" + next);
    EXPECT_EQ(occurrences(output, "HTTP/1.1 200 OK\r\n"), 1u);
    // In order: a size that is not hexadecimal, a signed size, a size of 2 to the 60th, a chunk
    // longer than its size, and one that is too short. The last takes the "G" of the following GET
    // as its third byte and then meets "ET" where the line end belongs.
    for (const char* broken : {"zz\r\nabc\r\n0\r\n\r\n", "-3\r\nabc\r\n0\r\n\r\n",
                                      "1000000000000000\r\n", "3\r\nabcd\r\n0\r\n\r\n", "3\r\nab"}) {
        output = site.serve(head + broken + next, true);
        EXPECT_FALSE(site.chunkedRead) << broken;
        EXPECT_EQ(occurrences(output, "HTTP/1.1 200 OK\r\n"), 1u) << broken;
    }
}

TEST(HTTPResponseAbstract, FilesAreFoundOnlyInsideTheRoot)
{
    BaseAutoreleasePool pool;
    Site site;
    TemporaryFolder outside;
    writeFileBelow(outside, "secret.txt", "secret");
    // One link leads out of the root and the other stays within it, so the test tells leaving the
    // root apart from merely following a link.
    std::filesystem::create_directory_symlink(outside.path(), site.root.file("out"));
    std::filesystem::create_symlink(site.root.file("docs/a.txt"), site.root.file("alias.txt"));
    const std::string output = site.serve(
        "GET /out/secret.txt HTTP/1.1\r\n\r\nGET /alias.txt HTTP/1.1\r\n\r\nGET /out/ HTTP/1.1\r\n\r\n");
    EXPECT_EQ(output.find("secret"), std::string::npos);
    // One for the file behind the outward link, one for the linked folder itself.
    EXPECT_EQ(occurrences(output, "HTTP/1.1 404 Not Found\r\n"), 2u);
    EXPECT_EQ(occurrences(output, "\r\n\r\nalpha"), 1u);

    // A folder named without its "/" gets it.
    auto connection = adoptRef(new ScriptedConnection("GET /docs HTTP/1.1\r\n\r\n"));
    auto response = adoptRef(new LoopResponse(site.server, connection));
    // Only reads the request, without the loop, so that fileForPath can be called with the request
    // path in place.
    response->readMessage();
    BaseFile* folder = response->fileForPath(nullptr);
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->isDirectory());
    EXPECT_EQ(textOf(response->path()), "/docs/");
    // Here ".." steps back from "docs" to the root and stays inside; in the next path a second
    // ".." would climb above it.
    EXPECT_NE(response->fileForPath(baseString("/docs/../docs/a.txt")), nullptr);
    EXPECT_EQ(response->fileForPath(baseString("/docs/../../etc/passwd")), nullptr);
    EXPECT_EQ(response->fileForPath(baseString("/out/secret.txt")), nullptr);
}

// ---- digest authentication ------------------------------------------------------

double gClock = 1700000000.0;
// Gives the date class the time held in gClock, so a test lets seconds pass by adding to it and
// never has to wait.
double testClock()
{
    return gClock;
}

class DigestCheck : public ::testing::Test {
protected:
    // Runs before the test body has made its pool, so it needs one of its own for the strings
    // created here.
    void SetUp() override
    {
        BaseAutoreleasePool pool;
        BaseDate::setClock(testClock);
        gClock = 1700000000.0;
        LoginManager::sharedManager(5)->setDigestPassword(baseString("secret"));
        // The folder need not exist, since these tests check credentials and challenges and serve
        // no file.
        server->setRootPathAndPort(baseString("/nonexistent"), 0);
    }
    void TearDown() override
    {
        BaseAutoreleasePool pool;
        // Both settings outlive the fixture, so they are withdrawn here and later tests do not
        // inherit the password or the fixed time.
        LoginManager::sharedManager(5)->setDigestPassword(nullptr);
        BaseDate::setClock(nullptr);
    }

    // A responder that read the request with the given Authorization value.
    BaseRef<HTTPResponseAbstract> requestWith(const std::string& authorization, const std::string& peer = "192.168.1.20")
    {
        // The target carries a query because the digest covers the target as sent; the default uri
        // in credential has to match it, query included.
        const std::string request = "GET /docs/a.txt?v=1 HTTP/1.1\r\nAuthorization: " + authorization + "\r\n\r\n";
        auto connection = adoptRef(new ScriptedConnection(request, false, peer));
        auto response = adoptRef<HTTPResponseAbstract>(new LoopResponse(server, connection));
        response->readMessage();
        return response;
    }
    // A nonce issued to the peer at the current clock.
    std::string issuedNonce(const std::string& peer = "192.168.1.20")
    {
        auto connection = adoptRef(new ScriptedConnection("", false, peer));
        // An empty script is enough: a nonce depends on the server, the client's address and the
        // time, not on a request.
        auto response = adoptRef(new LoopResponse(server, connection));
        return textOf(response->nonce());
    }
    // The Authorization value a client computes.
    static std::string credential(const std::string& user, const std::string& password, const std::string& nonce,
                                  const std::string& uri = "/docs/a.txt?v=1", const std::string& method = "GET")
    {
        // Quotes and backslashes are escaped in the header only, while the digest is computed over
        // the plain name. The server must therefore undo the escapes before it computes its own.
        std::string quotedUser;
        for (char c : user) {
            if (c == '"' || c == '\\')
                quotedUser += '\\';
            quotedUser += c;
        }
        const std::string cnonce = "MTIzNDU2Nzg5MGFiY2RlZg==";  // base64, with "=" in it
        // The values hashed here have to be the ones written into the header below, or the
        // credential would contradict itself and be refused for the wrong reason.
        const std::string response = textOf(WebServer::digestResponse(
            baseString(user), baseString(password), baseString("Strell"), baseString(uri), baseString(method),
            baseString(nonce), baseString(cnonce), baseString("00000001"), baseString("auth")));
        return "Digest username=\"" + quotedUser + "\", realm=\"Strell\", nonce=\"" + nonce + "\", uri=\"" + uri +
               "\", cnonce=\"" + cnonce + "\", nc=00000001, qop=auth, response=\"" + response +
               "\", algorithm=MD5";
    }

    BaseRef<WebServer> server = adoptRef(new WebServer());
};

// Checks the computation against the published example. The other tests build their credentials
// with this same function, so they would not notice a mistake in it.
TEST_F(DigestCheck, RFC2617Example)
{
    BaseAutoreleasePool pool;
    EXPECT_EQ(textOf(WebServer::digestResponse(baseString("Mufasa"), baseString("Circle Of Life"),
                                               baseString("testrealm@host.com"), baseString("/dir/index.html"),
                                               baseString("GET"), baseString("dcd98b7102dd2f0e8b11d0f600bfb0c093"),
                                               baseString("0a4f113b"), baseString("00000001"), baseString("auth"))),
              "6629fae49393a05397450978507c4ef1");
}

TEST_F(DigestCheck, NoncesBelongToTheServerTheClientAndTheirTime)
{
    BaseAutoreleasePool pool;
    const std::string nonce = issuedNonce();
    EXPECT_EQ(nonce.size(), 48u);
    // A second connection from the same address in the same second gets the same nonce, so a
    // client may reuse it on a new connection.
    EXPECT_EQ(issuedNonce(), nonce);
    EXPECT_NE(issuedNonce("192.168.1.21"), nonce);
    gClock += 1;
    EXPECT_NE(issuedNonce(), nonce);
    auto otherServer = adoptRef(new WebServer());
    auto connection = adoptRef(new ScriptedConnection(""));
    // Both nonces are made at the same clock reading, so the time cannot account for the
    // difference.
    EXPECT_NE(textOf(adoptRef(new LoopResponse(otherServer, connection))->nonce()), issuedNonce());
}

TEST_F(DigestCheck, AcceptsOnlyTheRightResponseToAFreshNonceOfItsOwn)
{
    BaseAutoreleasePool pool;
    const std::string nonce = issuedNonce();
    EXPECT_TRUE(requestWith(credential("pilot", "secret", nonce))->checkDigest());
    // Any user name with the password; quoted or bare parameters alike.
    EXPECT_TRUE(requestWith(credential("\"odd\" user", "secret", nonce))->checkDigest());

    std::string forged = nonce;
    // Picks a character that differs from the one there, so the nonce is changed whatever its
    // digest holds.
    forged[20] = forged[20] == 'a' ? 'b' : 'a';
    std::string earlier = nonce;
    earlier[15] = static_cast<char>(earlier[15] - 1);  // claims an older time
    // Each entry spoils one thing. Those for another uri or method are consistent in themselves,
    // so only a comparison with the actual request can refuse them; the last ones are another
    // scheme, missing parameters, an unclosed quote and an empty value.
    const std::string refused[] = {
        credential("pilot", "wrong", nonce),
        credential("pilot", "secret", forged),
        credential("pilot", "secret", earlier),
        credential("pilot", "secret", issuedNonce("10.0.0.9")),
        credential("pilot", "secret", nonce, "/docs/other.txt"),
        credential("pilot", "secret", nonce, "/docs/a.txt?v=1", "POST"),
        "Basic cGlsb3Q6c2VjcmV0",
        "Digest username=\"pilot\", realm=\"Strell\", nonce=\"" + nonce + "\"",
        "Digest username=\"pilot, realm=\"Strell\"",
        "",
    };
    for (const std::string& authorization : refused)
        EXPECT_FALSE(requestWith(authorization)->checkDigest()) << authorization;
    // The credential is right for the address its nonce was issued to, but the request comes from
    // another one.
    EXPECT_FALSE(requestWith(credential("pilot", "secret", nonce), "192.168.1.21")->checkDigest());

    LoginManager::sharedManager(5)->setDigestPassword(nullptr);
    // The same credential passed above; with no password set, nothing may match.
    EXPECT_FALSE(requestWith(credential("pilot", "secret", nonce))->checkDigest());
}

TEST_F(DigestCheck, AStaleNonceAsksForANewOne)
{
    BaseAutoreleasePool pool;
    server->setNonceLifetime(60);
    const std::string nonce = issuedNonce();
    // The limit is inclusive: with a lifetime of 60 a nonce aged 60 seconds still passes, and one
    // aged 61 is stale.
    gClock += 60;
    EXPECT_TRUE(requestWith(credential("pilot", "secret", nonce))->checkDigest());
    gClock += 1;
    auto response = requestWith(credential("pilot", "secret", nonce));
    EXPECT_FALSE(response->checkDigest());
    // Has to follow checkDigest on the same responder, which records whether the nonce's age was
    // the only reason for refusing.
    response->sendDigestChallenge();
    auto* connection = static_cast<ScriptedConnection*>(response->connection());
    EXPECT_EQ(connection->output().rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u);
    // The new nonce can be predicted because server, address and clock are the same for
    // issuedNonce.
    EXPECT_NE(connection->output().find("WWW-Authenticate: Digest realm=\"Strell\", algorithm=\"MD5\", nonce=\"" +
                                        issuedNonce() + "\", qop=\"auth\", stale=true\r\n"),
              std::string::npos)
        << connection->output();

    // A wrong password with an old nonce is no reason to retry.
    auto wrong = requestWith(credential("pilot", "wrong", nonce));
    EXPECT_FALSE(wrong->checkDigest());
    wrong->sendDigestChallenge();
    EXPECT_EQ(static_cast<ScriptedConnection*>(wrong->connection())->output().find("stale"), std::string::npos);
}

}  // namespace
