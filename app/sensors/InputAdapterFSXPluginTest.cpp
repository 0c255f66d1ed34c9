#include "app/sensors/InputAdapterFSXPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/sensors/InputAdapterRegistry.h"
#include "app/sensors/SensorSourceTestSupport.h"
#include "app/sensors/SensorsTestSupport.h"
#include "platform/dnssd/DNSSD.h"

namespace {

void registered(DNSSDRef, DNSSDFlags, DNSSDError, const char*, const char*, const char*, void*) {}

// An announcement of the simulator's service at 127.0.0.1:port while it lives.
class Announcement {
public:
    Announcement(const char* name, uint16_t port)
    {
        if (dnssdRegister(&ref_, 0, 0, name, InputAdapterFSXPlugin::kServiceType, nullptr, nullptr, htons(port), 0,
                          nullptr, registered, nullptr) == kDNSSDNoError)
            (void)dnssdProcessResult(ref_);
    }
    ~Announcement() { dnssdRefDeallocate(ref_); }

private:
    DNSSDRef ref_ = nullptr;
};

// The simulator's side: answers each request with the next reply (longer
// than the stream's binary probe, so only the first is lost to it).
class FakeSimulator {
public:
    FakeSimulator()
    {
        thread_ = std::thread([this] {
            if (!server_.accept())
                return;
            accepted_ = true;
            std::string pending;
            while (!stop_) {
                std::string bytes = server_.receive();
                if (bytes.empty())
                    continue;
                pending += bytes;
                for (std::size_t end; (end = pending.find("\r\n\r\n")) != std::string::npos;) {
                    requests_.push_back(pending.substr(0, end + 4));
                    pending.erase(0, end + 4);
                    std::string reply = "{\"ts\": " + std::to_string(1000.0 + sent_) +
                                        ", \"lat\": 47.25, \"lon\": 8.5, \"alt\": 500, \"gs\": 60, \"tc\": 270, "
                                        "\"roll\": -3, \"pitch\": 2, \"yaw\": 265}";
                    if (!server_.send(reply + "\r\n\r\n"))
                        return;
                    ++sent_;
                }
            }
        });
    }
    ~FakeSimulator() { stop(); }
    void stop()
    {
        stop_ = true;
        server_.shutdownClient();
        if (thread_.joinable())
            thread_.join();
        server_.close();
    }
    uint16_t port() const { return server_.port(); }
    bool accepted() const { return accepted_; }
    int sent() const { return sent_; }
    // The first request (the thread is stopped when this is read).
    std::string firstRequest() const { return requests_.empty() ? std::string() : requests_.front(); }

private:
    LoopbackServer server_;
    std::thread thread_;
    std::atomic<bool> stop_ {false}, accepted_ {false};
    std::atomic<int> sent_ {0};
    std::vector<std::string> requests_;
};

class InputAdapterFSXPluginTest : public testing::Test {
protected:
    SensorsFixture fixture;
};

}  // namespace

