#include "app/sensors/InputAdapterAHRS_G_MINI.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/sensors/SensorSourceTestSupport.h"
#include "app/sensors/SensorsTestSupport.h"
#include "pelindor/sensors/Gdl90TestSupport.h"
#include "platform/foundation/NSNumber.h"

using namespace gdl90test;

namespace {

class InputAdapterAHRS_G_MINITest : public testing::Test {
protected:
    InputAdapterAHRS_G_MINITest() { fixture.makeManager(); }
    ~InputAdapterAHRS_G_MINITest() override
    {
        if (adapter) {
            adapter->stopAdapter();
            EXPECT_TRUE(awaitOnMain([&] { return !adapter->isReading(); }));
        }
    }

    // A module at 127.0.0.1 on the given ports, as the settings name it.
    void makeAdapter(bool udp, uint16_t port, uint16_t secondPort = 0)
    {
        storeSetting(InputAdapterAHRS_G_MINI::kAddressKey, NSString::stringWithUTF8String("127.0.0.1"));
        storeSetting(InputAdapterAHRS_G_MINI::kUseUDPKey, NSNumber::numberWithBool(udp));
        storeSetting(udp ? InputAdapterAHRS_G_MINI::kUDPPortKey : InputAdapterAHRS_G_MINI::kTCPPortKey,
                     NSNumber::numberWithLongLong(port));
        storeSetting(InputAdapterAHRS_G_MINI::kSecondUDPPortKey, NSNumber::numberWithLongLong(secondPort));
        adapter = makeRef<InputAdapterAHRS_G_MINI>();
        adapter->setManager(fixture.manager.get());
    }
    bool awaitStatus(int status)
    {
        return awaitOnMain([&] { return adapter->status() == status; });
    }
    // Connected over TCP to `server`.
    void connect(LoopbackServer& server)
    {
        makeAdapter(false, server.port());
        adapter->startAdapter();
        ASSERT_TRUE(server.accept());
        ASSERT_TRUE(awaitStatus(InputAdapterAbstract::kStatusConnected));
    }
    // The time passes on the platform clock; the main run loop runs what came due.
    void pass(double seconds)
    {
        fixture.clock.advance(seconds);
        while (fixture.loop->runOnce()) {
        }
    }

    SensorsFixture fixture;
    Ref<InputAdapterAHRS_G_MINI> adapter;
};

}  // namespace

TEST_F(InputAdapterAHRS_G_MINITest, DefaultsAreTheModulesOwn)
{
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(NSString::stringWithUTF8String("gmini_use_udp").get());
    auto fresh = makeRef<InputAdapterAHRS_G_MINI>();
    EXPECT_EQ(fresh->inputAddress(), "169.254.1.1");
    EXPECT_EQ(fresh->inputPort(), 2000);
    EXPECT_EQ(fresh->secondInputPort(), 43211);
    fresh->registerProtocol(true);
    EXPECT_EQ(fresh->inputPort(), 46400);
    EXPECT_TRUE(makeRef<InputAdapterAHRS_G_MINI>()->useUDP()) << "the choice is stored";
    EXPECT_FALSE(InputAdapterAHRS_G_MINI::adapterClassObject().defaultOn());
}

