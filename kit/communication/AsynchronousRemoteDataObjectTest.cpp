/*
 * Sends single requests, outside any queue manager, to a scripted HTTP server and checks what
 * their callback saw and what is left on disk. A test builds a request, starts it in memory, by
 * post or into a file, then turns the main run loop until the shared target has recorded a call.
 * The recorded copy is what gets checked, since a request can give up its data once the callback
 * has run. The cancel test instead waits for a number of bytes, as it expects no call.
 */
#include "kit/communication/AsynchronousRemoteDataObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/communication/CommunicationTestSupport.h"
#include "platform/device/NetworkActivityIndicator.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "qlx/client/ClientTestSupport.h"

using namespace std::string_literals;

namespace {

class AsynchronousRemoteDataObjectTest : public testing::Test {
protected:
    // Only builds the request, so that a test can still set an expected length or choose between
    // memory, file and post before it starts.
    Ref<AsynchronousRemoteDataObject> request(const std::string& path)
    {
        return AsynchronousRemoteDataObject::remoteDataObjectFromURLAsync(server.url(path), target,
                                                                          &CallbackTarget::record, context);
    }
    bool ended(size_t calls = 1)
    {
        return runLoopUntil([&] { return target->calls.size() >= calls; });
    }
    std::string file(const char* name) const { return device.root() + "/" + name; }

    TemporaryDevice device;
    ScriptedHttpServer server;
    Ref<CallbackTarget> target {new CallbackTarget()};
    Ref<NSObject> context {NSString::stringWithUTF8String("context")};
};

TEST_F(AsynchronousRemoteDataObjectTest, ABodyArrivesInMemoryWithItsLength)
{
    // The s suffix keeps the zero byte, so the body is seven bytes long; a copy that stopped at
    // the zero would hold three.
    server.setResource("/data", "one\0two"s);
    Ref<AsynchronousRemoteDataObject> get = request("/data");
    get->start();
    EXPECT_TRUE(get->started());
    EXPECT_TRUE(NetworkActivityIndicator::isVisible());
    ASSERT_TRUE(ended());
    const auto& call = target->calls.front();
    EXPECT_TRUE(call.valid);
    EXPECT_EQ(call.data, "one\0two"s);
    EXPECT_EQ(call.context, context.get());
    EXPECT_EQ(get->progression(), 0.0f);  // no expected length given
    EXPECT_EQ(get->data(), nullptr);      // released after the callback
    // This also ends the life of what call refers to, so nothing below may read it.
    target->calls.clear();
    get.reset();
    EXPECT_FALSE(NetworkActivityIndicator::isVisible());
}

TEST_F(AsynchronousRemoteDataObjectTest, AFileDownloadKeepsOnlyASuccessfulBody)
{
    server.setResource("/tile", "png bytes");
    struct Case {
        const char* path;
        bool valid;
    };
    for (const Case& c : {Case {"/tile", true}, Case {"/missing", false}}) {
        SCOPED_TRACE(c.path);
        target->calls.clear();
        const std::string destination = file("tile.png");
        // Both cases begin with a file in place: success must replace its text, and the 404 must
        // remove it.
        TemporaryDevice::writeFile(destination, "stale");
        Ref<AsynchronousRemoteDataObject> get = request(c.path);
        // The body "png bytes" has nine bytes, so a full download gives a progression of 9 / 9 =
        // 1.0.
        get->setExpectedDataLength(9);
        get->downloadToFileNoQueue(destination);
        ASSERT_TRUE(ended());
        EXPECT_EQ(target->calls.front().valid, c.valid);
        EXPECT_EQ(target->calls.front().hadFile, c.valid);
        EXPECT_EQ(get->statusCode(), c.valid ? 200 : 404);
        // An error page is never left as the file.
        EXPECT_EQ(std::filesystem::exists(destination), c.valid);
        if (c.valid) {
            EXPECT_EQ(TemporaryDevice::readFile(destination), "png bytes");
            EXPECT_EQ(get->progression(), 1.0f);
        }
    }
}

TEST_F(AsynchronousRemoteDataObjectTest, AnErrorStatusInMemoryIsInvalid)
{
    Ref<AsynchronousRemoteDataObject> get = request("/missing");
    get->start();
    ASSERT_TRUE(ended());
    EXPECT_FALSE(target->calls.front().valid);
    // In memory the error page still reaches the callback, marked invalid; a file download
    // discards it.
    EXPECT_EQ(target->calls.front().data, "<html>not here</html>");
}

TEST_F(AsynchronousRemoteDataObjectTest, ARefusedConnectionFailsAndLeavesNoFile)
{
    // The temporary server is gone at the end of this statement while the address string stays, so
    // nothing is listening when the request connects.
    const std::string url = ScriptedHttpServer().url("/gone");
    Ref<AsynchronousRemoteDataObject> get =
        AsynchronousRemoteDataObject::remoteDataObjectFromURLAsync(url, target, &CallbackTarget::record, nullptr);
    get->downloadToFileNoQueue(file("gone.bin"));
    ASSERT_TRUE(ended());
    EXPECT_FALSE(target->calls.front().valid);
    EXPECT_FALSE(target->calls.front().hadFile);
    EXPECT_FALSE(std::filesystem::exists(file("gone.bin")));
}

TEST_F(AsynchronousRemoteDataObjectTest, PostAnswersIntoMemoryAndStartsOnce)
{
    server.setResource("/service", "<ok/>");
    Ref<AsynchronousRemoteDataObject> post = request("/service");
    Ref<NSData> body = NSData::dataWithBytes("<q/>", 4);
    // Posting starts the request by itself, which makes the start below the second one.
    post->postData(body.get(), "text/xml");
    post->start();  // already started: nothing
    ASSERT_TRUE(ended());
    EXPECT_EQ(target->calls.front().data, "<ok/>");
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(AsynchronousRemoteDataObjectTest, ACancelledRequestCallsNobodyAndLeavesNoFile)
{
    server.setResource("/slow", std::string(1000, 'x'));
    // Stops the reply after 10 of its 1000 bytes, so the cancel lands in the middle of the body.
    server.holdBodiesAfter(10);
    Ref<AsynchronousRemoteDataObject> get = request("/slow");
    get->downloadToFileNoQueue(file("slow.bin"));
    ASSERT_TRUE(runLoopUntil([&] { return get->inputDataLength() >= 10; }));
    server.releaseBody();
    get->cancel();
    get.reset();
    // Gives a late callback one turn in which to show itself; without it the empty list would
    // prove little.
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_TRUE(target->calls.empty());
    EXPECT_FALSE(std::filesystem::exists(file("slow.bin")));
}

}  // namespace
