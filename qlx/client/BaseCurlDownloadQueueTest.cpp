#include "qlx/client/BaseCurlDownloadQueue.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/CapturingDiagnostics.h"
#include "qlx/client/BaseConnectivityManager.h"
#include "qlx/client/BaseCurlHttpRequest.h"
#include "qlx/client/ClientTestSupport.h"
#include "qlx/client/RequestedItem.h"
#include "qlx/core/BaseRef.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/eventloop/EventLoopTestSupport.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/testing/BaseStringText.h"
#include "qlx/testing/NotificationCounter.h"

namespace {

class BaseCurlDownloadQueueTest : public EventLoopTest {
protected:
    BaseCurlDownloadQueueTest()
    {
        BaseConnectivityManager::sharedManager()->setState(true, true, false);
        loop->runOnce();
        queue->setPath(baseString(device.root() + "/DownloadQueue.json"));
        server.setResource("/a", std::string(1000, 'a'));
        server.setResource("/b", std::string(1000, 'b'));
        server.setResource("/c", std::string(1000, 'c'));
    }
    ~BaseCurlDownloadQueueTest() override
    {
        queue->stopAll();
        server.releaseBody();
    }

    bool tickUntil(const std::function<bool()>& condition)
    {
        return eventually([&] {
            loop->runOnce();
            return condition();
        });
    }
    // Lets the delayed "QUEUE_DOWNLOAD_NEXT" come due.
    void nextSecond()
    {
        clock.advance(1);
        loop->runOnce();
    }
    void enqueue(BaseCurlDownloadQueue* target, const char* name)
    {
        target->enqueue(baseString(server.url(name)), baseString(device.root() + name), nullptr, nullptr, false);
    }
    int32_t stateAt(uint32_t index) { return queue->itemAtIndex(index)->state(); }

