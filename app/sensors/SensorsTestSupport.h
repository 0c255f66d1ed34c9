// What the sensors manager tests share (header only, not part of the
// library): a fresh device and manager under a lockstep clock, notification
// counters of both centres, and the stored source layout.
#pragma once

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/sensors/InputAdapterSystemGPS.h"
#include "app/sensors/InputAdapterTestSupport.h"
#include "platform/testing/LockstepClock.h"
#include "app/sensors/SensorsManager.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/storage/StoragePaths.h"

// Counts the posts of chosen names in the base library's centre.
class BaseNotificationCounter : public BaseObject {
public:
    explicit BaseNotificationCounter(const char* name) : name_(BaseString::stringWithCString(name))
    {
        BaseObject::retain(name_);
        NotificationCenter::defaultCenter()->addObserver(this, name_);
    }
    ~BaseNotificationCounter() override
    {
        NotificationCenter::defaultCenter()->removeObserverFromAllNames(this);
        BaseObject::release(name_);
    }
    BaseObject* handleRequest(BaseString*, BaseObject* data, BaseObject*) override
    {
        ++count;
        if (auto* payload = dynamic_cast<BaseDictionary*>(data))
            last = {BaseDictionary::doubleForCStringKey(payload, "latitude", NAN),
                    BaseDictionary::doubleForCStringKey(payload, "longitude", NAN),
                    BaseDictionary::doubleForCStringKey(payload, "ground_speed", NAN)};
        return nullptr;
    }

    int count = 0;
    std::vector<double> last;  // latitude, longitude, ground speed of the last payload

private:
    BaseString* name_;
};

// Counts the posts of chosen names in the platform centre.
class PlatformNotificationCounter {
public:
    // Only the posts with `object` as their object when one is given.
    explicit PlatformNotificationCounter(std::vector<std::string> names, const NSObject* object = nullptr)
    {
        for (const std::string& name : names)
            NSNotificationCenter::defaultCenter()->addObserver(
                this,
                [this, name](NSNotification* notification) {
                    ++counts[name];
                    infos[name] = notification->userInfo();
                },
                NSString::stringWithUTF8String(name.c_str()).get(), object);
    }
    ~PlatformNotificationCounter() { NSNotificationCenter::defaultCenter()->removeObserver(this); }
    PlatformNotificationCounter(const PlatformNotificationCounter&) = delete;
    PlatformNotificationCounter& operator=(const PlatformNotificationCounter&) = delete;

    std::map<std::string, int> counts;
    std::map<std::string, Ref<NSDictionary>> infos;
};

inline Ref<NSDictionary> sourceEntry(const std::string& className, bool on, bool standard)
{
    Ref<NSMutableDictionary> entry = NSMutableDictionary::dictionaryWithCapacity(3);
    entry->setObject(NSString::stringWithUTF8String(className.c_str()), NSString::stringWithUTF8String("class"));
    entry->setObject(NSNumber::numberWithBool(on), NSString::stringWithUTF8String("on"));
    entry->setObject(NSNumber::numberWithBool(standard), NSString::stringWithUTF8String("standard"));
    return entry;
}

inline Ref<NSArray> entries(std::initializer_list<Ref<NSDictionary>> list)
{
    Ref<NSMutableArray> array = NSMutableArray::arrayWithCapacity(list.size());
    for (const Ref<NSDictionary>& entry : list)
        array->addObject(entry);
    return array;
}

inline void storeSetting(const char* key, Ref<NSObject> value)
{
    NSUserDefaults::standardUserDefaults()->setObject(std::move(value), NSString::stringWithUTF8String(key));
}

// A fresh device, resources and clock for each test; the manager is made
// by the test (after it registered its stand-in sources).
class SensorsFixture {
public:
    SensorsFixture()
    {
        PlatformClock::setCurrent(&clock);
        // The magnetic model reads the bundle's "WMM.COF".
        StoragePaths::setResourcesPath(BaseString::stringWithCString("../../resources"));
        // The process's device GPS starts each test with nothing pending (an
        // earlier test may have stopped it, which leaves its reset values to
        // hand over at the next walk).
        InputAdapterSystemGPS::sharedAdapter()->setDirty(false);
    }
    ~SensorsFixture()
    {
        manager.reset();
        // The notifications the manager posted may hold it in autoreleased
        // objects: draining them lets it go (and stops its thread) now, while
        // its sources still exist.
        pool.reset();
        // Delayed posts (status changes are announced again 2 s later) go now.
        clock.advance(3);
        while (loop->runOnce()) {
        }
        PlatformClock::setCurrent(nullptr);
    }
    SensorsFixture(const SensorsFixture&) = delete;
    SensorsFixture& operator=(const SensorsFixture&) = delete;

    void makeManager() { manager = makeRef<SensorsManager>(); }
    // A stand-in source class, registered until the fixture ends (after the manager).
    FakeAdapterClass& addSource(std::string name, FakeAdapterTraits traits = {})
    {
        classes.push_back(std::make_unique<FakeAdapterClass>(std::move(name), traits));
        return *classes.back();
    }

    // Moves the clock in small steps; at each, the sensors thread (once
    // started) walks what came due, then the main run loop runs.
    void run(double seconds, double step = 1.0 / 64)
    {
        for (double done = 0; done < seconds - 1e-9; done += step) {
            clock.advance(step);
            if (threadStarted())
                clock.settle(1);
            while (loop->runOnce()) {
            }
        }
    }
    // Runs the clock as run does until the condition holds; false when it
    // still does not after ten seconds of real time, however busy the
    // machine is.
    bool runUntil(const std::function<bool()>& condition, double step = 1.0 / 64)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            run(step, step);
        }
        return true;
    }
    bool threadStarted() const { return manager && started; }
    // Runs up to the start of the manager (1 s after it was made).
    void start()
    {
        run(1.0);
        started = true;
        clock.settle(1);
    }

    std::optional<BaseAutoreleasePool> pool {std::in_place};
    TemporaryDevice device;
    LockstepClock clock;
    NSRunLoop* const loop = NSRunLoop::mainRunLoop();
    std::vector<std::unique_ptr<FakeAdapterClass>> classes;
    Ref<SensorsManager> manager;
    bool started = false;
};
