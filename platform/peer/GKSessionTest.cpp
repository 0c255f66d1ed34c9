#include "platform/peer/GKSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dnssd/DNSSDTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlatformClock.h"

namespace {

// Writes down what a session tells it; answers requests as told.
class Recorder : public GKSessionDelegate, public GKSessionDataReceiver {
public:
    void session_peer_didChangeState(GKSession*, const std::string& peerID, GKPeerConnectionState state) override
    {
        states.emplace_back(peerID, state);
    }
    void session_didReceiveConnectionRequestFromPeer(GKSession* session, const std::string& peerID) override
    {
        requests.push_back(peerID);
        if (answer == accept)
            EXPECT_TRUE(session->acceptConnectionFromPeer(peerID, nullptr));
        else if (answer == deny)
            session->denyConnectionFromPeer(peerID);
    }
    void session_connectionWithPeerFailed_withError(GKSession*, const std::string& peerID, NSError* error) override
    {
        failures.emplace_back(peerID, error->code());
    }
    void receiveData_fromPeer_inSession(NSData* data, const std::string& peerID, GKSession*) override
    {
        received.emplace_back(peerID, std::string(static_cast<const char*>(data->bytes()), data->length()));
    }

    bool saw(const std::string& peerID, GKPeerConnectionState state) const
    {
        return std::find(states.begin(), states.end(), std::make_pair(peerID, state)) != states.end();
    }

    enum Answer { accept, deny, none } answer = accept;
    std::vector<std::pair<std::string, GKPeerConnectionState>> states;
    std::vector<std::string> requests;
    std::vector<std::pair<std::string, long>> failures;
    std::vector<std::pair<std::string, std::string>> received;
};

class GKSessionTest : public ::testing::Test {
protected:
    GKSessionTest() { PlatformClock::setCurrent(&clock); }
    ~GKSessionTest() override
    {
        server.reset();
        client.reset();
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
        PlatformClock::setCurrent(nullptr);
    }

    // Runs the main loop until the condition holds (bounded).
    static bool await(const std::function<bool()>& condition)
    {
        return awaitCondition([&] {
            while (NSRunLoop::mainRunLoop()->runOnce()) {
            }
            return condition();
        });
    }

    Ref<GKSession> makeSession(GKSessionMode mode, Recorder& recorder, const std::string& sessionID = "bridge")
    {
        Ref<GKSession> session = makeRef<GKSession>(sessionID, mode == GKSessionModeServer ? "Server" : "Client", mode);
        session->setDelegate(&recorder);
        session->setDataReceiveHandler(&recorder);
        session->setAvailable(true);
        return session;
    }

    void connectBoth()
    {
        server = makeSession(GKSessionModeServer, serverSide);
        client = makeSession(GKSessionModeClient, clientSide);
        ASSERT_TRUE(await([&] { return clientSide.saw(server->peerID(), GKPeerStateAvailable); }));
        client->connectToPeer(server->peerID(), 10);
        ASSERT_TRUE(await([&] {
            return clientSide.saw(server->peerID(), GKPeerStateConnected) &&
                   serverSide.saw(client->peerID(), GKPeerStateConnected);
        }));
    }

