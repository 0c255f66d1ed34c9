#include "app/sensors/InputAdapterAbstract.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/NSThread.h"

#include "app/sensors/InputAdapterTestSupport.h"
#include "app/sensors/SensorsTestSupport.h"

namespace {

class InputAdapterAbstractTest : public testing::Test, protected SensorsFixture {
protected:
    InputAdapterAbstractTest()
    {
        makeManager();
        adapter->setManager(manager.get());
    }
    bool entryOn(const NSDictionary* entry)
    {
        return dynamic_cast<NSNumber*>(entry->objectForKey(NSString::stringWithUTF8String("on").get()).get())
            ->boolValue();
    }

    FakeAdapterClass& source = addSource("TestSource", {.defaultOn = false});
    FakeAdapter* const adapter = source.adapter();
};

TEST_F(InputAdapterAbstractTest, StartingRegistersWithTheManagerWhichTakesThePendingValuesAtOnce)
{
    adapter->deliver([](SensorsState& s) { s.latitude = 12; });
    EXPECT_TRUE(adapter->startAdapter());
    EXPECT_EQ(adapter->status(), InputAdapterAbstract::kStatusNotConnected);
    EXPECT_EQ(adapter->updates(), 1);
    EXPECT_FALSE(adapter->dirty());
    EXPECT_EQ(manager->state().latitude, 12);
}

TEST_F(InputAdapterAbstractTest, StartAndStopActOnlyFromTheirOwnStates)
{
    adapter->startAdapter();
    adapter->setStatus(InputAdapterAbstract::kStatusConnecting);
    EXPECT_TRUE(adapter->startAdapter());
    EXPECT_EQ(adapter->status(), InputAdapterAbstract::kStatusConnecting);

    adapter->connect(true, true, true);
    adapter->stopAdapter();
    EXPECT_EQ(adapter->status(), InputAdapterAbstract::kStatusStopped);
    EXPECT_FALSE(adapter->locationValid());
    EXPECT_FALSE(adapter->attitudeValid());
    EXPECT_FALSE(adapter->pressureValid());

    PlatformNotificationCounter heard({kInputAdapterStatusChangedNotification}, adapter);
    adapter->stopAdapter();
    EXPECT_EQ(heard.counts[kInputAdapterStatusChangedNotification], 0);
}

TEST_F(InputAdapterAbstractTest, AStatusChangeIsAnnouncedTwiceTwoSecondsApart)
{
    PlatformNotificationCounter heard({kInputAdapterStatusChangedNotification}, adapter);
    adapter->setStatus(InputAdapterAbstract::kStatusStopped);
    EXPECT_EQ(heard.counts[kInputAdapterStatusChangedNotification], 0);

    adapter->setStatus(InputAdapterAbstract::kStatusConnected);
    EXPECT_EQ(heard.counts[kInputAdapterStatusChangedNotification], 1);
    clock.advance(1.9);
    while (loop->runOnce()) {
    }
    EXPECT_EQ(heard.counts[kInputAdapterStatusChangedNotification], 1);
    clock.advance(0.2);
    while (loop->runOnce()) {
    }
    EXPECT_EQ(heard.counts[kInputAdapterStatusChangedNotification], 2);
}

TEST_F(InputAdapterAbstractTest, AStatusSetFromAnotherThreadIsAnnouncedOnTheMainThread)
{
    bool onMain = false;
    NSNotificationCenter::defaultCenter()->addObserver(
        &onMain, [&](NSNotification*) { onMain = NSThread::isMainThread(); },
        NSString::stringWithUTF8String(kInputAdapterStatusChangedNotification).get(), adapter);
    std::thread connecting([&] { adapter->setStatus(InputAdapterAbstract::kStatusConnecting); });
    // The caller waits for the announcement, so run the main loop until it is through.
    while (adapter->status() != InputAdapterAbstract::kStatusConnecting || !onMain)
        loop->runOnce();
    connecting.join();
    NSNotificationCenter::defaultCenter()->removeObserver(&onMain);
    EXPECT_TRUE(onMain);
}

TEST_F(InputAdapterAbstractTest, SettingsAndImagesFollowTheStatus)
{
    struct Case {
        int status;
        bool on;
        const char* image;
    } cases[] = {{0, false, "st_gray.png"},  {1, true, "st_red.png"}, {2, true, "st_orange.png"},
                 {3, true, "st_green.png"},  {5, true, "st_red.png"}, {-1, false, "st_red.png"}};
    for (const Case& c : cases) {
        adapter->setStatus(c.status);
        EXPECT_EQ(entryOn(adapter->currentSettings().get()), c.on) << c.status;
        EXPECT_STREQ(InputAdapterAbstract::statusImageName(adapter->status()), c.image) << c.status;
    }
    adapter->setStatus(InputAdapterAbstract::kStatusStopped);
    EXPECT_FALSE(entryOn(source.getDefaults().get()));
}

TEST_F(InputAdapterAbstractTest, TheBaseClassIdentityAndSettingsRows)
{
    struct Plain : InputAdapterClass {
        std::string name() const override { return "Plain"; }
    } plainClass;
    auto plain = makeRef<InputAdapterAbstract>(plainClass);
    EXPECT_EQ(plain->make(), "Unknown");
    EXPECT_EQ(plain->model(), "Unknown");
    EXPECT_EQ(plain->adapterDescription(), "Abstract device");
    EXPECT_EQ(plainClass.shortID(), "n/a");
    EXPECT_EQ(plain->refreshRate(), 1.0);
    EXPECT_FALSE(plain->updateManager(manager.get()));
    EXPECT_EQ(plain->settingsCount(), 0);
    EXPECT_STREQ(plain->titleForSection(0)->UTF8String(), "Information");
    EXPECT_FALSE(plain->titleForSection(1));
    EXPECT_EQ(plain->settingCellAtIndex(0), nullptr);
    EXPECT_FALSE(plainClass.sharedAdapter());
}

}  // namespace
