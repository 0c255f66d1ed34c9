#include "app/sensors/SessionManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "app/sensors/BridgeTestSupport.h"
#include "platform/dnssd/DNSSDRegistry.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/client/BaseCurlHttpRequest.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/eventloop/BaseEventLoop.h"

namespace {

TEST(SessionManagerPacketTest, TypeLeadsMostSignificantByteFirst)
{
    const std::string payload = "{\"lat\": 1}";
    Ref<NSData> data = NSData::dataWithBytes(payload.data(), payload.size());
    const struct {
        uint32_t type;
        std::vector<uint8_t> head;
    } cases[] = {
        {0, {0, 0, 0, 0}},
        {1, {0, 0, 0, 1}},
        {0x01020304, {1, 2, 3, 4}},
        {0xfffffffe, {0xff, 0xff, 0xff, 0xfe}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = SessionManager::packet(data.get(), c.type);
        ASSERT_EQ(bytes.size(), 4 + payload.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), c.head) << c.type;
        uint32_t type = 0;
        Ref<NSData> back;
        ASSERT_TRUE(SessionManager::readPacket(NSData::dataWithBytes(bytes.data(), bytes.size()).get(), type, back));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(std::string(static_cast<const char*>(back->bytes()), back->length()), payload);
    }

    uint32_t type = 99;
    Ref<NSData> payloadBack;
    const uint8_t four[] = {0, 0, 0, 5};
    ASSERT_TRUE(SessionManager::readPacket(NSData::dataWithBytes(four, 4).get(), type, payloadBack));
    EXPECT_EQ(type, 5u);
    EXPECT_EQ(payloadBack->length(), 0u);
    type = 99;
    EXPECT_FALSE(SessionManager::readPacket(NSData::dataWithBytes(four, 3).get(), type, payloadBack));
    EXPECT_EQ(type, 99u);
}

class SessionManagerTest : public ::testing::Test {
protected:
    SessionManagerTest() { PlatformClock::setCurrent(&clock); }
    ~SessionManagerTest() override
    {
        for (Ref<SessionManager>* session : {&server, &client, &secondClient})
            session->reset();
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
        PlatformClock::setCurrent(nullptr);
    }

    Ref<SessionManager> start(GKSessionMode mode, BridgeRecorder& recorder, const std::string& name)
    {
        Ref<SessionManager> session = makeRef<SessionManager>(mode, name);
        session->setPeersDelegate(&recorder);
        session->setupSession();
        return session;
    }
    static bool lists(const BridgeRecorder& recorder, const std::string& peer)
    {
        return !recorder.peerLists.empty() && std::count(recorder.peerLists.back().begin(),
                                                         recorder.peerLists.back().end(), peer) == 1;
    }
    bool announced(const std::string& peer) const
    {
        const std::vector<DNSSDEntry> entries = DNSSDRegistry::liveEntries(registry.folder());
        return std::any_of(entries.begin(), entries.end(), [&](const DNSSDEntry& entry) { return entry.name == peer; });
    }
    void connect(SessionManager* session, BridgeRecorder& recorder)
    {
        ASSERT_TRUE(awaitOnMainLoop([&] { return lists(recorder, server->getCurrentServerPeerID()); }));
        session->setBridgeDelegate(&recorder);
        session->connect(server->getCurrentServerPeerID());
        EXPECT_EQ(session->sessionState(), SessionManager::connecting);
    }
    static void post(const char* name)
    {
        NSNotificationCenter::defaultCenter()->postNotificationName(NSString::stringWithUTF8String(name), nullptr, nullptr);
    }

