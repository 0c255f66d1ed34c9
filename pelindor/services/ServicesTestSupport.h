// What the tests of the online-services client and of its users share
// (header only, not part of the library): a simulated device with its own
// settings store, on the manual clock of the event loop's tests, whose
// services are the fake ones, and a recorder of the client's state texts.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pelindor/services/AccountCredentials.h"
#include "pelindor/services/FakeServicesTestSupport.h"
#include "pelindor/services/OnlineServicesDiscovery.h"
#include "pelindor/services/ServicesConfiguration.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/device/BaseDeviceIdentifier.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/eventloop/EventLoopTestSupport.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/remote/RemoteTestSupport.h"
#include "qlx/testing/BaseStringText.h"

// The state texts the client posts, in the order the main loop delivers them.
class StateRecorder : public BaseObject {
public:
    StateRecorder()
    {
        NotificationCenter::defaultCenter()->addObserver(
            this, baseString(OnlineServicesDiscovery::kStateDidChangeNotification));
    }
    ~StateRecorder() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }
    BaseObject* handleRequest(BaseString*, BaseObject* data, BaseObject*) override
    {
        auto* text = dynamic_cast<BaseString*>(
            BaseDictionary::objectForCStringKey(dynamic_cast<BaseDictionary*>(data), "message"));
        texts.push_back(textOf(text));
        return nullptr;
    }
    std::vector<std::string> texts;
};

class ServicesTest : public EventLoopTest {
protected:
    ServicesTest() { BaseDeviceIdentifier::sharedIdentifier()->setUniqueId(nullptr); }
    // Every client ends here, its queue's thread joined, while the clock and
    // the settings it uses still exist.
    ~ServicesTest() override
    {
        for (const BaseRef<OnlineServicesDiscovery>& client : clients_)
            client->shutdown();
    }

    // The settings point at the fake's host and hold the account (none when
    // `login` is null).
    void useServices(const FakeServices& fake, const char* login = nullptr, const char* password = nullptr)
    {
        useHost(fake.authority());
        ASSERT_TRUE(AccountCredentials::save(store.get(), baseString(login), baseString(password)));
    }
    void useHost(const std::string& authority)
    {
        store->setObjectForKey(baseString(authority), baseString(ServicesConfiguration::kServicesHostKey));
    }

    BaseRef<OnlineServicesDiscovery> newClient(int startFlag)
    {
        clients_.push_back(adoptRef(new OnlineServicesDiscovery(startFlag, store.get())));
        return clients_.back();
    }

    // Runs the main loop until the condition holds; false when the bound passed first.
    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kTestWaitBound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            loop->runOnce();
            std::this_thread::yield();
        }
        return true;
    }
    // Runs the main loop until `count` state texts were delivered.
    bool pumpStates(std::size_t count)
    {
        return pumpUntil([&] { return states.texts.size() >= count; });
    }

    TemporaryDevice device;
    // The meta-schema the services' schemas are checked against.
    BundledResources resources;
    BaseAutoreleasePool pool;
    BaseRef<BaseUserDefaults> store = adoptRef(new BaseUserDefaults(1));
    StateRecorder states;

private:
    std::vector<BaseRef<OnlineServicesDiscovery>> clients_;
};
