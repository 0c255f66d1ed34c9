#include "qlx/eventloop/BaseEventLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/testing/NSStringText.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/CoreTestSupport.h"
#include "qlx/eventloop/BaseObject_Handler.h"
#include "qlx/eventloop/EventLoopTestSupport.h"
#include "qlx/eventloop/ObjC_Object_handler.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// A new dictionary {"k": value}, owned by the caller.
BaseRef<BaseDictionary> dataWith(const char* value)
{
    auto data = adoptRef(new BaseDictionary());
    data->setObjectForKey(baseString(value), baseString("k"));
    return data;
}

// One notification as an observer of either centre saw it.
struct Delivery {
    char centre;  // 'B' the base library's centre, 'P' the platform's
    std::string name;
    std::thread::id thread;
    // The original sender: on the platform side the base object inside the
    // BaseObject_Handler, on the base side the platform object inside the
    // ObjC_Object_handler, or the object itself when it is neither.
    const void* sender;
    bool bridged;       // the object was the bridge's handler
    std::string value;  // the data's "k" entry, "" when absent

    bool operator==(const Delivery&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Delivery& d)
{
    return out << d.centre << ":" << d.name << " sender=" << d.sender << (d.bridged ? " bridged" : "")
               << " k=" << d.value;
}

// Observes every name on both centres.
class BothCentres {
public:
    BothCentres() : observer_(adoptRef<BaseObject>(new BaseSide(*this)))
    {
        NotificationCenter::defaultCenter()->addObserver(observer_, BaseString::fromLiteral(""));
        NSNotificationCenter::defaultCenter()->addObserver(
            this, [this](NSNotification* notification) { recordPlatform(notification); }, nullptr, nullptr);
    }
    // The base side's registrations end as its last reference goes.
    ~BothCentres() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

    std::vector<Delivery> take()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return std::exchange(deliveries_, {});
    }
    // The base centre's deliveries only.
    std::vector<std::string> takeBaseNames()
    {
        std::vector<std::string> names;
        for (const Delivery& delivery : take())
            if (delivery.centre == 'B')
                names.push_back(delivery.name);
        return names;
    }

private:
    class BaseSide : public BaseObject {
    public:
        explicit BaseSide(BothCentres& owner) : owner_(owner) {}
        BaseObject* handleRequest(BaseString* name, BaseObject* data, BaseObject* sender) override
        {
            owner_.recordBase(name, data, sender);
            return nullptr;
        }

    private:
        BothCentres& owner_;
    };

    void add(Delivery delivery)
    {
        std::lock_guard<std::mutex> guard(lock_);
        deliveries_.push_back(std::move(delivery));
    }
    // The data comes as the object and the sender as the info; roles swapped
    // show as a wrong sender and missing data.
    void recordBase(BaseString* name, BaseObject* data, BaseObject* sender)
    {
        bool bridged = hasClassName(sender, "ObjC_Object_handler");
        const void* original =
            bridged ? static_cast<const void*>(static_cast<ObjC_Object_handler*>(sender)->object()) : sender;
        BaseString* value = hasClassName(data, "BaseDictionary")
                                ? static_cast<BaseDictionary*>(data)->stringForKey(baseString("k"), nullptr)
                                : nullptr;
        add({'B', name->cString(), std::this_thread::get_id(), original, bridged, value ? value->cString() : ""});
    }
    void recordPlatform(NSNotification* notification)
    {
        auto* handler = dynamic_cast<BaseObject_Handler*>(notification->object());
        const void* sender = handler ? static_cast<const void*>(handler->getBaseObject()) : notification->object();
        std::string value;
        if (notification->userInfo()) {
            if (auto* string =
                    dynamic_cast<NSString*>(notification->userInfo()->objectForKey(nsString("k").get()).get()))
                value = string->UTF8String();
        }
        add({'P', notification->name()->UTF8String(), std::this_thread::get_id(), sender, handler != nullptr, value});
    }
    static bool hasClassName(const BaseObject* object, const char* name) { return BaseObject::hasClassName(object, name); }

    BaseRef<BaseObject> observer_;
    std::mutex lock_;
    std::vector<Delivery> deliveries_;
};