TEST_F(InputAdapterAHRS_G_MINITest, TcpFramesReachTheManagerAndAttitudeOnlyFromAttitudeData)
{
    SKIP_WITHOUT_PYTHON();
    const auto f = frames({{heartbeat(0x81, 0x00, 0x10, 0x0E)},  // fix, 3600 s after midnight
                           {ownship(0x200000, 0xF00000, 0x9A, 200, 2, 64)},
                           {{0x0B, 0x00, 0x64, 0x00, 0x00}},  // 500 ft
                           {ahrs({0x7E7D & 0x00FF, static_cast<uint16_t>(-20), 1800, 3, 0, 12, 1000, 6000, 500})},
                           {ahrs({999, 999, 999, 0, 0, 10, 0, 0, 0}), 0x0100}});
    LoopbackServer server;
    connect(server);
    EXPECT_FALSE(adapter->reconnectionScheduled());

    // Position first: published, the attitude left invalid.
    ASSERT_TRUE(server.send(f[0] + f[1] + f[2]));
    ASSERT_TRUE(awaitOnMain([&] { return adapter->readings().Geo_Altitude > 0; }));
    ASSERT_TRUE(adapter->updateManager(fixture.manager.get()));
    SensorsState state = fixture.manager->state();
    EXPECT_NEAR(state.latitude, 45, 1e-5);
    EXPECT_NEAR(state.longitude, -22.5, 1e-5);
    EXPECT_NEAR(state.altitude, 500 * 0.3048, 1e-3);
    EXPECT_NEAR(state.course, 90, 1e-5);
    EXPECT_TRUE(state.isLocationValid);
    EXPECT_EQ(state.horizontalAccuracy, 10);
    EXPECT_EQ(state.verticalAccuracy, 15);
    const double now = fixture.clock.wallSeconds();
    EXPECT_EQ(state.GPSTimestamp, AttitudeModuleParser::combineWithUtcDate(3600, now));
    EXPECT_LT(std::abs(state.GPSTimestamp - now), 43200.5) << "seconds since midnight on today's date";
    EXPECT_FALSE(state.isAttitudeValid);
    EXPECT_FALSE(adapter->updateManager(fixture.manager.get())) << "nothing new";

    // Then attitude (one frame stuffed), and a frame with a bad CRC that changes nothing.
    ASSERT_TRUE(server.send(f[3] + f[4]));
    ASSERT_TRUE(awaitOnMain([&] { return adapter->readings().GValue > 0; }));
    ASSERT_TRUE(adapter->updateManager(fixture.manager.get()));
    state = fixture.manager->state();
    EXPECT_TRUE(state.isAttitudeValid);
    EXPECT_DOUBLE_EQ(state.roll, 0x7D * 0.1);
    EXPECT_DOUBLE_EQ(state.pitch, -2.0);
    EXPECT_DOUBLE_EQ(state.magneticHeading, 180.0);
    EXPECT_NEAR(state.airspeed, 100 / 1.9438445, 1e-9);
    EXPECT_TRUE(state.isAirspeedValid);
    EXPECT_NEAR(state.rawAirPressureAltitude, 1000 * 0.3048, 1e-9);
    EXPECT_DOUBLE_EQ(state.verticalSpeedMPS, 2.54);
    EXPECT_TRUE(state.isPressureValid);
    EXPECT_FALSE(adapter->protocolIsTextual());
}

TEST_F(InputAdapterAHRS_G_MINITest, SilenceIsALossAndReconnectionsFollowEveryTwoAndAHalfSeconds)
{
    SKIP_WITHOUT_PYTHON();
    const auto f = frames({{ahrs({10, 10, 10, 0, 0, 10, 1000, 6000, 0})}});
    LoopbackServer server;
    connect(server);
    ASSERT_TRUE(server.send(f[0]));
    ASSERT_TRUE(awaitOnMain([&] { return adapter->readings().speedInMPS > 0; }));

    pass(InputAdapterSocket::kSilenceLimit);
    ASSERT_TRUE(awaitStatus(InputAdapterAbstract::kStatusNotConnected));
    EXPECT_EQ(adapter->readings().speedInMPS, -1) << "no stale air data after a loss";
    ASSERT_TRUE(awaitOnMain([&] { return adapter->reconnectionScheduled(); }));
    EXPECT_EQ(server.accepted(), 1);

    pass(InputAdapterSocket::kReconnectionInterval);
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(awaitStatus(InputAdapterAbstract::kStatusConnected));
    EXPECT_TRUE(awaitOnMain([&] { return !adapter->reconnectionScheduled(); }));
}

TEST_F(InputAdapterAHRS_G_MINITest, AFailedFirstConnectionIsRetriedEveryTwoAndAHalfSeconds)
{
    const uint16_t port = freePort(SOCK_STREAM);
    ASSERT_NE(port, 0);
    makeAdapter(false, port);
    adapter->startAdapter();
    ASSERT_TRUE(awaitOnMain([&] {
        return adapter->status() == InputAdapterAbstract::kStatusNotConnected && adapter->reconnectionScheduled();
    }));

    LoopbackServer server(port);
    ASSERT_EQ(server.port(), port);
    pass(InputAdapterSocket::kReconnectionInterval);
    ASSERT_TRUE(server.accept());
    EXPECT_TRUE(awaitStatus(InputAdapterAbstract::kStatusConnected));
}

