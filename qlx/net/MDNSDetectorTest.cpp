#include "qlx/net/MDNSDetector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSRunLoop.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/net/NetTestSupport.h"

namespace {

std::string field(const NSDictionary* service, const char* key)
{
    const auto* value = dynamic_cast<const NSString*>(service->objectForKey(NSString::stringWithUTF8String(key).get()).get());
    return value ? value->UTF8String() : "(not a string)";
}

// "name@host:port" for each service of the list.
std::vector<std::string> describe(const NSArray* list)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < list->count(); ++i) {
        const auto* service = dynamic_cast<const NSDictionary*>(list->objectAtIndex(i).get());
        texts.push_back(service ? field(service, "name") + "@" + field(service, "host") + ":" + field(service, "port")
                                : "(not a dictionary)");
    }
    return texts;
}

class ChangeCounter : public BaseObject {
public:
    ChangeCounter() { NotificationCenter::defaultCenter()->addObserver(this, BaseString::constantString("MDNS_SERVICES_LIST_CHANGED")); }
    ~ChangeCounter() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }
    BaseObject* handleRequest(BaseString*, BaseObject*, BaseObject*) override
    {
        ++count;
        return nullptr;
    }
    // Ticks the event loop until one more change arrived.
    bool awaitNext()
    {
        const int seen = count;
        return awaitCondition([&] {
            BaseEventLoop::mainLoop()->runOnce();
            return count > seen;
        });
    }
    int count = 0;
};

class MDNSDetectorTest : public testing::Test {
protected:
    MDNSDetectorTest()
    {
        PlatformClock::setCurrent(&clock);
        BaseEventLoop::mainLoop();
    }
    ~MDNSDetectorTest() override { PlatformClock::setCurrent(nullptr); }

    // Runs this thread's run loop through five seconds of the test's clock.
    static void runFiveSeconds()
    {
        NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(5.0).get());
    }

    ManualClock clock;
    BaseAutoreleasePool pool;
    TemporaryRegistry registry;
};

}  // namespace

TEST_F(MDNSDetectorTest, TheListFollowsTheDetectorAtEachCheck)
{
    Ref<MDNSDetector> detector(new MDNSDetector(NSString::stringWithUTF8String("_pelin_gps._tcp").get()));
    EXPECT_TRUE(detector->getInstancesCopy()->count() == 0);

    ChangeCounter changes;
    auto* options = new (0) BaseDictionary();
    options->setCStringForCStringKey("pelin_gps", "MDNS_SERVICE_TYPE");
    options->setCStringForCStringKey("GPS box", "MDNS_SERVICE_NAME");
    ListeningSocket server(options);
    ASSERT_TRUE(server);
    const std::string expected = "GPS box@localhost:" + std::to_string(server->localPort());

    // The detector below has it now; the list follows at the next check.
    ASSERT_TRUE(changes.awaitNext());
    EXPECT_TRUE(describe(detector->getInstancesCopy().get()).empty());
    runFiveSeconds();
    Ref<NSArray> list = detector->getInstancesCopy();
    ASSERT_EQ(describe(list.get()), std::vector<std::string> {expected});

    // Nothing changed: the list is not rebuilt.
    runFiveSeconds();
    EXPECT_EQ(detector->getInstancesCopy()->objectAtIndex(0).get(), list->objectAtIndex(0).get());

    server->unpublishService();
    ASSERT_TRUE(changes.awaitNext());
    runFiveSeconds();
    EXPECT_TRUE(describe(detector->getInstancesCopy().get()).empty());
}

TEST_F(MDNSDetectorTest, ReleasingTheDetectorStopsItsTimerAndThread)
{
    auto* detector = new MDNSDetector(NSString::stringWithUTF8String("_pelin_gps._tcp").get());
    Ref<MDNSDetector> held(detector);
    held = nullptr;
    // The timer no longer reaches the freed detector.
    runFiveSeconds();
    runFiveSeconds();
}
