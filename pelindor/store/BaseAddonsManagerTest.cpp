// The add-on manager: how a catalogue resource is queued, the wait for a
// running login before the "addons" service is reached, and the logout.
#include "pelindor/store/BaseAddonsManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelindor/store/AddonServices.h"
#include "pelindor/store/StoreTestSupport.h"
#include "qlx/client/RequestedItem.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseException.h"
#include "qlx/remote/BaseInstance.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Online services whose login runs for a given number of naps.
class ScriptedServices : public AddonServices {
public:
    // Length of the scripted login in naps. With 3, discoveryState() answers 1 while naps is 0, 1
    // or 2, and 0 from the third nap on, so the fake moves forward only when the manager naps.
    int napsOfLogin = 0;
    bool loggedInAfterLogin = true;
    BaseInstance* service = nullptr;
    bool throwOnService = false;
    int naps = 0;

    int discoveryState() override { return naps < napsOfLogin ? 1 : 0; }
    // Both conditions must hold: with napsOfLogin at 1000 the answer is still false after thirty
    // naps, whatever loggedInAfterLogin says.
    bool isLoggedIn() override { return naps >= napsOfLogin && loggedInAfterLogin; }
    BaseInstance* getService(BaseString* name) override
    {
        EXPECT_EQ(textOf(name), "addons");
        if (throwOnService) {
            // The exception is thrown as a pointer, so only a handler for BaseException* (or a
            // base pointer) catches it. The text under "reason" is what the last check of the
            // service test looks for.
            auto* exception = new BaseException();
            exception->setObjectForCStringKey(baseString("no route"), "reason");
            throw exception;
        }
        return service;
    }
    bool logout() override { return true; }
};

// The manager is a shared instance that outlives each test, so the fixture lends it the fake
// services and a nap that only counts, and takes both back at the end. No real time passes while a
// login is awaited.
class BaseAddonsManagerTest : public ::testing::Test {
protected:
    BaseAddonsManagerTest()
    {
        manager->setServices(&services);
        manager->setNap([this](double seconds) {
            EXPECT_EQ(seconds, 1.0);
            ++services.naps;
        });
    }
    ~BaseAddonsManagerTest() override
    {
        // The body of the destructor runs before the members are destroyed. Without these two
        // calls the manager would keep a pointer to the dead services and a callback that captured
        // a dead fixture.
        manager->setServices(nullptr);
        manager->setNap([](double) {});
    }

    // Declared first and therefore destroyed last, so autoreleased objects outlive the store
    // folders and the services.
    BaseAutoreleasePool pool;
    StoreFolders store;
    ScriptedServices services;
    BaseAddonsManager* manager = BaseAddonsManager::sharedInstance();
};

