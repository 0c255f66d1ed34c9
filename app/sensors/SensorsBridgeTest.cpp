// Two hubs in one process, paired over the peer sessions of this machine:
// the sending hub's bridge server and the receiving hub's bridge source.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/sensors/BridgeTestSupport.h"
#include "app/sensors/InputAdapterSensorsBridge.h"
#include "app/sensors/SensorsBridgeServer.h"
#include "app/sensors/SensorsTestSupport.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIDevice.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/formats/JSONParser.h"

namespace {

// Accepts every connection request and sends what the test gives it.
class TestSender : public GKSessionDelegate {
public:
    explicit TestSender(const std::string& name) : session(makeRef<GKSession>(SessionManager::kSessionID, name,
                                                                                GKSessionModeServer))
    {
        session->setDelegate(this);
        session->setAvailable(true);
    }
    ~TestSender() override { session->setDelegate(nullptr); }

    void session_didReceiveConnectionRequestFromPeer(GKSession* s, const std::string& peerID) override
    {
        EXPECT_TRUE(s->acceptConnectionFromPeer(peerID, nullptr));
    }
    void session_peer_didChangeState(GKSession*, const std::string& peerID, GKPeerConnectionState state) override
    {
        if (state == GKPeerStateConnected)
            client = peerID;
    }
    void send(const std::string& payload, uint32_t type = SessionManager::kStatePacket)
    {
        const std::vector<uint8_t> bytes =
            SessionManager::packet(NSData::dataWithBytes(payload.data(), payload.size()).get(), type);
        ASSERT_TRUE(session->sendData(NSData::dataWithBytes(bytes.data(), bytes.size()).get(), {client}, nullptr));
    }

    Ref<GKSession> session;
    std::string client;
};

std::string text(const NSData* data)
{
    return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : std::string();
}

double timestampOf(const std::string& state)
{
    BaseAutoreleasePool pool;
    auto* values = dynamic_cast<BaseDictionary*>(parseJson(BaseString::stringWithCString(state.c_str())));
    return values ? values->doubleForCStringKey("ts", NAN) : NAN;
}

class SensorsBridgeTest : public ::testing::Test, public SensorsFixture {
protected:
    SensorsBridgeTest()
    {
        AlertPresenter::sharedPresenter()->reset();
        storeSetting("enableGPSBridge", NSNumber::numberWithBool(true));
    }
    ~SensorsBridgeTest() override
    {
        adapter->stopAdapter();
        adapter->setManager(nullptr);
        sender.reset();
        server.reset();
        AlertPresenter::sharedPresenter()->reset();
    }

    // Both hubs made and started; `threads` sensors threads then run in lockstep.
    void startHubs(bool withServer)
    {
        makeManager();
        if (withServer)
            server = makeRef<SensorsManager>();
        threads = withServer ? 2 : 1;
        for (int i = 0; i < 64; ++i)
            step();
        started = true;
        clock.settle(threads);
        // Each hub loaded the layout, the last one taking the shared source: it is the receiving hub's.
        adapter->setManager(manager.get());
    }
    void step()
    {
        clock.advance(1.0 / 64);
        if (started)
            clock.settle(threads);
        while (loop->runOnce()) {
        }
    }
    // Runs the clock (and the main loop) until the condition holds; bounded in real time.
    bool runUntil(const std::function<bool()>& condition)
    {
        return awaitOnMainLoop(condition, [this] { step(); });
    }
    // The source's question on screen, if any (other alerts left aside).
    static Ref<UIAlertView> pairingQuestion()
    {
        for (const Ref<UIAlertView>& alert : AlertPresenter::sharedPresenter()->shownAlerts())
            if (alert->isVisible() && alert->message()->text().find("offers its position") != std::string::npos)
                return alert;
        return nullptr;
    }
    // Answers the pairing question: accepts the named device, declines any other.
    void answerPairing(const std::string& accepted, std::vector<std::string>& asked)
    {
        if (Ref<UIAlertView> question = pairingQuestion()) {
            const std::string message = question->message()->text();
            asked.push_back(message);
            question->tapButtonAtIndex(message.find("\"" + accepted + "\"") != std::string::npos ? 1 : 0);
        }
    }