TEST_F(InputAdapterFSXPluginTest, RepliesArePublishedAsThePluginsRulesSay)
{
    fixture.makeManager();
    auto adapter = makeRef<InputAdapterFSXPlugin>();
    adapter->setManager(fixture.manager.get());
    auto reply = [&](const char* text) {
        adapter->parseMessage(NSString::stringWithUTF8String(text).get());
        return adapter->updateManager(fixture.manager.get());
    };

    // Time stamps 0.5 s apart move the published position every second reply.
    std::vector<double> published;
    for (int i = 0; i < 6; ++i) {
        const std::string text = "{\"ts\": " + std::to_string(5000 + 0.5 * i) + ", \"lat\": " + std::to_string(i) +
                                 ", \"lon\": 1, \"gs\": 50}\r\n\r\n";
        ASSERT_TRUE(reply(text.c_str()));
        published.push_back(fixture.manager->state().latitude);
    }
    EXPECT_EQ(published, (std::vector<double> {0, 0, 2, 2, 4, 4}));
    EXPECT_EQ(fixture.manager->state().speed, 50);

    // "lat" without "lon": longitude 0.
    ASSERT_TRUE(reply("{\"ts\": 9000, \"lat\": 12}"));
    EXPECT_EQ(fixture.manager->state().latitude, 12);
    EXPECT_EQ(fixture.manager->state().longitude, 0);

    // No "as" after a reset: no airspeed, no pressure; no "roll": no attitude.
    adapter->resetValues();
    fixture.manager->updateState([](SensorsState& s) { s.airspeed = 33; });
    ASSERT_TRUE(reply("{\"ts\": 9100, \"lat\": 12, \"lon\": 3}"));
    EXPECT_EQ(fixture.manager->state().airspeed, 33);
    EXPECT_FALSE(fixture.manager->state().isPressureValid);
    EXPECT_FALSE(fixture.manager->state().isAttitudeValid);

    ASSERT_TRUE(reply("{\"as\": 40, \"palt\": 1200, \"roll\": 10, \"pitch\": -5, \"yaw\": 90}"));
    SensorsState state = fixture.manager->state();
    EXPECT_EQ(state.airspeed, 40);
    EXPECT_NEAR(state.rawAirPressureAltitude, 1200, 1e-9);
    EXPECT_TRUE(state.isPressureValid);
    EXPECT_EQ(state.roll, 10);
    EXPECT_EQ(state.pitch, -5);
    EXPECT_EQ(state.trueHeading, 90);
    EXPECT_TRUE(state.isAttitudeValid);

    // Not JSON, not an object, or a number that is not finite: nothing changes.
    for (const char* text : {"garbage\r\n\r\n", "[1, 2]", "{\"lat\": nan}"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(reply(text));
    }
}

TEST_F(InputAdapterFSXPluginTest, OffByDefaultAndAFakeOfItsNameLeavesTheRealClassBehind)
{
    const InputAdapterClass& real = InputAdapterFSXPlugin::adapterClassObject();
    EXPECT_FALSE(real.defaultOn());
    EXPECT_TRUE(real.isSimulator());
    {
        FakeAdapterClass fake("InputAdapterFSXPlugin");
        EXPECT_EQ(InputAdapterRegistry::sharedRegistry().classNamed("InputAdapterFSXPlugin"), &fake);
    }
    EXPECT_EQ(InputAdapterRegistry::sharedRegistry().classNamed("InputAdapterFSXPlugin"), &real);
}

TEST_F(InputAdapterFSXPluginTest, TheLastAnnouncedSimulatorFeedsTheHubUntilItStopsThenTheDeviceTakesOver)
{
    TemporaryRegistry registry;
    FakeAdapterClass& device = fixture.addSource("InputAdapterSystemGPS");
    storeSetting("locationSources", entries({sourceEntry("InputAdapterFSXPlugin", true, true),
                                             sourceEntry("InputAdapterSystemGPS", true, true)}));
    FakeSimulator simulator;
    LoopbackServer stale;  // announced first, never answers
    Announcement first("Old simulator", stale.port());
    Announcement last("Simulator", simulator.port());
    fixture.makeManager();
    fixture.start();
    Ref<InputAdapterFSXPlugin> adapter = InputAdapterFSXPlugin::sharedAdapter();
    const SensorsManager::SourceList sources = fixture.manager->locationSources();
    ASSERT_NE(std::find(sources.begin(), sources.end(), adapter), sources.end());
    ASSERT_GT(adapter->status(), InputAdapterAbstract::kStatusStopped);
    device.adapter()->connect(true);
    device.adapter()->deliver([](SensorsState& s) {
        s.latitude = -33.9;
        s.isLocationValid = true;
    });

    // Discovery (the detector looks every 5 s), connection, polling, replies.
    // (The discovery thread waits on the test's clock too, so the walks are
    // awaited rather than counted.)
    ASSERT_TRUE(awaitCondition([&] {
        fixture.run(0.5);
        return fixture.manager->state().latitude == 47.25;
    }));
    EXPECT_EQ(adapter->inputPort(), simulator.port()) << "the last announcement";
    EXPECT_EQ(fixture.manager->state().latitude, 47.25);
    EXPECT_EQ(fixture.manager->state().pitch, 2);
    Ref<InputAdapterAbstract> active = fixture.manager->getLocationSource();
    ASSERT_TRUE(active);
    EXPECT_TRUE(active->adapterClass().isSimulator());

    // The simulator stops: the connection is lost, the device's position stands.
    simulator.stop();
    EXPECT_EQ(simulator.firstRequest(), "{\"cmd\"=\"getdata\"}\r\n\r\n");
    ASSERT_TRUE(awaitCondition([&] {
        fixture.run(0.5);
        return adapter->status() != InputAdapterAbstract::kStatusConnected;
    }));
    device.adapter()->deliver([](SensorsState& s) {
        s.latitude = -33.9;
        s.isLocationValid = true;
    });
    EXPECT_TRUE(awaitCondition([&] {
        fixture.run(0.5);
        return fixture.manager->state().latitude == -33.9;
    }));
    EXPECT_EQ(fixture.manager->getLocationSource().get(), device.adapter());

    adapter->stopAdapter();
    EXPECT_TRUE(awaitOnMain([&] { return !adapter->isReading(); }));
}
