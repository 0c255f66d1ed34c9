/*
 * Runs real transfers against scripted HTTP and HTTPS servers and checks the error code, the final
 * state and the bytes left in memory or on disk. Synchronous transfers block the test's thread and
 * hand back the buffer; queued ones run on the request's thread, and their reports reach the
 * recorder only while the test ticks the event loop. Tests that need a transfer caught in the
 * middle have the server hold its body after a set number of bytes. The HTTPS tests add a
 * generated certificate authority and compare the request with the platform's URL loading. The
 * certificate path is process-wide, so teardown clears it again.
 */
#include "qlx/client/BaseCurlHttpRequest.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "qlx/client/BaseCurlHttpRequestDelegate.h"
#include "qlx/client/ClientTestSupport.h"
#include "qlx/client/DownloaderPool.h"
#include "qlx/client/RequestedItem.h"
#include "qlx/core/BaseRef.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/eventloop/EventLoopTestSupport.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/testing/BaseStringText.h"

using namespace std::string_literals;

namespace {

// Letters in steps of seven: 0 gives 'a', 1 gives 'h', 4 gives 'c' (28 % 26 = 2). Seven and 26
// share no factor, so the pattern repeats only after 26 bytes, and a piece written at a wrong
// offset shows up unless it is off by a multiple of 26. A resume at 400 falls inside a period (400
// % 26 = 10).
std::string bodyOf(size_t length)
{
    std::string body(length, '\0');
    for (size_t i = 0; i < length; ++i)
        body[i] = static_cast<char>('a' + i * 7 % 26);
    return body;
}

// The text gzipped, as a server sends it with "Content-Encoding: gzip".
std::string gzipOf(const std::string& text)
{
    // Zeroed fields make zlib use its own allocator. In the next call, 15 is the largest window
    // and the added 16 asks for a gzip header and trailer instead of the zlib ones.
    z_stream stream {};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // The bound depends on the parameters given to deflateInit2, so it can only be asked for
    // afterwards. With that much room a single deflate call with Z_FINISH completes the stream.
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // An empty result means failure without ambiguity, because even an empty text gzips to a
    // header and a trailer.
    return result == Z_STREAM_END ? out : std::string();
}

std::string md5(const std::string& value)
{
    return BaseMD5::md5OfString(baseString(value))->cString();
}

// Needs no lock: the calls arrive on the main thread, inside the tick that the test itself runs.
// Assigning a new Recorder clears the results between the cases of one test.
struct Recorder : BaseCurlHttpRequestDelegate {
    void requestProgress(RequestedItem*, int64_t completed, int64_t total) override
    {
        progress.emplace_back(completed, total);
    }
    void requestStateChanged(RequestedItem*, int32_t state) override { states.push_back(state); }
    void requestFinished(RequestedItem*, int32_t code, BaseBuffer*) override
    {
        error = code;
        finished = true;
    }
    std::vector<std::pair<int64_t, int64_t>> progress;
    std::vector<int32_t> states;
    // No RequestError has this value, so a test can tell "nothing reported yet" from the success
    // code 0.
    int32_t error = -1;
    bool finished = false;
};

class BaseCurlHttpRequestTest : public EventLoopTest {
protected:
    ~BaseCurlHttpRequestTest() override
    {
        // No transfer outlives its test.
        request->stop();
        // Lets a body that a test left held go on, so the server is not still holding it while the
        // thread is being ended.
        server.releaseBody();
        // The qualified name is needed because the request's own stop() hides the thread's. The
        // call above only moves the state to stopped, which aborts the transfer at its next
        // progress call; this one deals with the thread.
        request->BaseThread::stop();
        // The path outlives the request, being class-wide; left in place it would decide which
        // servers the next test trusts.
        BaseCurlHttpRequest::setCertificateFile(nullptr);
    }

    std::string path(const char* name) const { return device.root() + "/" + name; }