    TemporaryRegistry registry;
    const Ref<InputAdapterSensorsBridge> adapter = InputAdapterSensorsBridge::sharedAdapter();
    Ref<SensorsManager> server;
    std::unique_ptr<TestSender> sender;
    std::size_t threads = 1;
};

TEST_F(SensorsBridgeTest, TheReceivingHubFollowsThePairedServerOnly)
{
    startHubs(true);
    sender = std::make_unique<TestSender>("Intruder");
    const std::string serverName = UIDevice::currentDevice()->name()->text();
    ASSERT_NE(serverName, "Intruder");
    server->updateState([](SensorsState& s) {
        s.latitude = 47.25;
        s.longitude = 8.5;
        s.GPSTimestamp = 1700000000;
        s.speed = 40;
        s.course = 123;
        s.horizontalAccuracy = 5;
        s.verticalAccuracy = 8;
        s.altitude = 900;
        s.isLocationValid = true;
        s.isAttitudeValid = true;
        s.magneticHeading = 118;
    });

    ASSERT_TRUE(adapter->startAdapter());
    EXPECT_EQ(adapter->status(), InputAdapterAbstract::kStatusNotConnected);
    std::vector<std::string> asked;
    ASSERT_TRUE(runUntil([&] {
        answerPairing(serverName, asked);
        return adapter->status() == InputAdapterAbstract::kStatusConnected;
    }));
    EXPECT_EQ(InputAdapterSensorsBridge::pairedPeer(), serverName);
    // The device was asked about and refused the intruder, and never about its own server.
    std::size_t askedAboutIntruder = 0;
    for (const std::string& question : asked)
        askedAboutIntruder += question.find("\"Intruder\"") != std::string::npos;
    EXPECT_LE(askedAboutIntruder, 1u);
    EXPECT_EQ(asked.size(), askedAboutIntruder + 1) << ::testing::PrintToString(asked);
    EXPECT_NE(adapter->session()->currentConfPeerID(), manager->getCurrentServerPeerID());
    EXPECT_NE(adapter->session()->currentConfPeerID(), sender->session->peerID());
    EXPECT_TRUE(sender->client.empty());
    EXPECT_EQ(adapter->activePeer(), serverName);

    ASSERT_TRUE(runUntil([&] { return manager->state().latitude == 47.25; }));
    SensorsState received = manager->state();
    EXPECT_EQ(received.longitude, 8.5);
    EXPECT_EQ(received.magneticHeading, 118);
    EXPECT_TRUE(received.isLocationValid);
    EXPECT_TRUE(adapter->locationValid() && adapter->attitudeValid());
    EXPECT_FALSE(adapter->pressureValid());
    EXPECT_EQ(manager->getLocationSource().get(), adapter.get());

    // The sending hub's changes keep coming.
    server->updateState([](SensorsState& s) { s.latitude = 47.5; });
    ASSERT_TRUE(runUntil([&] { return manager->state().latitude == 47.5; }));

    // The server goes: the source is back to looking at once, and its row says so.
    server.reset();
    threads = 1;
    ASSERT_TRUE(runUntil([&] { return adapter->status() == InputAdapterAbstract::kStatusNotConnected; }));
    EXPECT_TRUE(adapter->activePeer().empty());
    EXPECT_EQ(adapter->settingCellAtIndex(0)->detailTextLabel()->text()->text(), "Paired device, not connected");
}

TEST_F(SensorsBridgeTest, ADeviceTheUserDeclinedIsNeverTaken)
{
    startHubs(false);
    sender = std::make_unique<TestSender>("Intruder");
    ASSERT_TRUE(adapter->startAdapter());
    ASSERT_TRUE(runUntil([&] { return static_cast<bool>(pairingQuestion()); }));
    Ref<UIAlertView> question = pairingQuestion();
    EXPECT_NE(question->message()->text().find("\"Intruder\""), std::string::npos);
    question->tapButtonAtIndex(0);

    // The device stays in the list, and two more seconds of looking change nothing.
    for (int i = 0; i < 128; ++i)
        step();
    EXPECT_EQ(adapter->status(), InputAdapterAbstract::kStatusNotConnected);
    EXPECT_TRUE(sender->client.empty());
    EXPECT_TRUE(InputAdapterSensorsBridge::pairedPeer().empty());
    EXPECT_FALSE(manager->state().isLocationValid);
    EXPECT_FALSE(pairingQuestion()) << "asked again";
    EXPECT_EQ(adapter->settingCellAtIndex(0)->textLabel()->text()->text(), "No paired device");
}

TEST_F(SensorsBridgeTest, ArraysGarbageAndIncompleteStatesChangeNothing)
{
    storeSetting(InputAdapterSensorsBridge::kPairedPeerKey, NSString::stringWithUTF8String("Test sender"));
    startHubs(false);
    sender = std::make_unique<TestSender>("Test sender");
    ASSERT_TRUE(adapter->startAdapter());
    // Paired before: no question, straight to the connection.
    ASSERT_TRUE(runUntil([&] { return adapter->status() == InputAdapterAbstract::kStatusConnected; }));
    EXPECT_FALSE(pairingQuestion());
    ASSERT_TRUE(runUntil([&] { return !sender->client.empty(); }));

    const std::string good = R"({"ts": 5, "gs": 10, "tc": 90, "vacc": -1, "hacc": 3, "lat": 10, "lon": 20,
        "alt": 300, "as": 45})";
    sender->send(good);
    ASSERT_TRUE(runUntil([&] { return manager->state().latitude == 10; }));
    EXPECT_TRUE(adapter->pressureValid());
    EXPECT_FALSE(adapter->attitudeValid());
    const SensorsState before = manager->state();
    EXPECT_TRUE(before.isAirspeedValid);

    const std::string refused[] = {
        "[10, 20, 30]",
        "garbage \x01\xff",
        R"({"ts": 6, "gs": 10, "tc": 90, "vacc": -1, "hacc": 3, "lat": 11, "alt": 300})",
        R"({"ts": 6, "gs": 10, "tc": 90, "vacc": -1, "hacc": 3, "lat": 11, "lon": 20, "alt": nan})",
        R"({"ts": 6, "gs": 10, "tc": 90, "vacc": -1, "hacc": 3, "lat": 95, "lon": 20, "alt": 300})",
    };
    for (const std::string& payload : refused) {
        sender->send(payload);
        ASSERT_TRUE(runUntil([&] { return text(adapter->lastPacket().get()) == payload; }));
        // Two walks of the location sources go by.
        for (int i = 0; i < 64; ++i)
            step();
        EXPECT_FALSE(adapter->dirty()) << payload;
        const SensorsState after = manager->state();
        EXPECT_EQ(after.latitude, 10) << payload;
        EXPECT_EQ(after.GPSTimestamp, before.GPSTimestamp) << payload;
        EXPECT_TRUE(after.isAirspeedValid) << payload;
    }
    // Other packet types are not states.
    sender->send(R"({"ts": 7, "gs": 1, "tc": 1, "vacc": 1, "hacc": 1, "lat": 12, "lon": 1, "alt": 1})", 3);
    sender->send(good);
    ASSERT_TRUE(runUntil([&] { return manager->state().GPSTimestamp == 5 && !adapter->dirty(); }));
    EXPECT_EQ(manager->state().latitude, 10);
}

