#include "app/sensors/InputAdapterXPlanePlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "app/sensors/SensorSourceTestSupport.h"
#include "app/sensors/SensorsTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/distant/DistantObjectsCenter.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/http/LoginManager.h"
#include "qlx/testing/BaseStringText.h"

namespace {

BaseDictionary* reply(std::initializer_list<std::pair<const char*, double>> values)
{
    auto* dictionary = new (0) BaseDictionary();
    for (const auto& [key, value] : values)
        dictionary->setObjectForCStringKey(new (0) BaseNumber(value), key);
    return dictionary;
}

// The plug-in's side of the login: the adapter's identity and the password
// setting's default, with no user name (the plug-in asks for none). Set on the
// process's login manager while it lives, cleared after. The texts it makes
// are autoreleased: its own pool owns them, the manager's lists hold them.
class PluginLogin {
public:
    PluginLogin()
    {
        BaseAutoreleasePool pool;
        LoginManager* manager = LoginManager::sharedManager(LoginManager::kCheckUserAgent | LoginManager::kCheckPassword);
        manager->removeAllUsers();
        manager->removeAllAllowedUserAgents();
        manager->addAllowedUserAgent(baseString(XPlaneComm::kUserAgent));
        (void)manager->addUser(nullptr, BaseMD5::md5OfString(baseString("")));
    }
    ~PluginLogin()
    {
        LoginManager* manager = LoginManager::sharedManager(LoginManager::kCheckUserAgent | LoginManager::kCheckPassword);
        manager->removeAllUsers();
        manager->removeAllAllowedUserAgents();
    }
    static bool checksUserNames()
    {
        return LoginManager::sharedManager(LoginManager::kCheckUserAgent | LoginManager::kCheckPassword)->checkFlags() &
               LoginManager::kCheckUserName;
    }
};

// The simulator's plug-in: a distant-object server announced as the plug-in's
// service, answering each request for data with one reply of fixed values.
class FakePlugin : public DistantObjectDelegate {
public:
    FakePlugin()
    {
        BaseAutoreleasePool pool;
        // The server names its type bare: it is announced as "_pelin_gps._tcp".
        server_ = retain(DistantObjectsCenter::createServer(0, baseString("Simulator"), baseString("pelin_gps"),
                                                           "127.0.0.1"));
        server_->setDeviceName(baseString("Simulator"));
        server_->setDelegate(this);
    }
    ~FakePlugin() override
    {
        stop();
        release(server_);
    }

    void didConnect(DistantObjectsCenter* endpoint) override
    {
        std::lock_guard guard(lock_);
        endpoints_.push_back(retain(endpoint));
        endpoint->setDelegate(this);
    }
    void didReceiveObject(BaseObject* object, DistantObjectsCenter* endpoint) override
    {
        auto* request = dynamic_cast<BaseDictionary*>(object);
        BaseString* command = request ? request->stringForCStringKey("cmd_id", nullptr) : nullptr;
        if (!command || command->view() != "1")
            return;
        endpoint->sendObject(reply({{"latitude", 46.5},
                                    {"longitude", 7.25},
                                    {"altitude", 1500},
                                    {"course", 95},
                                    {"speed", 55},
                                    {"verticalSpeed", 2.5},
                                    {"pitch", 4},
                                    {"roll", -12},
                                    {"yaw", 92},
                                    {"oilTemp", 85},
                                    {"engineRpm", 2350}}));
        ++replies;
    }
    void centerDidClose(DistantObjectsCenter*) override { ++closed; }

    // Closes the server and every connection; nothing is called after.
    void stop()
    {
        server_->setDelegate(nullptr);
        server_->close();
        std::vector<DistantObjectsCenter*> endpoints;
        {
            std::lock_guard guard(lock_);
            endpoints.swap(endpoints_);
        }
        for (DistantObjectsCenter* endpoint : endpoints) {
            endpoint->setDelegate(nullptr);
            endpoint->close();
            release(endpoint);
        }
    }

    std::atomic<int> replies {0};
    std::atomic<int> closed {0};

private:
    DistantObjectsCenter* server_;
    std::mutex lock_;
    std::vector<DistantObjectsCenter*> endpoints_;
};

}  // namespace

