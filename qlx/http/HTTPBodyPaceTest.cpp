/*
 * Checks the minimum rate for request bodies without real waiting, on a clock the tests move by
 * hand. The first test calls HTTPBodyPace::record directly; the others send whole requests through
 * HTTPResponseAbstract::readMessage, one with plain and chunked bodies, one with a handler that
 * reads the multipart body itself. They share the global fakeNow: the tests set it,
 * TricklingConnection advances it on each read, and the pace sees it through fakeClock. The
 * fixture must install that clock before a pace is built, because the first window starts at
 * construction.
 */
#include "qlx/http/HTTPBodyPace.h"

#include <gtest/gtest.h>

#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/http/HTTPBodyReader.h"
#include "qlx/http/HTTPResponseAbstract.h"
#include "qlx/http/HTTPTestSupport.h"
#include "qlx/http/WebServer.h"
#include "qlx/io/BaseBuffer.h"

namespace {

double fakeNow = 1000;

// HTTPBodyPace takes a plain function pointer, which can carry no state, so the time it returns
// lives in a global.
double fakeClock()
{
    return fakeNow;
}

// The pace's clock is the fake one while a test runs.
class HTTPBodyPaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global keeps the last test's time, so it is set back before the clock is used again.
        fakeNow = 1000;
        HTTPBodyPace::setClock(fakeClock);
    }
    void TearDown() override { HTTPBodyPace::setClock(nullptr); }
};

TEST_F(HTTPBodyPaceTest, EachWindowThatEndedMustBringItsMinimum)
{
    // Window 10 s, at least 100 bytes a second: 1000 bytes a window.
    const struct {
        const char* what;
        std::vector<std::pair<double, uint64_t>> arrivals;  // seconds after the start, bytes
        bool kept;                                           // the last arrival is still accepted
    } cases[] = {
        {"all at once", {{0.5, 5000}}, true},
        {"a full window, then slow inside the next", {{9, 1000}, {10.5, 1}, {19.9, 1}}, true},
        {"a window short by one byte", {{5, 999}, {10.5, 0}}, false},
        {"a byte a second", {{1, 1}, {2, 1}, {3, 1}, {9, 1}, {10, 1}}, false},
        {"enough in the first window, too little in the second", {{1, 2000}, {12, 10}, {22.5, 10}}, false},
        // Silence is the time limit of each wait's to end; what arrives
        // counts for the window it ends.
        {"a burst after a long silence", {{25, 5000}}, true},
    };
    // With 1000 bytes due by 10 s, 999 bytes fail even though the arrival at 10.5 s brings none: a
    // record of zero bytes still judges the window. The row with a byte a second fails at exactly
    // 10 s, so a window has ended once the clock reaches its end. The 2000 bytes of the fifth row
    // save only the first window; a surplus is not carried over.
    for (const auto& c : cases) {
        fakeNow = 1000;
        HTTPBodyPace pace(10, 100);
        bool kept = true;
        for (const auto& [at, bytes] : c.arrivals) {
            fakeNow = 1000 + at;
            kept = pace.record(bytes);
        }
        EXPECT_EQ(kept, c.kept) << c.what;
        // Once behind, always behind.
        if (!kept) {
            // A million bytes is a thousand windows' worth, yet it must not bring a refused body
            // back.
            EXPECT_FALSE(pace.record(1000000)) << c.what;
        }
    }
}

// A peer that sends its bytes in pieces, time passing on the fake clock
// between them.
class TricklingConnection : public ScriptedConnection {
public:
    TricklingConnection(std::string input, uint32_t piece, double secondsPerPiece)
        : ScriptedConnection(std::move(input)), piece_(piece), secondsPerPiece_(secondsPerPiece)
    {
    }
    bool readWithTimeout(void* destination, uint32_t& count, int32_t timeout) override
    {
        // Time passes before the bytes are handed over, so they count as arriving at the later
        // time.
        fakeNow += secondsPerPiece_;
        // The count is lowered before the base class sees it, so one call takes at most a piece
        // from the script.
        count = std::min(count, piece_);
        return ScriptedConnection::readWithTimeout(destination, count, timeout);
    }

private:
    const uint32_t piece_;
    const double secondsPerPiece_;
};

