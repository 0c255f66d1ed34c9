#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/notification/WeakRefObject.h"
#include "qlx/thread/ThreadTestSupport.h"

namespace {

class Target : public BaseObject {
public:
    BaseObject* handleRequest(BaseString* name, BaseObject* object, BaseObject* info) override
    {
        ++calls;
        lastName = name;
        lastObject = object;
        lastInfo = info;
        return answer;
    }
    uint32_t hash() const override { return 0xC0FFEE; }

    int calls = 0;
    BaseString* lastName = nullptr;
    BaseObject* lastObject = nullptr;
    BaseObject* lastInfo = nullptr;
    BaseObject* answer = nullptr;
};

TEST(WeakRefObject, ForwardsToItsTargetWithoutRetainingIt)
{
    BaseAutoreleasePool pool;
    auto target = adoptRef(new Target());
    auto answer = adoptRef(new BaseObject());
    target->answer = answer;
    auto reference = adoptRef(new WeakRefObject(target));
    EXPECT_EQ(target->retainCount(), 1);
    EXPECT_EQ(reference->target(), target.get());
    EXPECT_EQ(reference->hash(), 0xC0FFEEu);
    EXPECT_STREQ(reference->className(), "BaseObject");

    BaseString* name = BaseString::stringWithCString("A");
    auto object = adoptRef(new BaseObject());
    auto info = adoptRef(new BaseObject());
    EXPECT_EQ(reference->handleRequest(name, object, info), answer.get());
    EXPECT_EQ(target->calls, 1);
    EXPECT_EQ(target->lastName, name);
    EXPECT_EQ(target->lastObject, object.get());
    EXPECT_EQ(target->lastInfo, info.get());

    reference->clearTarget();
    EXPECT_EQ(reference->target(), nullptr);
    EXPECT_EQ(reference->handleRequest(name, object, info), nullptr);
    EXPECT_EQ(target->calls, 1);
    EXPECT_EQ(reference->hash(), 0u);

    // Going away leaves the target as it was.
    BaseObject::release(reference.take());
    EXPECT_EQ(target->retainCount(), 1);
}

TEST(WeakRefObject, ACallMayClearItsOwnReference)
{
    struct SelfClearing : BaseObject {
        WeakRefObject* reference = nullptr;
        int calls = 0;
        BaseObject* handleRequest(BaseString*, BaseObject*, BaseObject*) override
        {
            ++calls;
            reference->clearTarget();
            return this;
        }
    };
    auto target = adoptRef(new SelfClearing());
    auto reference = adoptRef(new WeakRefObject(target));
    target->reference = reference;
    EXPECT_EQ(reference->handleRequest(nullptr, nullptr, nullptr), target.get());
    EXPECT_EQ(reference->handleRequest(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(target->calls, 1);
}

TEST(WeakRefObject, ClearingWaitsForACallInProgressElsewhere)
{
    auto target = adoptRef(new BlockingResponder());
    auto reference = adoptRef(new WeakRefObject(target));
    std::thread caller([&] { reference->handleRequest(nullptr, nullptr, nullptr); });
    ASSERT_TRUE(target->entered.wait());
    TestSignal clearing;
    bool inCallWhenCleared = true;
    std::thread clearer([&] {
        clearing.raise();
        reference->clearTarget();
        inCallWhenCleared = target->inCall;
    });
    ASSERT_TRUE(clearing.wait());
    target->proceed.raise();
    clearer.join();
    caller.join();
    EXPECT_FALSE(inCallWhenCleared);
}

}  // namespace