TEST_F(SensorsBridgeTest, TheServerSendsItsStateEveryQuarterSecondWhileConnected)
{
    startHubs(false);
    SensorsBridgeServer* bridge = manager->bridgeServer();
    ASSERT_TRUE(bridge);
    BridgeRecorder client;
    Ref<SessionManager> session = makeRef<SessionManager>(GKSessionModeClient, "Receiver");
    session->setPeersDelegate(&client);
    session->setBridgeDelegate(&client);
    session->setupSession();
    ASSERT_TRUE(runUntil([&] {
        return !client.peerLists.empty() && !client.peerLists.back().empty();
    }));
    session->connect(bridge->getCurrentServerPeerID());
    ASSERT_TRUE(runUntil([&] { return bridge->hasBridgeTimer() && session->isReadyToStart(); }));
    // Whatever came before now is left aside: the timer's rhythm is set.
    ASSERT_TRUE(runUntil([&] { return !client.packets.empty(); }));
    const std::size_t first = client.packets.size();

    // The state's time names the clock step at which it was sent.
    for (int k = 1; k <= 128; ++k) {
        manager->updateState([k](SensorsState& s) { s.GPSTimestamp = k; });
        step();
    }
    manager->updateState([](SensorsState& s) { s.GPSTimestamp = 1000; });
    bridge->updateBridge();
    ASSERT_TRUE(runUntil([&] {
        return !client.packets.empty() && timestampOf(client.packets.back().second) == 1000;
    }));
    std::vector<double> sent;
    for (std::size_t i = first; i + 1 < client.packets.size(); ++i) {
        EXPECT_EQ(client.packets[i].first, SessionManager::kStatePacket);
        sent.push_back(timestampOf(client.packets[i].second));
    }
    // 2 s of clock (steps of 1/64 s): eight states, 0.25 s (16 steps) apart.
    ASSERT_EQ(sent.size(), 8u);
    for (std::size_t i = 1; i < sent.size(); ++i)
        EXPECT_EQ(sent[i] - sent[i - 1], 16);

    // The receiver hangs up: the timer stops.
    session->destroySession();
    ASSERT_TRUE(runUntil([&] { return !bridge->hasBridgeTimer(); }));
}

}  // namespace