TEST_F(BaseAddonsManagerTest, AResourceIsQueuedIntoTheTemporaryFolderUnderItsKey)
{
    const struct {
        TableCatalog::Item resource;
        const char* prefix;
        const char* local;  // null: nothing queued
        const char* name;   // null: empty information
    } cases[] = {
        {{{"key", "ch.quorvik.osm.alps.n"}, {"name", "North%20part.hpk"}, {"hash", "aa"}, {"path", "http://h/f/n.hpk"}},
         "Alps", "ch.quorvik.osm.alps.n.hpk", "Alps North part.hpk"},
        {{{"key", "ch.quorvik.osm.alps.s"}, {"name", "Alps+south.hpk"}, {"hash", "aa"}, {"path", "http://h/s.hpk"}},
         "Alps", "ch.quorvik.osm.alps.s.hpk", "Alps south.hpk"},
        {{{"key", "ch.quorvik.osm.alps.w"}, {"name", "West.hpk"}, {"hash", "aa"}, {"path", "http://h/w.hpk"}},
         nullptr, "ch.quorvik.osm.alps.w.hpk", "West.hpk"},
        {{{"key", "ch.quorvik.osm.alps.q"}, {"hash", "aa"}, {"path", "http://h/q.hpk"}}, "Alps",
         "ch.quorvik.osm.alps.q.hpk", nullptr},
        {{{"key", "ch.quorvik.osm.alps.h"}, {"name", "H"}, {"path", "http://h/h.hpk"}}, "Alps", nullptr, nullptr},
        {{{"key", "ch.quorvik.osm.alps.p"}, {"name", "P"}, {"hash", "aa"}}, "Alps", nullptr, nullptr},
        // Keys and extensions that would name another file are refused.
        {{{"key", "../../etc/x"}, {"name", "X"}, {"hash", "aa"}, {"path", "http://h/x.hpk"}}, "Alps", nullptr, nullptr},
        {{{"key", ".."}, {"name", "X"}, {"hash", "aa"}, {"path", "http://h/x.hpk"}}, "Alps", nullptr, nullptr},
        {{{"key", "ch.quorvik.osm.a b"}, {"name", "X"}, {"hash", "aa"}, {"path", "http://h/x.hpk"}}, "Alps", nullptr,
         nullptr},
        {{{"key", "ch.quorvik.osm.z"}, {"name", "X"}, {"hash", "aa"}, {"path", "http://h/x.h%2fpk"}}, "Alps", nullptr,
         nullptr},
        {{{"key", "ch.quorvik.osm.y"}, {"name", "X"}, {"hash", "aa"}, {"path", "http://h/noextension"}}, "Alps",
         nullptr, nullptr},
    };
    BaseCurlDownloadQueue* queue = BaseCurlDownloadQueue::sharedQueue();
    for (const auto& c : cases) {
        // The queue is shared by the process. Emptying it for each row makes a count of 0 or 1 the
        // result of that row alone.
        queue->removeAllItems();
        manager->enqueueResourceDownload(TableCatalog::item(c.resource), c.prefix ? baseString(c.prefix) : nullptr,
                                         true, baseString("ch.quorvik.osm.alps"));
        const std::string label = c.resource.at("key");
        if (!c.local) {
            EXPECT_EQ(queue->count(), 0u) << label;
            continue;
        }
        ASSERT_EQ(queue->count(), 1u) << label;
        RequestedItem* item = queue->itemAtIndex(0);
        EXPECT_EQ(textOf(item->localPath()), store.path("tmp/") + c.local) << label;
        EXPECT_EQ(textOf(item->checksum()), "aa") << label;
        auto* information = dynamic_cast<BaseDictionary*>(item->information());
        ASSERT_NE(information, nullptr) << label;
        // A resource without a name is still queued, but its information dictionary stays empty,
        // so there is no name, key or add-on to compare.
        if (!c.name) {
            EXPECT_EQ(information->count(), 0u) << label;
            continue;
        }
        // The shown name is decoded and gets the prefix unless it already starts with it:
        // "North%20part.hpk" becomes "Alps North part.hpk", while "Alps+south.hpk" becomes "Alps
        // south.hpk". A null prefix leaves "West.hpk" as it is.
        EXPECT_EQ(textOf(information->stringForCStringKey("name", nullptr)), c.name) << label;
        EXPECT_EQ(textOf(information->stringForCStringKey("key", nullptr)), label);
        EXPECT_EQ(textOf(information->stringForCStringKey("addon", nullptr)), "ch.quorvik.osm.alps");
    }
}

TEST_F(BaseAddonsManagerTest, TheServiceIsReachedOnceTheLoginEndsOrAfterThirtyNaps)
{
    BaseInstance* addons = new (0) BaseInstance();
    const struct {
        int napsOfLogin;
        bool loggedIn;
        BaseInstance* service;
        bool throws;
        int naps;
        bool found;
        const char* error;
    } cases[] = {
        {0, true, addons, false, 0, true, ""},
        {3, true, addons, false, 3, true, ""},
        {0, false, addons, false, 0, false, "addon_error_not_connected"},
        // A login still running after thirty naps: the flag is read as it is.
        {1000, true, addons, false, 30, false, "addon_error_not_connected"},
        {0, true, nullptr, false, 0, false, "addon_error_service_not_found"},
    };
    for (const auto& c : cases) {
        // Assigning a fresh object resets naps to 0 while the address stays the same, so the
        // pointer given to the manager in the fixture remains valid.
        services = ScriptedServices();
        services.napsOfLogin = c.napsOfLogin;
        services.loggedInAfterLogin = c.loggedIn;
        services.service = c.service;
        BaseString* error = nullptr;
        BaseInstance* service = manager->addonsService(&error);
        EXPECT_EQ(service != nullptr, c.found) << c.napsOfLogin;
        EXPECT_EQ(services.naps, c.naps) << c.napsOfLogin;
        // A successful call must leave the error null, which is compared here as an empty text.
        EXPECT_EQ(error ? textOf(error) : "", c.error) << c.napsOfLogin;
    }
    services = ScriptedServices();
    services.throwOnService = true;
    BaseString* error = nullptr;
    EXPECT_EQ(manager->addonsService(&error), nullptr);
    ASSERT_NE(error, nullptr);
    // The exception must not escape addonsService: it returns null, and the reason has to appear
    // somewhere in the error text, whatever surrounds it.
    EXPECT_NE(textOf(error).find("no route"), std::string::npos);
}

} // namespace