    TemporaryRegistry registry;
    ManualClock clock;
    Recorder serverSide, clientSide;
    Ref<GKSession> server, client;
};

TEST_F(GKSessionTest, ConnectedPeersExchangeDataInOrderBothWays)
{
    connectBoth();
    EXPECT_EQ(client->displayNameForPeer(server->peerID()), "Server");
    EXPECT_EQ(server->displayNameForPeer(client->peerID()), "Client");
    EXPECT_EQ(serverSide.requests, std::vector<std::string> {client->peerID()});

    const std::string big(200000, 'x');
    for (const std::string& text : {std::string("one"), big, std::string(""), std::string("three")})
        ASSERT_TRUE(server->sendData(NSData::dataWithBytes(text.data(), text.size()).get(), {client->peerID()}, nullptr));
    ASSERT_TRUE(client->sendData(NSData::dataWithBytes("up", 2).get(), {server->peerID()}, nullptr));
    ASSERT_TRUE(await([&] { return clientSide.received.size() == 4 && serverSide.received.size() == 1; }));
    EXPECT_EQ(clientSide.received[0].second, "one");
    EXPECT_EQ(clientSide.received[1].second, big);
    EXPECT_EQ(clientSide.received[2].second, "");
    EXPECT_EQ(clientSide.received[3], std::make_pair(server->peerID(), std::string("three")));
    EXPECT_EQ(serverSide.received[0], std::make_pair(client->peerID(), std::string("up")));

    // Sending to a peer that is not connected is refused.
    Ref<NSError> error;
    EXPECT_FALSE(server->sendData(NSData::dataWithBytes("x", 1).get(), {"12345"}, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), GKSession::kErrorNotConnected);

    // One side hanging up is seen by the other.
    server->disconnectFromAllPeers();
    ASSERT_TRUE(await([&] { return clientSide.saw(server->peerID(), GKPeerStateDisconnected); }));
    EXPECT_FALSE(client->sendData(NSData::dataWithBytes("x", 1).get(), {server->peerID()}, nullptr));
}

TEST_F(GKSessionTest, ServersComeAndGoForClientsOfTheirSessionOnly)
{
    Recorder otherSide;
    Ref<GKSession> other = makeSession(GKSessionModeServer, otherSide, "another-session");
    server = makeSession(GKSessionModeServer, serverSide);
    Ref<GKSession> secondServer = makeSession(GKSessionModeServer, serverSide);
    client = makeSession(GKSessionModeClient, clientSide);
    ASSERT_TRUE(await([&] {
        return clientSide.saw(server->peerID(), GKPeerStateAvailable) &&
               clientSide.saw(secondServer->peerID(), GKPeerStateAvailable);
    }));
    secondServer->setAvailable(false);
    ASSERT_TRUE(await([&] { return clientSide.saw(secondServer->peerID(), GKPeerStateUnavailable); }));
    for (const auto& [peer, state] : clientSide.states)
        EXPECT_NE(peer, other->peerID()) << "a server of another session was reported";
    // Servers do not see each other.
    EXPECT_TRUE(serverSide.states.empty());
}

TEST_F(GKSessionTest, ADeniedRequestFailsOnTheClient)
{
    serverSide.answer = Recorder::deny;
    server = makeSession(GKSessionModeServer, serverSide);
    client = makeSession(GKSessionModeClient, clientSide);
    ASSERT_TRUE(await([&] { return clientSide.saw(server->peerID(), GKPeerStateAvailable); }));
    client->connectToPeer(server->peerID(), 10);
    ASSERT_TRUE(await([&] { return !clientSide.failures.empty(); }));
    EXPECT_EQ(clientSide.failures[0], std::make_pair(server->peerID(), long(GKSession::kErrorConnectionFailed)));
    EXPECT_FALSE(clientSide.saw(server->peerID(), GKPeerStateConnected));
    EXPECT_FALSE(server->acceptConnectionFromPeer(client->peerID(), nullptr));
}

TEST_F(GKSessionTest, AnUnansweredRequestTimesOutByTheClock)
{
    serverSide.answer = Recorder::none;
    server = makeSession(GKSessionModeServer, serverSide);
    client = makeSession(GKSessionModeClient, clientSide);
    ASSERT_TRUE(await([&] { return clientSide.saw(server->peerID(), GKPeerStateAvailable); }));
    client->connectToPeer(server->peerID(), 10);
    ASSERT_TRUE(await([&] { return !serverSide.requests.empty(); }));
    clock.advance(9.5);
    while (NSRunLoop::mainRunLoop()->runOnce()) {
    }
    EXPECT_TRUE(clientSide.failures.empty());
    clock.advance(0.5);
    ASSERT_TRUE(await([&] { return !clientSide.failures.empty(); }));
    EXPECT_EQ(clientSide.failures[0].second, GKSession::kErrorTimedOut);
    // The client gave up: the server's waiting request fails too, and a late
    // acceptance connects nobody.
    ASSERT_TRUE(await([&] { return !serverSide.failures.empty(); }));
    EXPECT_FALSE(server->acceptConnectionFromPeer(client->peerID(), nullptr));
    EXPECT_EQ(clientSide.failures.size(), 1u);
}

TEST_F(GKSessionTest, ConnectingToAnUnknownPeerFails)
{
    client = makeSession(GKSessionModeClient, clientSide);
    client->connectToPeer("424242", 10);
    ASSERT_TRUE(await([&] { return !clientSide.failures.empty(); }));
    EXPECT_EQ(clientSide.failures[0], std::make_pair(std::string("424242"), long(GKSession::kErrorConnectionFailed)));
}

TEST_F(GKSessionTest, ADestroyedSessionTellsNothingMore)
{
    connectBoth();
    ASSERT_TRUE(server->sendData(NSData::dataWithBytes("late", 4).get(), {client->peerID()}, nullptr));
    client->setDelegate(nullptr);
    const std::string clientPeer = client->peerID();
    const std::size_t receivedBefore = clientSide.received.size();
    client.reset();  // with the data perhaps still on its way to it
    ASSERT_TRUE(await([&] { return serverSide.saw(clientPeer, GKPeerStateDisconnected); }));
    EXPECT_EQ(clientSide.received.size(), receivedBefore);
}

}  // namespace