TEST_F(InputAdapterAHRS_G_MINITest, DatagramsCarryFramesAcrossBoundariesAndOneSentenceEach)
{
    SKIP_WITHOUT_PYTHON();
    const uint16_t first = freePort(SOCK_DGRAM), second = freePort(SOCK_DGRAM);
    ASSERT_NE(first, second);
    makeAdapter(true, first, second);
    adapter->startAdapter();
    ASSERT_TRUE(awaitOnMain([&] { return adapter->boundPort() != 0; }));
    const uint16_t bound = adapter->boundPort();
    ASSERT_TRUE(bound == first || bound == second);
    const uint16_t other = bound == first ? second : first;

    const auto f = frames({{heartbeat(0x80, 0, 0, 0)}, {ahrs({15, 10, 10, 0, 0, 10, 1000, 6000, 0})}});
    const std::size_t half = f[1].size() / 2;
    ASSERT_TRUE(sendDatagram(bound, f[0] + f[1].substr(0, half)));
    ASSERT_TRUE(awaitOnMain([&] { return adapter->readings().Fix; }));
    EXPECT_EQ(adapter->readings().rollValue, 0) << "the second frame waits for its end";
    ASSERT_TRUE(awaitStatus(InputAdapterAbstract::kStatusConnected));
    ASSERT_TRUE(sendDatagram(bound, f[1].substr(half)));
    ASSERT_TRUE(awaitOnMain([&] { return adapter->readings().rollValue == 1.5; }));

    ASSERT_TRUE(sendDatagram(bound, "$RPYL,10,-20,1800,5,0,10,0\r\n$APENV1,97.2,3500,x,x,x,-394\r\n"));
    ASSERT_TRUE(awaitOnMain([&] { return adapter->readings().rollValue == 1.0; }));
    EXPECT_EQ(adapter->readings().pressureAltitudeFeet, 1000) << "only the first sentence of a datagram";

    // Text that never meets a boundary does not pile up.
    const std::string text = "$RPYL,10,-20,1800,5,0,10,0 and a long tail of text to fill it up\r\n";
    for (std::size_t sent = 0; sent <= MessageBuffer::kDefaultCapacity; sent += text.size())
        ASSERT_TRUE(sendDatagram(bound, text));
    // A last sentence of its own marks the end, so no datagram is still queued when time passes.
    ASSERT_TRUE(sendDatagram(bound, "$RPYL,20,-20,1800,5,0,10,0\r\n"));
    ASSERT_TRUE(awaitOnMain([&] { return adapter->readings().rollValue == 2.0; }));
    EXPECT_GT(adapter->droppedBytes(), 0u);

    // Silence: lost, then the other port, then the first again.
    for (uint16_t expected : {other, bound}) {
        pass(InputAdapterSocket::kSilenceLimit);
        ASSERT_TRUE(awaitStatus(InputAdapterAbstract::kStatusNotConnected));
        ASSERT_TRUE(awaitOnMain([&] { return adapter->reconnectionScheduled() && !adapter->isReading(); }));
        pass(InputAdapterSocket::kReconnectionInterval);
        ASSERT_TRUE(awaitOnMain([&] { return adapter->boundPort() == expected; }));
        EXPECT_EQ(adapter->status(), InputAdapterAbstract::kStatusConnecting);
    }
}

TEST_F(InputAdapterAHRS_G_MINITest, PublishingFollowsTheAirspeedSwitchAndTheErrorCode)
{
    makeAdapter(false, 1);
    adapter->setStatus(InputAdapterAbstract::kStatusConnected);
    struct Case {
        const char* what;
        bool disableSpeed;
        const char* sentence;
        bool airspeedValid, attitudeValid;
        double airspeed;
    } cases[] = {
        {"airspeed used", false, "$APENV1,97.2,3500,x,x,x,-394", true, false, 97.2 / 1.9438445},
        {"airspeed off", true, "$APENV1,97.2,3500,x,x,x,-394", false, false, 0},
        {"attitude", false, "$RPYL,10,-20,1800,5,0,10,0", true, true, 97.2 / 1.9438445},
        {"attitude with an error", false, "$RPYL,10,-20,1800,5,0,10,3", true, false, 97.2 / 1.9438445},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        adapter->setDisableSpeed(c.disableSpeed);
        adapter->parseMessage(NSString::stringWithUTF8String(c.sentence).get());
        ASSERT_TRUE(adapter->updateManager(fixture.manager.get()));
        const SensorsState state = fixture.manager->state();
        EXPECT_EQ(state.isAirspeedValid, c.airspeedValid);
        EXPECT_NEAR(state.airspeed, c.airspeed, 1e-9);
        EXPECT_NEAR(state.rawAirPressureAltitude, 3500 * 0.3048, 1e-9);
        EXPECT_TRUE(state.isPressureValid);
        EXPECT_TRUE(state.isRateOfClimbValid);
        EXPECT_EQ(state.isAttitudeValid, c.attitudeValid);
    }
    adapter->setStatus(InputAdapterAbstract::kStatusNotConnected);
    adapter->parseMessage(NSString::stringWithUTF8String("$RPYL,10,-20,1800,5,0,10,0").get());
    EXPECT_FALSE(adapter->updateManager(fixture.manager.get())) << "nothing published while not connected";
}