    TemporaryDevice device;
    ScriptedHttpServer server;
    NotificationCounter completions {&kDownloadCompleteNotification};
    BaseRef<BaseCurlDownloadQueue> queue = BaseRef<BaseCurlDownloadQueue>::adopt(new BaseCurlDownloadQueue());
};

TEST_F(BaseCurlDownloadQueueTest, AnEqualEntryIsQueuedOnce)
{
    server.holdBodiesAfter(10);
    enqueue(queue, "/a");
    enqueue(queue, "/a");
    EXPECT_EQ(queue->count(), 1u);
}

TEST_F(BaseCurlDownloadQueueTest, AQueueThatCannotBeSavedSaysSoAndKeepsWorking)
{
    server.holdBodiesAfter(10);
    // A regular file where the queue's folder should be.
    TemporaryDevice::writeFile(device.root() + "/blocker", "");
    const std::string path = device.root() + "/blocker/DownloadQueue.json";
    queue->setPath(baseString(path));
    CapturingDiagnostics diagnostics;
    enqueue(queue, "/a");
    const std::string log = diagnostics.text(Diagnostics::Level::error, "qlx.client");
    EXPECT_NE(log.find("The download queue cannot be saved to " + path), std::string::npos) << log;
    EXPECT_EQ(queue->count(), 1u);
}

TEST_F(BaseCurlDownloadQueueTest, ItemsDownloadOneAtATimeAndStayDone)
{
    server.holdBodiesAfter(10);
    enqueue(queue, "/a");
    enqueue(queue, "/b");
    enqueue(queue, "/c");
    EXPECT_EQ(stateAt(1), DownloadStateWaiting);
    EXPECT_EQ(stateAt(2), DownloadStateWaiting);
    server.holdBodiesAfter(-1);
    server.releaseBody();
    for (int done = 1; done <= 3; ++done) {
        ASSERT_TRUE(tickUntil([&] { return completions.count == done; })) << done;
        nextSecond();
    }
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(stateAt(i), DownloadStateDone);
    EXPECT_EQ(TemporaryDevice::readFile(device.root() + "/c"), std::string(1000, 'c'));
    const int requests = server.requestCount();
    queue->startNext();
    EXPECT_EQ(server.requestCount(), requests);
}

TEST_F(BaseCurlDownloadQueueTest, AFailedDownloadLeavesTheQueueAndTheFile)
{
    enqueue(queue, "/missing");
    ASSERT_TRUE(tickUntil([&] { return queue->count() == 0; }));
    auto reloaded = BaseRef<BaseCurlDownloadQueue>::adopt(new BaseCurlDownloadQueue());
    reloaded->setPath(queue->path());
    ASSERT_TRUE(reloaded->load());
    EXPECT_EQ(reloaded->count(), 0u);
}

TEST_F(BaseCurlDownloadQueueTest, ProgressTextCountsStartedItemsOnly)
{
    server.holdBodiesAfter(10);
    enqueue(queue, "/a");
    enqueue(queue, "/b");
    EXPECT_EQ(queue->progressText(), nullptr);
    queue->itemAtIndex(0)->setProgress(1000, 500);
    EXPECT_STREQ(queue->progressText()->cString(), "2 (50%)");

    BaseConnectivityManager::sharedManager()->setState(true, false, false);
    loop->runOnce();
    EXPECT_STREQ(queue->progressText()->cString(), "no wifi");
    ASSERT_TRUE(tickUntil([&] { return stateAt(0) == DownloadStateStopped; }));
    EXPECT_EQ(stateAt(1), DownloadStateStopped);
}

TEST_F(BaseCurlDownloadQueueTest, AReloadedQueueContinuesThePartialFile)
{
    server.holdBodiesAfter(400);
    // The checksum vouches for the resumed file: a 206 alone is no success.
    const std::string checksum = BaseMD5::md5OfString(baseString(std::string(1000, 'a')))->cString();
    queue->enqueue(baseString(server.url("/a")), baseString(device.root() + "/a"), baseString(checksum), nullptr,
                   false);
    ASSERT_TRUE(tickUntil([&] { return queue->itemAtIndex(0)->request()->bytesCompleted() >= 400; }));
    BaseCurlHttpRequest* request = queue->itemAtIndex(0)->request();
    queue->stopItem(0, false);
    ASSERT_TRUE(tickUntil([&] { return stateAt(0) == DownloadStateStopped && request->state() == BaseThread::Finished; }));
    server.holdBodiesAfter(-1);
    server.releaseBody();

    auto restarted = BaseRef<BaseCurlDownloadQueue>::adopt(new BaseCurlDownloadQueue());
    restarted->setPath(queue->path());
    ASSERT_TRUE(restarted->load());
    ASSERT_EQ(restarted->count(), 1u);
    ASSERT_TRUE(tickUntil([&] { return completions.count == 1; }));
    EXPECT_EQ(server.lastRange(), "400-");
    EXPECT_EQ(TemporaryDevice::readFile(device.root() + "/a"), std::string(1000, 'a'));
    restarted->removeAllItems();
}

TEST_F(BaseCurlDownloadQueueTest, ADamagedQueueFileKeepsItsGoodEntries)
{
    const std::string file = device.root() + "/DownloadQueue.json";
    const std::string missing = "{\"url\": \"" + server.url("/missing") + "\", \"localpath\": \"" +
                                device.root() + "/missing\"}";
    const std::string good = "{\"url\": \"" + server.url("/a") + "\", \"localpath\": \"" + device.root() +
                             "/a\"}";
    TemporaryDevice::writeFile(file, "{\"DOWNLOAD_ORDER\": [\"a text\", " + missing + ", 42, [], " +
                                         "{\"url\": 5, \"localpath\": \"/tmp/x\"}, {\"localpath\": \"/tmp/y\"}, " +
                                         good + "]}");
    CapturingDiagnostics diagnostics;
    ASSERT_TRUE(queue->load());
    const std::string log = diagnostics.text(Diagnostics::Level::warning, "qlx.client");
    for (int index : {0, 2, 3, 4, 5})
        EXPECT_NE(log.find(file + ": \"DOWNLOAD_ORDER\"[" + std::to_string(index) + "] is no download"),
                  std::string::npos)
            << log;
    EXPECT_EQ(log.find("[1]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[6]"), std::string::npos) << log;
    ASSERT_EQ(queue->count(), 2u);

    // The first download fails and leaves the queue; the good one after it
    // still downloads.
    ASSERT_TRUE(tickUntil([&] { return queue->count() == 1; }));
    nextSecond();
    ASSERT_TRUE(tickUntil([&] { return completions.count == 1; }));
    EXPECT_EQ(TemporaryDevice::readFile(device.root() + "/a"), std::string(1000, 'a'));

    // The file saved at the removal holds the good entry alone.
    auto reloaded = BaseRef<BaseCurlDownloadQueue>::adopt(new BaseCurlDownloadQueue());
    reloaded->setPaused(true);
    reloaded->setPath(queue->path());
    ASSERT_TRUE(reloaded->load());
    ASSERT_EQ(reloaded->count(), 1u);
    EXPECT_STREQ(reloaded->itemAtIndex(0)->url()->cString(), server.url("/a").c_str());
}

TEST(BaseConnectivityManagerTest, DownloadsFollowTheNetworkAndTheSetting)
{
    BaseConnectivityManager* manager = BaseConnectivityManager::sharedManager();
    struct Case {
        bool internet, broadband, mobile, allowed;
    };
    for (const Case& c : {Case {true, false, false, false}, Case {true, false, true, true},
                          Case {true, true, false, true}, Case {false, false, true, false}}) {
        manager->setState(c.internet, c.broadband, c.mobile);
        EXPECT_EQ(manager->isDownloadAllowed(), c.allowed);
    }
}

}  // namespace