using BaseEventLoopTest = EventLoopTest;

const std::thread::id mainThread = std::this_thread::get_id();

TEST_F(BaseEventLoopTest, AMainThreadPostReachesBothCentresInsideTheCall)
{
    BaseAutoreleasePool pool;
    BothCentres centres;
    auto sender = adoptRef(new BaseObject());
    auto data = dataWith("v");

    for (int wait : {0, 1}) {
        loop->postMessage(baseString("Now"), data, sender, wait);
        EXPECT_EQ(centres.take(), (std::vector<Delivery> {{'B', "Now", mainThread, sender.get(), false, "v"},
                                                          {'P', "Now", mainThread, sender.get(), true, "v"}}))
            << "wait " << wait;
    }
    loop->runOnce();
    EXPECT_TRUE(centres.take().empty()) << "nothing was queued";
}

TEST_F(BaseEventLoopTest, APostFromAnotherThreadIsDeliveredByTheNextTickOnTheMainThread)
{
    BaseAutoreleasePool pool;
    BothCentres centres;
    auto sender = adoptRef(new BaseObject());
    std::thread worker([&] {
        BaseAutoreleasePool workerPool;
        loop->postMessage(baseString("Later"), dataWith("w").get(), sender, 0);
    });
    worker.join();
    EXPECT_TRUE(centres.take().empty());

    loop->runOnce();
    EXPECT_EQ(centres.take(), (std::vector<Delivery> {{'B', "Later", mainThread, sender.get(), false, "w"},
                                                      {'P', "Later", mainThread, sender.get(), true, "w"}}));
}

TEST_F(BaseEventLoopTest, TheMainRunLoopTicksTheLoopEveryTenthOfASecond)
{
    BaseAutoreleasePool pool;
    BothCentres centres;
    NSRunLoop* mainRunLoop = NSRunLoop::mainRunLoop();
    auto postFromWorker = [&](const char* name) {
        std::thread worker([&] {
            BaseAutoreleasePool workerPool;
            loop->postMessage(baseString(name), nullptr, nullptr, 0);
        });
        worker.join();
    };
    // The tick timer, scheduled at program load, may be due earlier or later
    // than this test's clock (an earlier test ran the run loop on a clock of
    // its own): run until it has ticked once, so that its next tick is at most
    // 0.1 s away. The manual clock makes each step instant.
    postFromWorker("Sync");
    for (int step = 0; step < 1000 && centres.takeBaseNames().empty(); ++step)
        mainRunLoop->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(10).get());

    postFromWorker("Ticked");
    mainRunLoop->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.11).get());
    EXPECT_EQ(centres.takeBaseNames(), (std::vector<std::string> {"Ticked"}));
}

TEST_F(BaseEventLoopTest, DelaysCountFromTheWholeSecondOfPosting)
{
    struct Case {
        double postedAt;   // fraction of a second after the case's whole second
        double delay;
        double lastQuiet;  // the last tick that delivers nothing, after the whole second
        double delivered;  // the tick that delivers it
    };
    const Case cases[] = {
        {0.9, 0.5, 0.99, 1.0},
        {0.1, 2.0, 1.99, 2.0},
        {0.5, 0.0, 0.5, 0.5},  // no delay, but posted elsewhere than on the main thread: the next tick
    };
    BaseAutoreleasePool pool;
    BothCentres centres;
    double second = kNoon;
    for (const Case& c : cases) {
        second += 10;
        setWallTime(second + c.postedAt);
        std::thread poster([&] {
            BaseAutoreleasePool posterPool;
            loop->postMessageAfterDelay(baseString("Delayed"), nullptr, nullptr, c.delay);
        });
        poster.join();
        if (c.lastQuiet < c.delivered) {
            setWallTime(second + c.lastQuiet);
            loop->runOnce();
            EXPECT_TRUE(centres.take().empty()) << "delay " << c.delay << " posted at +" << c.postedAt;
        }
        setWallTime(second + c.delivered);
        loop->runOnce();
        EXPECT_EQ(centres.takeBaseNames(), (std::vector<std::string> {"Delayed"}))
            << "delay " << c.delay << " posted at +" << c.postedAt;
    }

    // Posted on the main thread, a delay queues the message all the same.
    loop->postMessageAfterDelay(baseString("DelayedOnMain"), nullptr, nullptr, 1);
    EXPECT_TRUE(centres.take().empty());
    setWallTime(second + 11);
    loop->runOnce();
    EXPECT_EQ(centres.takeBaseNames(), (std::vector<std::string> {"DelayedOnMain"}));
}