TEST_F(HTTPBodyPaceTest, ABodyBehindThePaceIsRefusedWith408)
{
    BaseAutoreleasePool pool;
    // The chunked requests announce this length in hexadecimal: fa0 is 15 * 256 + 10 * 16 = 4000.
    const std::string body(4000, 'b');
    const struct {
        const char* what;
        std::string request;
        uint32_t piece;
        double seconds;
        int32_t error;
        bool read;  // the body (plain) or the chunked body was read whole
    } cases[] = {
        {"plain, fast", "POST / HTTP/1.1\r\nContent-Length: 4000\r\n\r\n" + body, 4096, 0.01, 0, true},
        {"plain, steady", "POST / HTTP/1.1\r\nContent-Length: 4000\r\n\r\n" + body, 100, 0.1, 0, true},
        {"plain, a byte at a time", "POST / HTTP/1.1\r\nContent-Length: 4000\r\n\r\n" + body, 1, 0.1, 408, false},
        {"chunked, steady", "PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nfa0\r\n" + body + "\r\n0\r\n\r\n", 100,
         0.1, 0, true},
        {"chunked, a byte at a time",
         "PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nfa0\r\n" + body + "\r\n0\r\n\r\n", 1, 0.1, 0, false},
    };
    for (const auto& c : cases) {
        auto server = adoptRef(new WebServer());
        // A window of 2 s at 512 bytes a second must bring 1024 bytes. Pieces of 100 bytes every
        // 0.1 s bring about 2000, single bytes only about 20.
        server->setConnectionTimeLimit(2);
        server->setMinimumBodyRate(512);
        auto connection = adoptRef(new TricklingConnection(c.request, c.piece, c.seconds));
        auto response = adoptRef(new HTTPResponseAbstract(server, connection));
        response->readMessage();
        // A chunked body is still unread at this point, so its slow row expects error 0 here and
        // fails in readChunkedBody below.
        EXPECT_EQ(response->readError(), c.error) << c.what;
        if (response->isBodyPending()) {
            auto sink = adoptRef(new BaseBuffer());
            EXPECT_EQ(response->readChunkedBody(sink), c.read) << c.what;
            if (c.read) {
                EXPECT_EQ(sink->length(), body.size()) << c.what;
            }
        } else {
            EXPECT_EQ(response->body() != nullptr, c.read) << c.what;
        }
    }
}

// A handler that reads a multipart body itself, as an upload form does.
class MultipartReadingResponse : public HTTPResponseAbstract {
public:
    using HTTPResponseAbstract::HTTPResponseAbstract;
    void readMultipartBody() override
    {
        char block[512];
        // The count goes in as the room in the block and comes back as the bytes received, so it
        // is reset before each read; otherwise one short read would shrink all later ones.
        for (uint32_t count = sizeof block; bodyReader()->read(block, count); count = sizeof block)
            bytesRead += count;
    }
    uint64_t bytesRead = 0;
};

TEST_F(HTTPBodyPaceTest, AMultipartBodyBehindThePaceIsRefusedWith408)
{
    BaseAutoreleasePool pool;
    const std::string request = "POST /upload HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                                "Content-Length: 4000\r\n\r\n" +
                                std::string(4000, 'm');
    const struct {
        const char* what;
        uint32_t piece;
        int32_t error;
    } cases[] = {
        {"steady", 100, 0},
        {"a byte at a time", 1, 408},
    };
    for (const auto& c : cases) {
        auto server = adoptRef(new WebServer());
        server->setConnectionTimeLimit(2);
        server->setMinimumBodyRate(512);
        auto connection = adoptRef(new TricklingConnection(request, c.piece, 0.1));
        auto response = adoptRef(new MultipartReadingResponse(server, connection));
        response->readMessage();
        EXPECT_EQ(response->readError(), c.error) << c.what;
        EXPECT_EQ(response->bytesRead == 4000, c.error == 0) << c.what;
        // After a cut-off the rest of the body is still on the connection, so it must be reported
        // as pending.
        EXPECT_EQ(response->isBodyPending(), c.error != 0) << c.what;
    }
}

}  // namespace