TEST(XPlaneCommTest, ThePasswordIsTheSettingOrTheDigestOfTheEmptyText)
{
    BaseAutoreleasePool pool;
    const std::string emptyDigest = "d41d8cd98f00b204e9800998ecf8427e";
    struct Case {
        const char* name;
        BaseObject* stored;
        std::string expected;
    } cases[] = {
        {"absent", nullptr, emptyDigest},
        {"set", baseString("5f4dcc3b5aa765d61d8327deb882cf99"), "5f4dcc3b5aa765d61d8327deb882cf99"},
        {"empty", baseString(""), emptyDigest},
        {"not a text", new (0) BaseNumber(12.0), emptyDigest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = BaseRef<BaseUserDefaults>::adopt(new BaseUserDefaults(0));
        if (c.stored)
            (void)store->setValueForKey(c.stored, baseString(XPlaneComm::kPasswordKey));
        EXPECT_EQ(std::string(XPlaneComm::loginPassword(store.get())->view()), c.expected);
    }
}

TEST(XPlaneCommTest, RepliesFillTheirSlotsAndKeepTheRest)
{
    BaseAutoreleasePool pool;
    int replies = 0;
    // Nothing listens there: no connection, the slots alone.
    auto comm = adoptRef(new XPlaneComm("127.0.0.1", freePort(SOCK_STREAM), [&] { ++replies; }));
    EXPECT_FALSE(comm->isConnected());
    EXPECT_EQ(comm->values().verticalSpeed, XPlaneComm::kNoValue);
    EXPECT_EQ(comm->values().airspeed, -1);

    comm->didReceiveObject(reply({{"latitude", 47.5}, {"longitude", 8.25}, {"yaw", 270}, {"fuelFlow", 0.01},
                                  {"tank1", 40}, {"engineRpm", 2400}}),
                           nullptr);
    comm->didReceiveObject(reply({{"latitude", 47.75}, {"longitude", 8.5}}), nullptr);
    comm->didReceiveObject(BaseString::stringWithCString("not a dictionary"), nullptr);
    EXPECT_EQ(replies, 2);
    const XPlaneComm::Values v = comm->values();
    EXPECT_EQ(v.latitude, 47.75);
    EXPECT_EQ(v.longitude, 8.5);
    EXPECT_EQ(v.yaw, 270) << "absent keys leave their slots";
    EXPECT_NEAR(v.engine[3], 13.2, 0.05) << "0.01 kg/s of fuel";
    EXPECT_EQ(v.engine[0], 40);
    EXPECT_EQ(v.engine[11], 2400);
    EXPECT_EQ(v.verticalSpeed, XPlaneComm::kNoValue);
}

TEST(XPlaneCommTest, TheClassIsASimulatorOffByDefault)
{
    const InputAdapterClass& c = InputAdapterXPlanePlugin::adapterClassObject();
    EXPECT_FALSE(c.defaultOn());
    EXPECT_TRUE(c.isSimulator());
    EXPECT_EQ(c.shortID(), "xplane");
}

TEST(InputAdapterXPlanePluginTest, ThePluginFeedsTheHubUntilItStopsThenTheDeviceTakesOver)
{
    ASSERT_FALSE(PluginLogin::checksUserNames()) << "the process's login manager was made asking for user names";
    PluginLogin login;
    SensorsFixture fixture;
    TemporaryRegistry registry;
    FakeAdapterClass& device = fixture.addSource("InputAdapterSystemGPS");
    storeSetting("locationSources", entries({sourceEntry("InputAdapterXPlanePlugin", true, true),
                                             sourceEntry("InputAdapterSystemGPS", true, true)}));
    auto plugin = BaseRef<FakePlugin>::adopt(new FakePlugin());
    fixture.makeManager();
    fixture.start();
    Ref<InputAdapterXPlanePlugin> adapter = InputAdapterXPlanePlugin::sharedAdapter();
    const SensorsManager::SourceList sources = fixture.manager->locationSources();
    ASSERT_NE(std::find(sources.begin(), sources.end(), adapter), sources.end());
    ASSERT_GT(adapter->status(), InputAdapterAbstract::kStatusStopped);
    device.adapter()->connect(true);
    device.adapter()->deliver([](SensorsState& s) {
        s.latitude = -33.9;
        s.isLocationValid = true;
    });

    // Discovery, login, polling and replies, each on the test's clock.
    ASSERT_TRUE(awaitCondition([&] {
        fixture.run(0.5);
        return fixture.manager->state().latitude == 46.5;
    }));
    SensorsState state = fixture.manager->state();
    EXPECT_EQ(state.longitude, 7.25);
    EXPECT_EQ(state.altitude, 1500);
    EXPECT_EQ(state.pitch, 4);
    EXPECT_EQ(state.roll, -12);
    EXPECT_EQ(state.trueHeading, 92);
    EXPECT_TRUE(state.ep.isValid);
    EXPECT_EQ(state.ep.oilTemp, 85);
    EXPECT_EQ(state.ep.engineRpm, 2350);
    EXPECT_TRUE(state.isRateOfClimbValid);
    EXPECT_EQ(adapter->status(), InputAdapterAbstract::kStatusConnected);
    Ref<InputAdapterAbstract> active = fixture.manager->getLocationSource();
    ASSERT_TRUE(active);
    EXPECT_TRUE(active->adapterClass().isSimulator());

    // The plug-in stops: the connection is let go, the device's position stands.
    plugin->stop();
    EXPECT_GT(plugin->replies, 0);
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
    EXPECT_TRUE(awaitOnMain([&] { return !adapter->isRunning(); }));
}

TEST(InputAdapterXPlanePluginTest, SwitchedOffWhileConnectedItClosesTheConnection)
{
    ASSERT_FALSE(PluginLogin::checksUserNames()) << "the process's login manager was made asking for user names";
    PluginLogin login;
    SensorsFixture fixture;
    TemporaryRegistry registry;
    storeSetting("locationSources", entries({sourceEntry("InputAdapterXPlanePlugin", true, true)}));
    auto plugin = BaseRef<FakePlugin>::adopt(new FakePlugin());
    fixture.makeManager();
    fixture.start();
    Ref<InputAdapterXPlanePlugin> adapter = InputAdapterXPlanePlugin::sharedAdapter();
    ASSERT_TRUE(awaitCondition([&] {
        fixture.run(0.5);
        return plugin->replies > 0 && adapter->status() == InputAdapterAbstract::kStatusConnected;
    }));

    // Stopped between polls, with replies still arriving: the connection
    // ends, the poller with it, and the plug-in sees the close.
    adapter->stopAdapter();
    EXPECT_EQ(adapter->comm(), nullptr);
    EXPECT_TRUE(awaitOnMain([&] { return !adapter->isRunning(); }));
    EXPECT_TRUE(awaitCondition([&] { return plugin->closed > 0; }));
    const int replies = plugin->replies;
    fixture.run(1);
    EXPECT_EQ(plugin->replies, replies) << "no request after the stop";
}