TEST_F(BaseEventLoopTest, MessagesOfEqualDueTimeAreDeliveredInPostingOrder)
{
    BaseAutoreleasePool pool;
    BothCentres centres;
    std::thread worker([&] {
        BaseAutoreleasePool workerPool;
        loop->postMessageAfterDelay(baseString("first"), nullptr, nullptr, 1);
        loop->postMessage(baseString("second"), nullptr, nullptr, 0);
        loop->postMessageAfterDelay(baseString("third"), nullptr, nullptr, 1);
        loop->postMessage(baseString("fourth"), nullptr, nullptr, 0);
        loop->postMessage(baseString("fifth"), nullptr, nullptr, 0);
    });
    worker.join();

    loop->runOnce();
    EXPECT_EQ(centres.takeBaseNames(), (std::vector<std::string> {"second", "fourth", "fifth"}));
    setWallTime(kNoon + 1);
    loop->runOnce();
    EXPECT_EQ(centres.takeBaseNames(), (std::vector<std::string> {"first", "third"}));
}

TEST_F(BaseEventLoopTest, AWaitingPosterResumesOnlyOnceATickHasTakenItsMessage)
{
    BaseAutoreleasePool pool;
    BothCentres centres;
    auto data = dataWith("waited");
    std::atomic<bool> returned {false};
    TestSignal resumed;
    std::thread worker([&] {
        BaseAutoreleasePool workerPool;
        loop->postMessage(baseString("Waited"), data, nullptr, 1);
        returned = true;
        resumed.raise();
    });
    // Tick until a tick takes the message: up to and including that tick's
    // start, the poster has not resumed.
    std::vector<Delivery> delivered;
    ASSERT_TRUE(eventually([&] {
        EXPECT_FALSE(returned) << "resumed before a tick took the message";
        loop->runOnce();
        delivered = centres.take();
        return !delivered.empty();
    }));
    EXPECT_TRUE(resumed.wait());
    worker.join();
    EXPECT_EQ(delivered, (std::vector<Delivery> {{'B', "Waited", mainThread, nullptr, false, "waited"},
                                                 {'P', "Waited", mainThread, nullptr, true, "waited"}}));
}

TEST_F(BaseEventLoopTest, StoppingAWorkerThatWaitsOnTheLoopEndsItsWait)
{
    BaseAutoreleasePool pool;
    BothCentres centres;
    auto data = dataWith("left");
    TestSignal gaveUp;
    auto worker = adoptRef(new TestWorker([&](TestWorker&) {
        BaseAutoreleasePool bodyPool;
        loop->postMessage(baseString("Abandoned"), data, nullptr, 1);
        gaveUp.raise();
    }));
    ASSERT_TRUE(worker->start());
    ASSERT_TRUE(eventually([&] { return data->retainCount() == 2; }));

    // The loop does not tick while its thread is held in the join (done
    // elsewhere, so that a deadlock fails the test instead of hanging it).
    auto stopping = std::async(std::launch::async, [&] { return worker->stop(); });
    ASSERT_EQ(stopping.wait_for(kTestWaitBound), std::future_status::ready);
    EXPECT_TRUE(stopping.get());
    EXPECT_TRUE(gaveUp.wait());

    // The message is not lost: the next tick delivers it.
    EXPECT_TRUE(centres.take().empty());
    loop->runOnce();
    EXPECT_EQ(centres.takeBaseNames(), (std::vector<std::string> {"Abandoned"}));
}