    // Ticks the loop until the condition holds; false when the bound passed.
    bool tickUntil(const std::function<bool()>& condition)
    {
        // The loop is ticked before each check because the transfer thread only posts its reports;
        // without runOnce the delegate would hear nothing and the wait would run to its bound.
        return eventually([&] {
            loop->runOnce();
            return condition();
        });
    }

    // A queued download of the URL into the file, reported to the recorder.
    BaseRef<RequestedItem> startDownload(const std::string& url, const std::string& file, const char* checksum)
    {
        auto item = BaseRef<RequestedItem>::adopt(
            new RequestedItem(baseString(url), baseString(file), checksum ? baseString(checksum) : nullptr, nullptr));
        // Set before the start so that the first state change is not lost; the progress test
        // expects "starting" as the first state recorded.
        request->setDelegate(&recorder);
        EXPECT_TRUE(request->startItem(item));
        return item;
    }

    // Members are destroyed in reverse order, so the request goes first, while the recorder it
    // points to without retaining, the server and the folder still exist. Keep the request last.
    TemporaryDevice device;
    ScriptedHttpServer server;
    Recorder recorder;
    BaseRef<BaseCurlHttpRequest> request = BaseRef<BaseCurlHttpRequest>::adopt(new BaseCurlHttpRequest());
};

TEST_F(BaseCurlHttpRequestTest, GetAnswersTheBodyOnlyForStatus200)
{
    // The s suffix keeps the embedded zero, which makes the body 11 bytes long; a plain literal
    // would end at "hello". The comparison below goes by length for the same reason.
    server.setResource("/ok", "hello\0world"s);
    BaseBuffer* response = request->performGet(baseString(server.url("/ok")), nullptr);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(std::string(response->bytes(), response->length()), "hello\0world"s);
    EXPECT_EQ(request->error(), RequestErrorNone);
    EXPECT_EQ(request->downloadState(), DownloadStateDone);

    EXPECT_EQ(request->performGet(baseString(server.url("/missing")), nullptr), nullptr);
    EXPECT_EQ(request->error(), RequestErrorHTTPStatus);
    // The state says that the transfer ran to its end, the error whether the answer is usable: a
    // missing resource is "done" with error 8, not "failed".
    EXPECT_EQ(request->downloadState(), DownloadStateDone);
}

TEST_F(BaseCurlHttpRequestTest, ARefusedPortIsAConnectionError)
{
    // The temporary server lives until the end of this statement, while the URL is copied out of
    // it, so the port is one where nothing listens any more.
    const std::string url = ScriptedHttpServer().url("/gone");  // the server is gone again
    EXPECT_EQ(request->performGet(baseString(url), nullptr), nullptr);
    EXPECT_EQ(request->error(), RequestErrorConnection);
    EXPECT_EQ(request->downloadState(), DownloadStateFailed);
}

TEST_F(BaseCurlHttpRequestTest, PostSendsTheBody)
{
    server.setResource("/post", "answer");
    auto body = BaseRef<BaseBuffer>::adopt(new BaseBuffer("{}", 2));
    BaseBuffer* response =
        request->performPost(baseString(server.url("/post")), body, baseString("application/json"), nullptr);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(std::string(response->bytes(), response->length()), "answer");
}

TEST_F(BaseCurlHttpRequestTest, DownloadsResumeFromThePartialFile)
{
    const std::string body = bodyOf(1000);
    server.setResource("/file", body);
    // A 206 is no 200: without a checksum to vouch for the file, the resumed
    // download ends with error 8 (its bytes in place all the same).
    struct Case {
        const char* name;
        bool ignoresRanges;
        const char* checksum;
        const char* expectedRange;
        int expectedRequests;
        int32_t expectedError;
    };
    const std::string goodSum = md5(body);
    // With 400 of 1000 bytes present, the request asks for "400-". When the server ignores that
    // and sends a 200, those bytes do not belong after the first 400, so a second request without
    // a range fetches the whole file: two requests, the last range empty, and error 0 because the
    // final answer is a 200.
    for (const Case& c : {Case {"206 without checksum", false, nullptr, "400-", 1, RequestErrorHTTPStatus},
                          Case {"206 with checksum", false, goodSum.c_str(), "400-", 1, RequestErrorNone},
                          Case {"ranges ignored", true, nullptr, "", 2, RequestErrorNone}}) {
        SCOPED_TRACE(c.name);
        server.setIgnoresRanges(c.ignoresRanges);
        // The server counts over all the cases, so each one measures its own difference.
        const int before = server.requestCount();
        const std::string file = path("resumed.bin");
        // Written anew for each case, since the one before left a complete file that would be
        // resumed from byte 1000.
        TemporaryDevice::writeFile(file, body.substr(0, 400));
        // Without the reset, the previous case's finished flag would end the wait below at once.
        recorder = Recorder();
        startDownload(server.url("/file"), file, c.checksum);
        ASSERT_TRUE(tickUntil([&] { return recorder.finished; }));
        EXPECT_EQ(recorder.error, c.expectedError);
        EXPECT_EQ(recorder.states.back(), DownloadStateDone);
        EXPECT_EQ(TemporaryDevice::readFile(file), body);
        EXPECT_EQ(server.requestCount() - before, c.expectedRequests);
        EXPECT_EQ(server.lastRange(), c.expectedRange);
        // The 400 bytes already on disk count as completed, so a resumed download also ends at
        // 1000, not 600.
        EXPECT_EQ(request->bytesCompleted(), 1000);
    }
}

// A file already whole asks for a range past its end: the server answers 416
// with the complete length, which says the download is done, unless the
// digest, when one is known, says otherwise.
TEST_F(BaseCurlHttpRequestTest, AResumedFileThatIsAlreadyWholeIsDone)
{
    const std::string body = bodyOf(1000);
    server.setResource("/file", body);
    const std::string goodSum = md5(body);
    struct Case {
        const char* name;
        std::string present;
        const char* checksum;
        int32_t expectedError;
        int32_t expectedState;
        bool kept;
    };
    // A file of 1000 bytes asks for "1000-" and the 416 names a length of 1000, so the sizes agree
    // and it is done. The 'x' file passes that size test but fails its digest and is deleted. With
    // "tail" the file has 1004 bytes, which is not 1000, so the download ends with error 8 and the
    // file is left alone.
    for (const Case& c : {Case {"whole, no checksum", body, nullptr, RequestErrorNone, DownloadStateDone, true},
                          Case {"whole, right checksum", body, goodSum.c_str(), RequestErrorNone, DownloadStateDone, true},
                          Case {"whole size, wrong checksum", std::string(1000, 'x'), goodSum.c_str(),
                                RequestErrorChecksum, DownloadStateFailed, false},
                          Case {"longer than the resource", body + "tail", nullptr, RequestErrorHTTPStatus,
                                DownloadStateDone, true}}) {
        SCOPED_TRACE(c.name);
        const int before = server.requestCount();
        const std::string file = path("whole.bin");
        TemporaryDevice::writeFile(file, c.present);
        recorder = Recorder();
        startDownload(server.url("/file"), file, c.checksum);
        ASSERT_TRUE(tickUntil([&] { return recorder.finished; }));
        EXPECT_EQ(recorder.error, c.expectedError);
        EXPECT_EQ(recorder.states.back(), c.expectedState);
        // One request shows that the 416 settles the matter: a whole file is not fetched a second
        // time, and a mismatch does not start a new download by itself.
        EXPECT_EQ(server.requestCount() - before, 1);
        EXPECT_EQ(server.lastRange(), std::to_string(c.present.size()) + "-");
        EXPECT_EQ(std::filesystem::exists(file), c.kept);
        if (c.kept) {
            EXPECT_EQ(TemporaryDevice::readFile(file), c.present) << "the error page stays out of the file";
        }
        // The counters must read 1000 of 1000 here even though no byte of the file was
        // transferred.
        if (c.expectedError == RequestErrorNone) {
            EXPECT_EQ(request->bytesCompleted(), 1000);
            EXPECT_EQ(request->bytesTotal(), 1000);
        }
    }
}

TEST_F(BaseCurlHttpRequestTest, AChecksumMismatchDeletesTheFile)
{
    server.setResource("/file", bodyOf(300));
    const std::string file = path("bad.bin");
    startDownload(server.url("/file"), file, "00000000000000000000000000000000");
    ASSERT_TRUE(tickUntil([&] { return recorder.finished; }));
    // The server answers 200, which alone would mean success; a known checksum overrules the
    // status. The file is gone afterwards, so a later download to this path has no bad bytes to
    // resume from.
    EXPECT_EQ(recorder.error, RequestErrorChecksum);
    EXPECT_EQ(recorder.states.back(), DownloadStateFailed);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(BaseCurlHttpRequestTest, AnErrorPageNeverGoesIntoThePartialFile)
{
    const std::string file = path("partial.bin");
    // Ten bytes on disk turn this into a resumed transfer, and that decides the error: a refused
    // resume gives 4, where the plain GET of a missing resource above gives 8.
    TemporaryDevice::writeFile(file, "first part");
    auto item = startDownload(server.url("/missing"), file, nullptr);
    ASSERT_TRUE(tickUntil([&] { return recorder.finished; }));
    EXPECT_EQ(recorder.error, RequestErrorRange);
    EXPECT_EQ(item->state(), DownloadStateFailed);
    EXPECT_EQ(TemporaryDevice::readFile(file), "first part");
}

TEST_F(BaseCurlHttpRequestTest, AnUnwritableFileFailsWithoutATransfer)
{
    // The folders do not exist, so opening the file fails before libcurl is started. The failure
    // still arrives through the event loop like any other result, hence the wait.
    startDownload(server.url("/file"), path("no/such/folder/file.bin"), nullptr);
    ASSERT_TRUE(tickUntil([&] { return recorder.finished; }));
    EXPECT_EQ(recorder.error, RequestErrorFile);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(BaseCurlHttpRequestTest, AHeldTransferPausesResumesAndStops)
{
    server.setResource("/slow", bodyOf(200000));
    // The server stops after 50000 of 200000 bytes, which keeps the transfer running for as long
    // as the test needs, whatever the speed of the machine.
    server.holdBodiesAfter(50000);
    const std::string file = path("slow.bin");
    auto item = startDownload(server.url("/slow"), file, nullptr);
    ASSERT_TRUE(tickUntil([&] { return request->bytesCompleted() >= 50000; }));
    EXPECT_EQ(request->downloadState(), DownloadStateDownloading);

    // Busy: neither a synchronous transfer nor a second item starts.
    EXPECT_EQ(request->performGet(baseString(server.url("/slow")), nullptr), nullptr);
    ScriptedHttpServer stalled;
    stalled.setResource("/x", bodyOf(1000));
    stalled.holdBodiesAfter(10);
    auto other = BaseRef<RequestedItem>::adopt(
        new RequestedItem(baseString(stalled.url("/x")), baseString(path("x")), nullptr, nullptr));
    // A pool of one: once its only request is downloading, there is none left to hand out and
    // idleRequest gives null. Holding the body after 10 bytes keeps that request busy during the
    // check.
    auto pool = BaseRef<DownloaderPool>::adopt(new DownloaderPool(1));
    BaseCurlHttpRequest* pooled = pool->idleRequest();
    ASSERT_TRUE(pooled->startItem(other));
    EXPECT_EQ(pool->idleRequest(), nullptr);
    stalled.releaseBody();
    pool->detachRequests();

    // Pause and resume change the state within the call, so it can be read back without ticking
    // the loop.
    request->pause();
    EXPECT_EQ(request->downloadState(), DownloadStatePaused);
    request->resume();
    EXPECT_EQ(request->downloadState(), DownloadStateDownloading);
    // The abort comes with libcurl's next progress call. Those calls continue, about once a
    // second, while no data flows, so the stop takes effect although the body is still held.
    request->stop();
    ASSERT_TRUE(tickUntil([&] { return recorder.finished && request->isIdle(); }));
    // Released only after the transfer has ended; earlier, more bytes could arrive and the size
    // check below would no longer be exact. The 50000 bytes stay on disk, as stopping does not
    // delete a partial file.
    server.releaseBody();
    EXPECT_EQ(request->error(), RequestErrorStopped);
    EXPECT_EQ(item->state(), DownloadStateStopped);
    EXPECT_EQ(TemporaryDevice::readFile(file).size(), 50000u);
}

TEST_F(BaseCurlHttpRequestTest, ATimeLimitEndsAStalledTransfer)
{
    server.setResource("/slow", bodyOf(1000));
    server.holdBodiesAfter(10);
    // The transfer runs on this thread, so with the default of 0, no limit, the call would wait
    // for the held body and the test could not go on to release it. A timeout has no error code of
    // its own and comes out as 7.
    request->setTimeout(1);
    EXPECT_EQ(request->performGet(baseString(server.url("/slow")), nullptr), nullptr);
    EXPECT_EQ(request->error(), RequestErrorTransfer);
    EXPECT_EQ(request->downloadState(), DownloadStateFailed);
    server.releaseBody();
}

TEST_F(BaseCurlHttpRequestTest, ProgressReachesTheDelegateOnTheMainThread)
{
    const std::string body = bodyOf(4 << 20);
    server.setResource("/big", body);
    // 4 MiB in pieces of 16 KiB makes 256 pieces, enough for progress to be reported while the
    // transfer runs.
    server.sendInPiecesOf(16 << 10);
    startDownload(server.url("/big"), path("big.bin"), md5(body).c_str());
    ASSERT_TRUE(tickUntil([&] { return recorder.finished; }));
    EXPECT_EQ(recorder.error, RequestErrorNone);
    // The loop below would pass without checking anything if no progress had been recorded.
    ASSERT_FALSE(recorder.progress.empty());
    for (const auto& [completed, total] : recorder.progress) {
        EXPECT_LE(completed, total);
        // The delegate must see the full size with each report, so one made before the length is
        // known, with a total of 0, would fail here.
        EXPECT_EQ(total, static_cast<int64_t>(body.size()));
    }
    EXPECT_EQ(recorder.states.front(), DownloadStateStarting);
    EXPECT_EQ(recorder.states.back(), DownloadStateDone);
}

TEST_F(BaseCurlHttpRequestTest, AnAnswerInMemoryIsLimitedAsDecoded)
{
    // A few KiB that inflate to 4 MiB.
    const std::string inflated(4 << 20, 'z');
    const std::string compressed = gzipOf(inflated);
    ASSERT_FALSE(compressed.empty());
    // The case "far past it" depends on this: the compressed answer is below its limit of 64 KiB,
    // so a limit counted on the bytes as received would let it through. Only counting after
    // decoding refuses it.
    ASSERT_LT(compressed.size(), 64u << 10);
    server.setResource("/gzipped", compressed, "Content-Encoding: gzip\r\n");
    server.setResource("/plain", bodyOf(1000));
    struct Case {
        const char* name;
        const char* path;
        int64_t limit;
        bool kept;
        // A reference, to avoid copying 4 MiB for each case; the strings it is bound to must
        // outlive the loop.
        const std::string& expected;
    };
    const std::string plain = bodyOf(1000);
    // The limit is inclusive: 1000 bytes pass a limit of 1000 and fail one of 999. The same edge
    // is tried on the inflated answer, at 4194304 and 4194303.
    for (const Case& c : {Case {"plain, at the limit", "/plain", 1000, true, plain},
                          Case {"plain, past it", "/plain", 999, false, plain},
                          Case {"inflated, at the limit", "/gzipped", 4 << 20, true, inflated},
                          Case {"inflated, past it", "/gzipped", (4 << 20) - 1, false, inflated},
                          Case {"inflated, far past it", "/gzipped", 64 << 10, false, inflated}}) {
        SCOPED_TRACE(c.name);
        request->setMaximumResponseLength(c.limit);
        // Made anew for each case, so the line looked for below cannot come from an earlier
        // refusal.
        CapturingDiagnostics diagnostics;
        BaseBuffer* response = request->performGet(baseString(server.url(c.path)), nullptr);
        const std::string log = diagnostics.text(Diagnostics::Level::error, "qlx.client");
        const std::string refusal = "is longer than " + std::to_string(c.limit) + " bytes";
        if (c.kept) {
            ASSERT_NE(response, nullptr);
            EXPECT_EQ(std::string(response->bytes(), response->length()), c.expected);
            EXPECT_EQ(request->error(), RequestErrorNone);
            EXPECT_EQ(log.find(refusal), std::string::npos) << log;
        } else {
            EXPECT_EQ(response, nullptr);
            EXPECT_EQ(request->error(), RequestErrorTransfer);
            EXPECT_NE(log.find(refusal), std::string::npos) << log;
        }
    }

    // A download into a file knows no such limit.
    request->setMaximumResponseLength(10);
    const std::string file = path("plain.bin");
    startDownload(server.url("/plain"), file, nullptr);
    ASSERT_TRUE(tickUntil([&] { return recorder.finished; }));
    EXPECT_EQ(recorder.error, RequestErrorNone);
    EXPECT_EQ(TemporaryDevice::readFile(file), plain);
}

// What the platform's URL loading told its delegate about one load.
struct PlatformLoad : NSURLConnectionDelegate {
    void connectionDidReceiveResponse(NSURLConnection*, long statusCode) override { status = statusCode; }
    void connectionDidReceiveData(NSURLConnection*, NSData* data) override
    {
        // Appended, because one body may be delivered in several calls.
        body.append(static_cast<const char*>(data->bytes()), data->length());
    }
    // Success and failure both set this flag, so the wait ends either way; the failure code tells
    // them apart, with 0 for a load that did not fail.
    void connectionDidFinishLoading(NSURLConnection*) override { ended = true; }
    void connectionDidFailWithError(NSURLConnection*, NSError* error) override
    {
        failure = error->code();
        ended = true;
    }
    long status = 0;
    std::string body;
    long failure = 0;  // libcurl's code
    bool ended = false;
};

class BaseCurlHttpsTest : public BaseCurlHttpRequestTest {
protected:
    // One authority serves the whole suite, made before its first test and deleted after its last,
    // so tests must not alter its files.
    static void SetUpTestSuite() { certificates = new TestCertificates(); }
    static void TearDownTestSuite() { delete certificates; }

    // Loads the URL through the platform's URL loading on this thread's run
    // loop, to its end.
    static PlatformLoad loadThroughPlatform(const std::string& url)
    {
        PlatformLoad load;
        Ref<NSURLRequest> urlRequest = NSURLRequest::requestWithURL(url, NSURLRequestUseProtocolCachePolicy, 10);
        Ref<NSURLConnection> connection = NSURLConnection::connectionWithRequest(urlRequest.get(), &load);
        EXPECT_TRUE(eventually([&] {
            NSRunLoop::currentRunLoop()->runOnce();
            return load.ended;
        })) << url;
        // The connection has a pointer to the local load. Cancelling keeps it from reporting to
        // that object after the return, which matters when the wait ran out with the load still
        // going.
        connection->cancel();
        return load;
    }

    static TestCertificates* certificates;
};
TestCertificates* BaseCurlHttpsTest::certificates = nullptr;

TEST_F(BaseCurlHttpsTest, BothClientsTrustTheSameFile)
{
    ASSERT_TRUE(certificates->ok());
    // A second, separately made authority: a valid trust file that did not sign the server's
    // certificate.
    TestCertificates other;
    ASSERT_TRUE(other.ok());
    ScriptedHttpServer secure(certificates);
    secure.setResource("/secret", "trusted");
    const std::string url = secure.url("/secret");
    const std::string bundled = device.useOwnResources() + "/cacert.pem";

    struct Case {
        const char* name;
        std::string setFile;     // empty: none set
        std::string bundleFile;  // copied in as the bundle's "cacert.pem"; empty: the bundle has none
        bool trusted;
    };
    // The order of precedence is a file that was set, then the bundle's "cacert.pem", then the
    // system's authorities. The fourth case pins the first step: the bundle's file would accept
    // the server, yet the set file refuses it, with no fallback from one to the other.
    const Case cases[] = {
        {"another CA's file set", other.caFile(), "", false},
        {"the server's CA's file set", certificates->caFile(), "", true},
        {"the bundle's file names the server's CA", "", certificates->caFile(), true},
        {"a file set wins over the bundle's", other.caFile(), certificates->caFile(), false},
        {"no trust file: the system's authorities", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseCurlHttpRequest::setCertificateFile(c.setFile.empty() ? nullptr : baseString(c.setFile));
        // Removing a file that is not there is no error, but copy_file without options fails when
        // its target exists, so the previous case's copy has to go first.
        std::filesystem::remove(bundled);
        if (!c.bundleFile.empty())
            std::filesystem::copy_file(c.bundleFile, bundled);

        BaseBuffer* response = request->performGet(baseString(url), nullptr);
        const PlatformLoad load = loadThroughPlatform(url);
        if (c.trusted) {
            ASSERT_NE(response, nullptr);
            EXPECT_EQ(std::string(response->bytes(), response->length()), "trusted");
            EXPECT_EQ(load.failure, 0);
            EXPECT_EQ(load.status, 200);
            EXPECT_EQ(load.body, "trusted");
        } else {
            EXPECT_EQ(response, nullptr);
            EXPECT_EQ(request->error(), RequestErrorTransfer);
            // The request folds every certificate failure into error 7, while the platform's side
            // passes on libcurl's own code, so only here can the test see that verification was
            // the reason.
            EXPECT_EQ(load.failure, CURLE_PEER_FAILED_VERIFICATION);
            EXPECT_EQ(load.body, "");
        }
    }
}

TEST_F(BaseCurlHttpsTest, HttpsVerifiesThePeerAgainstTheTrustFile)
{
    ASSERT_TRUE(certificates->ok());
    ScriptedHttpServer secure(certificates);
    secure.setResource("/secret", "trusted");

    // Another CA's trust file: the peer is refused.
    TestCertificates other;
    ASSERT_TRUE(other.ok());
    BaseCurlHttpRequest::setCertificateFile(baseString(other.caFile()));
    EXPECT_EQ(request->performGet(baseString(secure.url("/secret")), nullptr), nullptr);
    EXPECT_EQ(request->error(), RequestErrorTransfer);

    // The same request succeeds after the switch, so the path is applied to each new transfer and
    // an earlier refusal does not stick.
    BaseCurlHttpRequest::setCertificateFile(baseString(certificates->caFile()));
    BaseBuffer* response = request->performGet(baseString(secure.url("/secret")), nullptr);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(std::string(response->bytes(), response->length()), "trusted");
}

TEST_F(BaseCurlHttpsTest, WithoutATrustFileTheBundlesCertificatesAreTrusted)
{
    ASSERT_TRUE(certificates->ok());
    ScriptedHttpServer secure(certificates);
    secure.setResource("/secret", "trusted");
    const std::string resources = device.useOwnResources();

    // An empty bundle: the system's authorities know nothing of the test CA.
    EXPECT_EQ(request->performGet(baseString(secure.url("/secret")), nullptr), nullptr);

    // Copied in after a failed transfer on purpose: the bundle has to be looked at again for the
    // next one, not remembered as empty.
    std::filesystem::copy_file(certificates->caFile(), resources + "/cacert.pem");
    BaseBuffer* response = request->performGet(baseString(secure.url("/secret")), nullptr);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(std::string(response->bytes(), response->length()), "trusted");
}

}  // namespace
