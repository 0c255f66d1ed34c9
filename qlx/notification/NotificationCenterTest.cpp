/*
 * Exercises the process-wide centre through observers that log, count or block their calls. The
 * single-threaded tests post and compare the log, which shows both who was called and in what
 * order. The threaded ones either post in bulk while observers come and go, or hold one delivery
 * open with signals while another thread removes or releases its observer. As the tests share one
 * centre, each must end its registrations before it returns, which happens when its observers are
 * destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/testing/BaseStringText.h"
#include "qlx/thread/ThreadTestSupport.h"

namespace {

NotificationCenter* center()
{
    return NotificationCenter::defaultCenter();
}

// A record of deliveries, "<tag>:<name>", across threads.
class Log {
public:
    void add(const std::string& entry)
    {
        std::lock_guard<std::mutex> guard(lock_);
        entries_.push_back(entry);
    }
    // Empties the record as it returns it, so each check sees only the deliveries made since the
    // previous one.
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return std::exchange(entries_, {});
    }

private:
    std::mutex lock_;
    std::vector<std::string> entries_;
};

// Records each delivery, may act during it, and ends its registrations
// first thing when destroyed.
class Recorder : public BaseObject {
public:
    Recorder(const char* tag, Log& log) : tag_(tag), log_(log) {}
    // The members are destroyed after this body, so a call that is still running during the
    // removal finds the tag and the callback intact.
    ~Recorder() override { center()->removeObserverFromAllNames(this); }

    BaseObject* handleRequest(BaseString* name, BaseObject*, BaseObject*) override
    {
        // Logged before the callback runs, so whatever a nested post records comes after the entry
        // of the delivery that caused it.
        log_.add(tag_ + ":" + name->cString());
        if (onRequest)
            onRequest(name);
        return this;
    }

    // Runs on the posting thread, inside the delivery; left empty, the recorder only logs.
    std::function<void(BaseString*)> onRequest;

private:
    std::string tag_;
    // Held by reference, so a test declares its log before its recorders and the log is destroyed
    // after them.
    Log& log_;
};

// Posts with no object, no info and no origin; a null origin means a real event loop, if one is
// set, is handed the post too.
void post(const char* text)
{
    center()->postNotification(baseString(text), nullptr, nullptr, nullptr);
}

TEST(NotificationCenter, IsOneSharedInstance)
{
    EXPECT_NE(center(), nullptr);
    EXPECT_EQ(center(), NotificationCenter::defaultCenter());
}

// Registrations built from a script, then one post of "A".
TEST(NotificationCenter, DeliversToTheObserversOfTheNameThenOfAllNames)
{
    enum Op { Add, Remove, RemoveFromAll };
    struct Step {
        Op op;
        int observer;  // index into x, y; -1 for a null observer
        const char* name;  // null for a null name
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    // In the first case x registers for all names before y and x register for "A". The pass for
    // "A" still comes first and gives y, x; the pass for all names then adds x again, so x appears
    // twice.
    const Case cases[] = {
        {"observers of the name in registration order, then of all names",
         {{Add, 0, ""}, {Add, 1, "A"}, {Add, 0, "A"}},
         {"y:A", "x:A", "x:A"}},
        {"registering twice delivers once", {{Add, 0, "A"}, {Add, 0, "A"}}, {"x:A"}},
        {"removed from the name, still an observer of all names",
         {{Add, 0, "A"}, {Add, 0, ""}, {Remove, 0, "A"}},
         {"x:A"}},
        {"removed from all names", {{Add, 0, "A"}, {Add, 0, ""}, {Add, 1, "A"}, {RemoveFromAll, 0, nullptr}}, {"y:A"}},
        {"removing what was never registered changes nothing", {{Add, 1, "A"}, {Remove, 0, "A"}, {Remove, 0, "B"}}, {"y:A"}},
        {"other names are not delivered", {{Add, 0, "B"}}, {}},
        {"null observers and names are ignored",
         {{Add, -1, "A"}, {Add, 0, nullptr}, {Remove, -1, "A"}, {Remove, 0, nullptr}, {RemoveFromAll, -1, nullptr}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BaseAutoreleasePool pool;
        Log log;
        // Made afresh for each case: their destruction at the end of the round ends the
        // registrations, so none carries over into the next case.
        auto x = adoptRef(new Recorder("x", log));
        auto y = adoptRef(new Recorder("y", log));
        BaseObject* observers[] = {x.get(), y.get()};
        for (const Step& step : c.steps) {
            BaseObject* observer = step.observer < 0 ? nullptr : observers[step.observer];
            BaseString* stepName = step.name ? baseString(step.name) : nullptr;
            switch (step.op) {
            case Add:
                center()->addObserver(observer, stepName);
                break;
            case Remove:
                center()->removeObserver(observer, stepName);
                break;
            case RemoveFromAll:
                center()->removeObserverFromAllNames(observer);
                break;
            }
        }
        post("A");
        EXPECT_EQ(log.take(), c.expected);
    }
}

TEST(NotificationCenter, PassesTheObjectAndInfoAndIgnoresANullName)
{
    BaseAutoreleasePool pool;
    struct Seen : BaseObject {
        BaseObject* object = nullptr;
        BaseObject* info = nullptr;
        int calls = 0;
        ~Seen() override { center()->removeObserverFromAllNames(this); }
        BaseObject* handleRequest(BaseString*, BaseObject* o, BaseObject* i) override
        {
            object = o;
            info = i;
            ++calls;
            // Recorder returns itself and this one returns null; the centre ignores the result, so
            // both are valid.
            return nullptr;
        }
    };
    auto seen = adoptRef(new Seen());
    center()->addObserver(seen, baseString(""));
    auto object = adoptRef(new BaseObject());
    auto info = adoptRef(new BaseObject());
    center()->postNotification(baseString("A"), object, info, nullptr);
    EXPECT_EQ(seen->calls, 1);
    EXPECT_EQ(seen->object, object.get());
    EXPECT_EQ(seen->info, info.get());

    center()->postNotification(nullptr, object, info, nullptr);
    // The observer is registered for all names, so a post that got past the null check would have
    // raised the count to 2.
    EXPECT_EQ(seen->calls, 1);
}

// Each pass walks the observers registered when it began.
TEST(NotificationCenter, ObserversMayChangeRegistrationsDuringDelivery)
{
    BaseAutoreleasePool pool;
    Log log;
    auto x = adoptRef(new Recorder("x", log));
    // A plain pointer, because the test gives up its only reference from inside the delivery.
    auto* y = new Recorder("y", log);
    auto z = adoptRef(new Recorder("z", log));
    auto w = adoptRef(new Recorder("w", log));
    center()->addObserver(x, baseString("A"));
    center()->addObserver(y, baseString("A"));
    center()->addObserver(y, baseString(""));
    center()->addObserver(z, baseString(""));

    // x removes itself, destroys y (whose registrations end with it) and
    // adds w: y is never called, w only from the next pass on.
    x->onRequest = [&](BaseString*) {
        // x leaves first, so this callback cannot run in the second post, where it would release y
        // again.
        center()->removeObserver(x, baseString("A"));
        BaseObject::release(y);
        center()->addObserver(w, baseString("A"));
    };
    post("A");
    // The pass for "A" took the array x, y; y's reference was cleared before its turn and is
    // skipped, and w is not in that array. The array for all names is fetched afterwards and holds
    // only z.
    EXPECT_EQ(log.take(), (std::vector<std::string> {"x:A", "z:A"}));
    post("A");
    // The array for "A" now holds w alone, as both x and y are gone from it.
    EXPECT_EQ(log.take(), (std::vector<std::string> {"w:A", "z:A"}));
}

TEST(NotificationCenter, ObserversMayPostFromWithinDelivery)
{
    BaseAutoreleasePool pool;
    Log log;
    auto x = adoptRef(new Recorder("x", log));
    auto y = adoptRef(new Recorder("y", log));
    center()->addObserver(x, baseString("A"));
    center()->addObserver(x, baseString("B"));
    center()->addObserver(y, baseString("B"));
    x->onRequest = [&](BaseString* posted) {
        // x observes "B" as well, so without this check its own post would call it again without
        // end.
        if (posted->view() == "A")
            post("B");
    };
    post("A");
    // The nested post completes within x's call: x:A is logged, then "B" reaches x and y in
    // registration order. y is not registered for "A", so nothing follows.
    EXPECT_EQ(log.take(), (std::vector<std::string> {"x:A", "x:B", "y:B"}));
}

// The seam to the event loop: a fake loop records what it is handed.
Log* handedOff = nullptr;
// These are globals because the hand-off is a plain function pointer, which cannot carry a test's
// local state.
BaseObject* fakeLoop = nullptr;
const BaseObject* handedObject = nullptr;
const BaseObject* handedInfo = nullptr;

void recordHandOff(BaseObject* eventLoop, BaseString* handedName, BaseObject* object, BaseObject* info)
{
    // Writes to the same log as the recorders, so the order of observers and hand-off can be
    // checked; the prefix tells whether the expected loop was passed.
    handedOff->add(std::string(eventLoop == fakeLoop ? "loop:" : "other:") + handedName->cString());
    handedObject = object;
    handedInfo = info;
}

TEST(NotificationCenter, HandsPostsToTheEventLoopExceptItsOwn)
{
    BaseAutoreleasePool pool;
    Log log;
    auto loop = adoptRef(new BaseObject());
    handedOff = &log;
    fakeLoop = loop;
    auto x = adoptRef(new Recorder("x", log));
    center()->addObserver(x, baseString("A"));
    // The process's own loop, if an earlier test made it, is put back after,
    // also when a check fails.
    struct Reinstall {
        BaseObject* loop;
        NotificationHandOff handOff;
        ~Reinstall() { center()->setEventLoop(loop, handOff); }
    } reinstall {center()->eventLoop(), center()->eventLoopHandOff()};

    center()->setEventLoop(nullptr, nullptr);
    post("A");
    EXPECT_EQ(log.take(), (std::vector<std::string> {"x:A"}));

    center()->setEventLoop(loop, recordHandOff);
    EXPECT_EQ(center()->eventLoop(), loop.get());
    post("A");
    post("Unobserved");
    center()->postNotification(baseString("A"), nullptr, nullptr, loop);
    center()->postNotification(nullptr, nullptr, nullptr, nullptr);
    // The first post gives x:A and loop:A, the second only loop:Unobserved. The third has the loop
    // as its origin and so reaches x alone, and the null name yields nothing.
    EXPECT_EQ(log.take(), (std::vector<std::string> {"x:A", "loop:A", "loop:Unobserved", "x:A"}));

    // The data (object) and the sender (info) are handed on in their places.
    auto data = adoptRef(new BaseObject());
    auto sender = adoptRef(new BaseObject());
    center()->postNotification(baseString("Unobserved"), data, sender, nullptr);
    EXPECT_EQ(log.take(), (std::vector<std::string> {"loop:Unobserved"}));
    EXPECT_EQ(handedObject, data.get());
    EXPECT_EQ(handedInfo, sender.get());

    // The hand-off is taken out before the globals are reset below, since recordHandOff
    // dereferences the log pointer.
    center()->setEventLoop(nullptr, nullptr);
    post("A");
    EXPECT_EQ(log.take(), (std::vector<std::string> {"x:A"}));
    handedOff = nullptr;
    fakeLoop = nullptr;
}

// An observer that notices a call after its destruction began.
class Watchful : public BaseObject {
public:
    explicit Watchful(std::atomic<int>& violations) : violations_(violations) {}
    ~Watchful() override
    {
        center()->removeObserverFromAllNames(this);
        // Set only once the removal has returned: a call that was already running until then is
        // allowed and must not count as a violation.
        alive_ = false;
    }
    BaseObject* handleRequest(BaseString*, BaseObject*, BaseObject*) override
    {
        if (!alive_)
            ++violations_;
        return nullptr;
    }

private:
    std::atomic<bool> alive_ {true};
    // Lives in the test, so violations can still be read after the observers that reported them
    // are destroyed.
    std::atomic<int>& violations_;
};

// Several threads post at once while observers come and go: every post is
// delivered on its own thread to each steady observer exactly once, and no
// observer is called once its destruction has begun.
TEST(NotificationCenter, DeliversOnThePostingThreadWhilePostsComeFromSeveralThreads)
{
    constexpr int kPosters = 4;
    constexpr int kPosts = 400;
    // Each posting thread stores its own token here and posts it as the object. A delivery on
    // another thread would compare the object with that thread's value, which is null or a
    // different token. Being static, it can be used from the local struct below.
    static thread_local const BaseObject* postingAs = nullptr;

    struct Counter : BaseObject {
        // Atomic because the four posting threads call the same counter at once.
        std::atomic<int> calls {0};
        std::atomic<int> elsewhere {0};
        ~Counter() override { center()->removeObserverFromAllNames(this); }
        BaseObject* handleRequest(BaseString*, BaseObject* object, BaseObject*) override
        {
            ++calls;
            if (object != postingAs)
                ++elsewhere;
            return nullptr;
        }
    };
    BaseAutoreleasePool pool;
    auto named = adoptRef(new Counter());
    auto all = adoptRef(new Counter());
    center()->addObserver(named, baseString("Tick"));
    center()->addObserver(all, baseString(""));

    std::atomic<bool> posting {true};
    std::atomic<int> violations {0};
    std::thread churn([&] {
        BaseAutoreleasePool pool;
        while (posting) {
            auto* passing = new Watchful(violations);
            center()->addObserver(passing, baseString("Tick"));
            center()->addObserver(passing, baseString(""));
            // Drops the only reference right after registering, so posts on other threads race
            // with both the registration and the destruction.
            BaseObject::release(passing);
        }
    });
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&] {
            BaseAutoreleasePool pool;
            auto token = adoptRef(new BaseObject());
            postingAs = token;
            for (int i = 0; i < kPosts; ++i)
                center()->postNotification(baseString("Tick"), token, nullptr, nullptr);
        });
    }
    for (std::thread& poster : posters)
        poster.join();
    // Cleared only after the posters are joined, so observers keep coming and going for as long as
    // posts are made.
    posting = false;
    churn.join();

    // Four threads with 400 posts each make 1600 calls. Each counter is registered under one name
    // only, so a lost or doubled delivery would change its total.
    EXPECT_EQ(named->calls, kPosters * kPosts);
    EXPECT_EQ(all->calls, kPosters * kPosts);
    EXPECT_EQ(named->elsewhere, 0);
    EXPECT_EQ(all->elsewhere, 0);
    EXPECT_EQ(violations, 0);
}

// Removal waits for a call to the observer in progress on another thread, so
// an observer that ends its registrations in its destructor is never called
// while it is being destroyed.
TEST(NotificationCenter, RemovalWaitsForADeliveryInProgressElsewhere)
{
    BaseAutoreleasePool pool;
    auto slow = adoptRef(new BlockingResponder());
    center()->addObserver(slow, baseString("Slow"));
    std::thread poster([] {
        BaseAutoreleasePool posterPool;
        post("Slow");
    });
    // From here on the delivery is known to be inside the observer and stays there until `proceed`
    // is raised.
    ASSERT_TRUE(slow->entered.wait());
    TestSignal removing;
    // Starts as true, so the check at the end holds only if the remover really wrote false after
    // its removal returned.
    bool inCallWhenRemoved = true;
    std::thread remover([&] {
        // Raised before the removal, which cannot return while the delivery is held; signalling
        // after it would leave both threads waiting for each other.
        removing.raise();
        center()->removeObserverFromAllNames(slow);
        inCallWhenRemoved = slow->inCall;
    });
    ASSERT_TRUE(removing.wait());
    slow->proceed.raise();
    remover.join();
    poster.join();
    EXPECT_FALSE(inCallWhenRemoved);
}

// Observers that never end their registrations themselves: the centre ends
// them when the last reference goes.
class Forgetful : public BaseObject {
public:
    explicit Forgetful(std::atomic<int>& calls) : calls_(calls) {}
    // Records whether a call was still running when destruction began. There is no removal here,
    // so the test relies on the centre's hook alone.
    ~Forgetful() override { destroyedInCall = inCall.load(); }

    BaseObject* handleRequest(BaseString*, BaseObject*, BaseObject*) override
    {
        inCall = true;
        ++calls_;
        if (holdCalls) {
            entered.raise();
            proceed.wait();
        }
        inCall = false;
        return nullptr;
    }

    // Off by default, so calls run straight through; when on, a call stops between the two signals
    // until the test lets it go.
    std::atomic<bool> holdCalls {false};
    TestSignal entered;
    TestSignal proceed;
    std::atomic<bool> inCall {false};
    // Static, because it is read after the object is gone. Each destruction overwrites it.
    static inline std::atomic<bool> destroyedInCall {false};

private:
    std::atomic<int>& calls_;
};

TEST(NotificationCenter, AReleasedObserverIsNeverCalledAgain)
{
    BaseAutoreleasePool pool;
    std::atomic<int> calls {0};
    auto* forgetful = new Forgetful(calls);
    center()->addObserver(forgetful, baseString("Gone"));
    center()->addObserver(forgetful, baseString(""));
    Log log;
    auto witness = adoptRef(new Recorder("w", log));
    center()->addObserver(witness, baseString("Gone"));
    post("Gone");
    // One post makes two calls, since the observer is registered for "Gone" and for all names.
    EXPECT_EQ(calls, 2);

    BaseObject::release(forgetful);
    post("Gone");
    // A name that only the registration for all names could have matched, so the count also shows
    // that this registration ended.
    post("Other");
    EXPECT_EQ(calls, 2);
    // The witness got both posts of "Gone", which shows that the second was really delivered while
    // the released observer was left out.
    EXPECT_EQ(log.take(), (std::vector<std::string> {"w:Gone", "w:Gone"}));
}

TEST(NotificationCenter, AnObserverReleasedDuringADeliveryElsewhereGoesOnlyAfterIt)
{
    BaseAutoreleasePool pool;
    std::atomic<int> calls {0};
    auto* forgetful = new Forgetful(calls);
    // Set before registering, so the first delivery is certain to be held.
    forgetful->holdCalls = true;
    center()->addObserver(forgetful, baseString("Held"));
    std::thread poster([] {
        BaseAutoreleasePool posterPool;
        post("Held");
    });
    ASSERT_TRUE(forgetful->entered.wait());
    TestSignal releasing;
    std::thread releaser([&] {
        releasing.raise();
        // The last reference goes while the poster is inside the call; the destructor must not
        // start until that call has ended.
        BaseObject::release(forgetful);
    });
    ASSERT_TRUE(releasing.wait());
    forgetful->proceed.raise();
    releaser.join();
    poster.join();
    // Read after both joins, when the destructor has run and the delivery is over.
    EXPECT_FALSE(Forgetful::destroyedInCall);
    EXPECT_EQ(calls, 1);
}

}  // namespace
