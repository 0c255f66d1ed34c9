#include "qlx/net/ServicesDetector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/net/NetTestSupport.h"

namespace {

BaseDictionary* publicationOptions(const char* type, const char* name)
{
    auto* options = new (0) BaseDictionary();
    options->setCStringForCStringKey(type, "MDNS_SERVICE_TYPE");
    options->setCStringForCStringKey(name, "MDNS_SERVICE_NAME");
    return options;
}

// "name@host:port" for each instance.
std::vector<std::string> describe(BaseArray* instances)
{
    std::vector<std::string> texts;
    for (BaseObject* item : BaseArray::Iterator(instances)) {
        auto* instance = static_cast<BaseDictionary*>(item);
        BaseString* text = BaseString::stringWithFormat(
            "%S@%S:%S", instance->stringForCStringKey("mdns_service_name", nullptr),
            instance->stringForCStringKey("mdns_host", nullptr), instance->stringForCStringKey("mdns_port", nullptr));
        texts.emplace_back(text->cString());
    }
    return texts;
}

// The lists "MDNS_SERVICES_LIST_CHANGED" carried, as delivered on the main thread.
class ListChanges : public BaseObject {
public:
    ListChanges() { NotificationCenter::defaultCenter()->addObserver(this, BaseString::constantString("MDNS_SERVICES_LIST_CHANGED")); }
    ~ListChanges() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }

    BaseObject* handleRequest(BaseString*, BaseObject* payload, BaseObject*) override
    {
        auto* data = dynamic_cast<BaseDictionary*>(payload);
        BaseString* type = data ? data->stringForCStringKey("type", nullptr) : nullptr;
        auto* services = data ? dynamic_cast<BaseArray*>(data->objectForCStringKey("services")) : nullptr;
        changes.push_back((type ? std::string(type->cString()) : "(no type)") + " " + std::to_string(services ? services->count() : -1));
        return nullptr;
    }
    std::vector<std::string> changes;
};

// A process of its own that listens and publishes; it tells its port, and
// withdraws when told "withdraw".
std::unique_ptr<ChildProcess> publishingProcess(const char* type, const char* name)
{
    return std::make_unique<ChildProcess>([=](ChildProcess& self) {
        BaseAutoreleasePool pool;
        auto* server = new IOSocketTCP();
        server->setAddress("127.0.0.1", 0);
        server->setOptions(publicationOptions(type, name), 0);
        self.send(server->listen() ? std::to_string(server->localPort()) : "failed");
        if (self.receive() == "withdraw") {
            server->close();
            BaseObject::release(server);
            self.send("withdrawn");
            self.receive();
        }
    });
}

class ServicesDetectorTest : public testing::Test {
protected:
    // The event loop belongs to the main thread: made here first.
    ServicesDetectorTest() { BaseEventLoop::mainLoop(); }
    ~ServicesDetectorTest() override
    {
        detector->stop();
        // Delivers what the detector posted and no tick of the test took, so
        // that it cannot reach the observers of a later test.
        BaseEventLoop::mainLoop()->runOnce();
    }

    std::vector<std::string> instances()
    {
        BaseAutoreleasePool inner;
        return describe(detector->instancesCopy());
    }
    bool awaitInstances(const std::vector<std::string>& expected)
    {
        return awaitCondition([&] { return instances() == expected; });
    }

    BaseAutoreleasePool pool;
    TemporaryRegistry registry;
    BaseRef<ServicesDetector> detector = adoptRef(new ServicesDetector(BaseString::fromLiteral("_pelin_sync._tcp")));
};

}  // namespace

TEST_F(ServicesDetectorTest, FindsAServerOfAnotherProcessAndSeesItLeave)
{
    if (!forkedChildMayStartThreads())
        GTEST_SKIP() << "ThreadSanitizer cannot follow a child that starts threads in a process that has some; run alone";
    // Forked before any thread of this test starts.
    auto publisher = publishingProcess("pelin_sync", "Desk");
    const std::optional<std::string> port = publisher->receive();
    ASSERT_TRUE(port && *port != "failed");

    ListChanges changes;
    ASSERT_TRUE(detector->start());
    EXPECT_STREQ(detector->className(), "ServicesDetector");
    ASSERT_TRUE(awaitInstances({"Desk@localhost:" + *port}));
    // Posted from the detector's thread: delivered by the main thread's tick.
    EXPECT_TRUE(awaitCondition([&] {
        BaseEventLoop::mainLoop()->runOnce();
        return !changes.changes.empty();
    }));
    EXPECT_EQ(changes.changes.front(), "_pelin_sync._tcp 1");

    publisher->send("withdraw");
    ASSERT_EQ(publisher->receive(), "withdrawn");
    EXPECT_TRUE(awaitInstances({}));
    EXPECT_TRUE(awaitCondition([&] {
        BaseEventLoop::mainLoop()->runOnce();
        return changes.changes.back() == "_pelin_sync._tcp 0";
    }));
}

TEST_F(ServicesDetectorTest, FindsServersOfItsOwnProcessInTheOrderTheyCame)
{
    ASSERT_TRUE(detector->start());
    ListeningSocket first(publicationOptions("pelin_sync", "First"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(awaitInstances({"First@localhost:" + std::to_string(first->localPort())}));
    ListeningSocket other(publicationOptions("http", "Web"));
    ListeningSocket second(publicationOptions("pelin_sync", "Second"));
    ASSERT_TRUE(second);
    EXPECT_TRUE(awaitInstances({"First@localhost:" + std::to_string(first->localPort()),
                                "Second@localhost:" + std::to_string(second->localPort())}));
    first->unpublishService();
    EXPECT_TRUE(awaitInstances({"Second@localhost:" + std::to_string(second->localPort())}));
}

TEST_F(ServicesDetectorTest, StopsAndCanStartAgain)
{
    ASSERT_TRUE(detector->start());
    EXPECT_FALSE(detector->start());
    EXPECT_TRUE(detector->stop());
    EXPECT_FALSE(detector->isStarted());
    EXPECT_TRUE(detector->stop());

    ListeningSocket server(publicationOptions("pelin_sync", "Later"));
    ASSERT_TRUE(detector->start());
    EXPECT_TRUE(awaitInstances({"Later@localhost:" + std::to_string(server->localPort())}));
}

TEST_F(ServicesDetectorTest, AMalformedTypeDoesNotStart)
{
    auto bad = adoptRef(new ServicesDetector(BaseString::fromLiteral("pelin sync")));
    EXPECT_FALSE(bad->start());
    EXPECT_FALSE(bad->isStarted());
    auto none = adoptRef(new ServicesDetector(nullptr));
    EXPECT_FALSE(none->start());
}