    TemporaryDevice device;
    TemporaryRegistry registry;
    ManualClock clock;
    BridgeRecorder serverSide, clientSide, secondSide;
    Ref<SessionManager> server, client, secondClient;
};

TEST_F(SessionManagerTest, OneConnectionAtATimeCarriesTypedPackets)
{
    server = start(GKSessionModeServer, serverSide, "Left seat");
    client = start(GKSessionModeClient, clientSide, "Right seat");
    EXPECT_TRUE(client->getCurrentServerPeerID().empty());
    connect(client.get(), clientSide);
    ASSERT_TRUE(awaitOnMainLoop([&] { return server->isReadyToStart() && client->isReadyToStart(); }));
    EXPECT_EQ(serverSide.invitations, std::vector<std::string> {"Right seat"});
    EXPECT_TRUE(server->isServer());
    EXPECT_FALSE(client->isServer());
    EXPECT_EQ(clientSide.connections, std::vector<bool> {true});
    EXPECT_EQ(serverSide.connections, std::vector<bool> {true});
    EXPECT_EQ(client->displayNameForPeer(client->currentConfPeerID()), "Left seat");

    // A connected server withdraws its announcement (on its own thread), and a
    // client that starts looking afterwards never lists it.
    ASSERT_TRUE(awaitOnMainLoop([&] { return !announced(server->getCurrentServerPeerID()); }));
    secondClient = start(GKSessionModeClient, secondSide, "Back seat");
    EXPECT_FALSE(awaitOnMainLoop([&] { return lists(secondSide, server->getCurrentServerPeerID()); },
                                 {}, std::chrono::milliseconds(300)));

    for (uint32_t type : {0u, 7u}) {
        const std::string text = "state " + std::to_string(type);
        server->sendPacket(NSData::dataWithBytes(text.data(), text.size()).get(), type);
    }
    ASSERT_TRUE(awaitOnMainLoop([&] { return clientSide.packets.size() == 2; }));
    EXPECT_EQ(clientSide.packets[0], std::make_pair(0u, std::string("state 0")));
    EXPECT_EQ(clientSide.packets[1], std::make_pair(7u, std::string("state 7")));

    // Hanging up: the other side is told and both are idle again.
    client->disconnectCurrentCall();
    EXPECT_EQ(client->sessionState(), SessionManager::idle);
    ASSERT_TRUE(awaitOnMainLoop([&] { return server->sessionState() == SessionManager::idle; }));
    EXPECT_GE(serverSide.disconnections, 1);
    EXPECT_EQ(server->bridgeDelegate(), nullptr);
}

TEST_F(SessionManagerTest, ADeclinedInvitationLeavesBothSidesIdle)
{
    serverSide.acceptInvitations = false;
    server = start(GKSessionModeServer, serverSide, "Left seat");
    client = start(GKSessionModeClient, clientSide, "Right seat");
    secondClient = start(GKSessionModeClient, secondSide, "Back seat");
    connect(client.get(), clientSide);
    ASSERT_TRUE(awaitOnMainLoop([&] { return !serverSide.invitations.empty(); }));
    EXPECT_EQ(server->sessionState(), SessionManager::connecting);
    // A second device asking while the first waits for an answer is turned away at once.
    connect(secondClient.get(), secondSide);
    ASSERT_TRUE(awaitOnMainLoop([&] { return !secondSide.failures.empty(); }));
    EXPECT_EQ(secondClient->sessionState(), SessionManager::idle);
    EXPECT_EQ(serverSide.invitations, std::vector<std::string> {"Right seat"});
    server->didDeclineInvitation();
    EXPECT_EQ(server->sessionState(), SessionManager::idle);
    EXPECT_TRUE(server->currentConfPeerID().empty());
    ASSERT_TRUE(awaitOnMainLoop([&] { return !clientSide.failures.empty(); }));
    EXPECT_EQ(clientSide.failures[0], "Left seat");
    EXPECT_EQ(client->sessionState(), SessionManager::idle);
}

TEST_F(SessionManagerTest, DownloadsHoldTheSessionDownUntilTwentySecondsAfterTheyEnd)
{
    server = start(GKSessionModeServer, serverSide, "Left seat");
    client = start(GKSessionModeClient, clientSide, "Right seat");
    connect(client.get(), clientSide);
    ASSERT_TRUE(awaitOnMainLoop([&] { return server->isReadyToStart() && client->isReadyToStart(); }));

    post(SessionManager::kDownloadStartedNotification);
    for (SessionManager* session : {server.get(), client.get()}) {
        EXPECT_FALSE(session->hasSession());
        EXPECT_TRUE(session->isDownloading());
        EXPECT_EQ(session->sessionState(), SessionManager::idle);
        EXPECT_TRUE(session->peerList().empty());
    }
    EXPECT_GE(clientSide.disconnections, 1);
    // Coming back to the foreground does not bring it back during a download.
    post(UIApplicationDidBecomeActiveNotification);
    EXPECT_FALSE(server->hasSession());

    post(SessionManager::kDownloadFinishedNotification);
    clock.advance(15);
    while (NSRunLoop::mainRunLoop()->runOnce()) {
    }
    EXPECT_FALSE(server->hasSession());
    // A second download within the 20 s cancels the return...
    post(SessionManager::kDownloadStartedNotification);
    clock.advance(10);
    while (NSRunLoop::mainRunLoop()->runOnce()) {
    }
    EXPECT_FALSE(server->hasSession());
    // ...which comes 20 s after that one ends.
    post(SessionManager::kDownloadFinishedNotification);
    clock.advance(19.5);
    while (NSRunLoop::mainRunLoop()->runOnce()) {
    }
    EXPECT_FALSE(server->hasSession());
    clock.advance(0.5);
    while (NSRunLoop::mainRunLoop()->runOnce()) {
    }
    EXPECT_TRUE(server->hasSession());
    EXPECT_TRUE(client->hasSession());
    EXPECT_FALSE(server->isDownloading());
    // The client finds the server again.
    ASSERT_TRUE(awaitOnMainLoop([&] { return lists(clientSide, server->getCurrentServerPeerID()); }));
}

// The base library's transfers announce themselves through its event loop,
// from the main thread or from their own: the session hears both.
TEST_F(SessionManagerTest, DownloadsAnnouncedByTheBaseLibraryReachTheSession)
{
    BaseEventLoop* loop = BaseEventLoop::mainLoop();
    server = start(GKSessionModeServer, serverSide, "Left seat");
    ASSERT_TRUE(server->hasSession());

    loop->postMessage(&kDownloadStartedNotification, nullptr, nullptr, 0);
    EXPECT_TRUE(server->isDownloading());
    EXPECT_FALSE(server->hasSession());

    std::thread transfer([loop] {
        BaseAutoreleasePool pool;
        loop->postMessage(&kDownloadFinishedNotification, nullptr, nullptr, 0);
    });
    transfer.join();
    EXPECT_TRUE(server->isDownloading()) << "delivered on the main thread only";
    // The loop's next tick delivers it; the session comes back 20 s later.
    loop->runOnce();
    clock.advance(SessionManager::kEnableDelay - 1);
    while (NSRunLoop::mainRunLoop()->runOnce()) {
    }
    EXPECT_TRUE(server->isDownloading());
    EXPECT_FALSE(server->hasSession());
    clock.advance(1);
    while (NSRunLoop::mainRunLoop()->runOnce()) {
    }
    EXPECT_FALSE(server->isDownloading());
    EXPECT_TRUE(server->hasSession());
}

// A manager whose owner never set up a session, or ended it, stays without
// one however downloads and the application's life come and go.
TEST_F(SessionManagerTest, LifeEventsNeverOpenASessionItsOwnerDidNotWant)
{
    Ref<SessionManager> never = makeRef<SessionManager>(GKSessionModeClient, "Never");
    server = start(GKSessionModeServer, serverSide, "Left seat");
    server->destroySession();
    post(SessionManager::kDownloadStartedNotification);
    post(SessionManager::kDownloadFinishedNotification);
    clock.advance(SessionManager::kEnableDelay + 1);
    while (NSRunLoop::mainRunLoop()->runOnce()) {
    }
    post(UIApplicationDidBecomeActiveNotification);
    EXPECT_FALSE(never->hasSession());
    EXPECT_FALSE(server->hasSession());
}

TEST_F(SessionManagerTest, LeavingTheForegroundEndsTheSessionUnlessItRunsInBackground)
{
    server = start(GKSessionModeServer, serverSide, "Left seat");
    post(UIApplicationWillResignActiveNotification);
    EXPECT_FALSE(server->hasSession());
    post(UIApplicationDidBecomeActiveNotification);
    EXPECT_TRUE(server->hasSession());

    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithBool(true),
                                                      NSString::stringWithUTF8String("runInBackground"));
    post(UIApplicationWillResignActiveNotification);
    EXPECT_TRUE(server->hasSession());
    post(UIApplicationWillTerminateNotification);
    EXPECT_FALSE(server->hasSession());
}

}  // namespace