TEST_F(BaseEventLoopTest, EachRouteReachesItsCentres)
{
    struct Case {
        int route;
        std::vector<char> centres;
    };
    const Case cases[] = {
        {BaseEventLoop::kRoutePlatform, {'P'}},
        {BaseEventLoop::kRouteBase, {'B'}},
        {BaseEventLoop::kRouteBoth, {'B', 'P'}},
    };
    BaseAutoreleasePool pool;
    BothCentres centres;
    auto sender = adoptRef(new BaseObject());
    auto data = dataWith("routed");
    for (const Case& c : cases) {
        loop->dispatchNotification(baseString("Routed"), data, sender, c.route);
        std::vector<char> reached;
        for (const Delivery& delivery : centres.take()) {
            reached.push_back(delivery.centre);
            EXPECT_EQ(delivery.sender, sender.get());
            EXPECT_EQ(delivery.value, "routed");
            EXPECT_EQ(delivery.bridged, delivery.centre == 'P');
        }
        EXPECT_EQ(reached, c.centres) << "route " << c.route;
    }

    // Data that is not a dictionary gives the platform notification no user info.
    loop->dispatchNotification(baseString("Odd"), baseString("not a dictionary"), nullptr,
                               BaseEventLoop::kRoutePlatform);
    EXPECT_EQ(centres.take(), (std::vector<Delivery> {{'P', "Odd", mainThread, nullptr, true, ""}}));
}

TEST_F(BaseEventLoopTest, ABaseCentrePostReachesThePlatformCentreOnceOnThePostingThread)
{
    BaseAutoreleasePool pool;
    BothCentres centres;
    auto sender = adoptRef(new BaseObject());
    std::thread::id postingThread;
    std::thread worker([&] {
        BaseAutoreleasePool workerPool;
        postingThread = std::this_thread::get_id();
        NotificationCenter::defaultCenter()->postNotification(baseString("Direct"), dataWith("d").get(), sender,
                                                              nullptr);
    });
    worker.join();
    EXPECT_EQ(centres.take(), (std::vector<Delivery> {{'B', "Direct", postingThread, sender.get(), false, "d"},
                                                      {'P', "Direct", postingThread, sender.get(), true, "d"}}));
    loop->runOnce();
    EXPECT_TRUE(centres.take().empty());
}

TEST_F(BaseEventLoopTest, APlatformNotificationReachesTheBaseCentreOnceOnThePostingThread)
{
    BaseAutoreleasePool pool;
    BothCentres centres;
    auto object = makeRef<NSObject>();
    std::thread::id postingThread;
    std::thread worker([&] {
        BaseAutoreleasePool workerPool;
        postingThread = std::this_thread::get_id();
        auto userInfo = NSMutableDictionary::dictionaryWithCapacity(2);
        userInfo->setObject(nsString("native"), nsString("k"));
        userInfo->setObject(NSNull::null(), nsString("nothing"));
        NSNotificationCenter::defaultCenter()->postNotificationName(nsString("Native"), object, userInfo);
        NSNotificationCenter::defaultCenter()->postNotificationName(nsString("Bare"), nullptr, nullptr);
    });
    worker.join();
    EXPECT_EQ(centres.take(), (std::vector<Delivery> {{'B', "Native", postingThread, object.get(), true, "native"},
                                                      {'P', "Native", postingThread, object.get(), false, "native"},
                                                      {'B', "Bare", postingThread, nullptr, false, ""},
                                                      {'P', "Bare", postingThread, nullptr, false, ""}}));

    // The bridge's own notifications are not handed back.
    auto handler = makeRef<BaseObject_Handler>();
    NSNotificationCenter::defaultCenter()->postNotificationName(nsString("Own"), handler, nullptr);
    EXPECT_EQ(centres.take(), (std::vector<Delivery> {{'P', "Own", mainThread, nullptr, true, ""}}));
}

TEST_F(BaseEventLoopTest, EveryTickFirstEmptiesTheLoopsOwnPool)
{
    // No pool of the test's own: the loop's pool takes what the main thread
    // autoreleases.
    new (0) CountedObject();
    EXPECT_EQ(CountedObject::live, 1);
    loop->runOnce();
    EXPECT_EQ(CountedObject::live, 0);
}

}  // namespace
