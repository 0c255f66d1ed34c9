/*
 * Exercises the settings store end to end: values go in through one defaults object, and most
 * tests then read the file back through a second object made with defaultsWithFile(), so they see
 * what reached the disk and not what is held in memory. The fixture supplies a device home, and
 * standardUserDefaults() is expected to place its file below that home. The remaining tests cover
 * change notifications, a switch of home, failed writes and damaged files.
 */
#include "platform/foundation/NSUserDefaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/testing/CaughtDamagedFiles.h"
#include "platform/testing/NSStringText.h"

namespace {

class NSUserDefaultsTest : public ::testing::Test {
protected:
    std::string settingsFile() const { return device.home() + "/Library/Preferences/ch.quorvik.pld.plist"; }

    // GoogleTest builds a new fixture for each test, so each one gets its own device object and no
    // settings carry over through it.
    TemporaryDevice device;
};

TEST_F(NSUserDefaultsTest, KeepsSettingsInThePreferencesOfTheHomeForItsOwnerOnly)
{
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->filePath(), settingsFile());
    defaults->setObject(nsString("EDDH"), nsString("home"));
    defaults->setObject(NSNumber::numberWithLongLong(7), nsString("activeDB"));
    defaults->setObject(NSNumber::numberWithBool(true), nsString("enableWebsite"));
    EXPECT_TRUE(defaults->synchronize());

    struct stat status;
    ASSERT_EQ(::stat(settingsFile().c_str(), &status), 0);
    // The mask drops the file type bits that stat() puts in the same field, leaving only the
    // permissions.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    std::string file = TemporaryDevice::readFile(settingsFile());
    // Matches the exact layout, a newline and one tab between key and value, so a change in how
    // the file is indented fails here too.
    EXPECT_NE(file.find("<key>home</key>\n\t<string>EDDH</string>"), std::string::npos) << file;

    Ref<NSUserDefaults> reread = NSUserDefaults::defaultsWithFile(settingsFile());
    EXPECT_TRUE(reread->dictionaryRepresentation()->isEqual(defaults->dictionaryRepresentation().get()));
    // The kind is checked by itself: a switch that came back as a plain number 1 would have lost
    // its type.
    auto* number = dynamic_cast<NSNumber*>(reread->objectForKey(nsString("enableWebsite").get()).get());
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->kind(), NSNumber::Kind::Bool);
}

TEST_F(NSUserDefaultsTest, ASwitchIsOnOnlyForATrueNumber)
{
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    struct Case {
        const char* key;
        Ref<NSObject> value;
        bool on;
    };
    // The cases share one defaults object but use different keys, so none sees the value of
    // another. The number 2 counts as on, while the string "YES" does not.
    for (const Case& c : {Case {"yes", NSNumber::numberWithBool(true), true},
                          Case {"no", NSNumber::numberWithBool(false), false},
                          Case {"two", NSNumber::numberWithLongLong(2), true},
                          Case {"text", nsString("YES"), false},
                          Case {"missing", nullptr, false}}) {
        // The null case is skipped so that its key is simply never set; storing null means
        // removal, which is another path.
        if (c.value)
            defaults->setObject(c.value, nsString(c.key));
        EXPECT_EQ(defaults->boolForKey(c.key), c.on) << c.key;
    }
}

TEST_F(NSUserDefaultsTest, RemovingAKeyReachesTheFile)
{
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(nsString("on"), nsString("nightMode"));
    defaults->setObject(nsString("kept"), nsString("other"));
    defaults->removeObjectForKey(nsString("nightMode").get());
    // Setting null is expected to work like removeObjectForKey().
    defaults->setObject(nullptr, nsString("other"));
    EXPECT_FALSE(defaults->objectForKey(nsString("nightMode").get()));
    // No synchronize() comes before this read, so neither key may be left in the file once the
    // setters have returned.
    EXPECT_EQ(NSUserDefaults::defaultsWithFile(settingsFile())->dictionaryRepresentation()->count(), 0u);
}

TEST_F(NSUserDefaultsTest, StoresACopyThatLaterChangesOfTheCallerDoNotReach)
{
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(2);
    list->addObject(nsString("a"));
    defaults->setObject(list, nsString("list"));
    // The caller's list now holds two entries; the stored one must still hold the single entry it
    // had when it was set.
    list->addObject(nsString("b"));
    auto* stored = dynamic_cast<NSArray*>(defaults->objectForKey(nsString("list").get()).get());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->count(), 1u);
}

TEST_F(NSUserDefaultsTest, RefusesValuesThatCannotBeStored)
{
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(nsString("v"), nsString("kept"));
    // Unlike null, NSNull does not remove the key: the call is refused and the earlier value "v"
    // stays.
    defaults->setObject(Ref<NSObject>(NSNull::null()), nsString("kept"));
    defaults->setObject(Ref<NSObject>(NSNull::null()), nsString("null"));
    EXPECT_TRUE(defaults->objectForKey(nsString("kept").get())->isEqual(nsString("v").get()));
    EXPECT_FALSE(defaults->objectForKey(nsString("null").get()));
    // A refused value must not linger in a form that makes a later write fail.
    EXPECT_TRUE(defaults->synchronize());
}

TEST_F(NSUserDefaultsTest, AnnouncesEachChangeOnTheWritingThreadOutsideItsLock)
{
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    std::vector<std::thread::id> threads;
    std::vector<std::size_t> countsSeen;
    // Only the address is used, as the identity under which the observer is added and later
    // removed.
    int observer = 0;
    // The block captures locals by reference, so it has to be removed before this test returns.
    NSNotificationCenter::defaultCenter()->addObserver(
        &observer,
        [&](NSNotification* notification) {
            EXPECT_EQ(notification->object(), defaults.get());
            threads.push_back(std::this_thread::get_id());
            // Reading the defaults here would deadlock if the lock were held.
            countsSeen.push_back(defaults->dictionaryRepresentation()->count());
        },
        nsString(NSUserDefaultsDidChangeNotification).get(), nullptr);

    defaults->setObject(nsString("a"), nsString("first"));
    std::thread other([&] { defaults->setObject(nsString("b"), nsString("second")); });
    // Joining before the next change fixes the order of the notifications and lets both threads
    // append to the vectors without a lock.
    other.join();
    defaults->removeObjectForKey(nsString("first").get());
    NSNotificationCenter::defaultCenter()->removeObserver(&observer);

    ASSERT_EQ(threads.size(), 3u);
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    EXPECT_NE(threads[1], std::this_thread::get_id());
    // The counts are taken after each change: "first" makes 1, "second" makes 2, and removing
    // "first" leaves 1.
    EXPECT_EQ(countsSeen, (std::vector<std::size_t>{1, 2, 1}));
}

TEST_F(NSUserDefaultsTest, FollowsTheDeviceHome)
{
    Ref<NSUserDefaults> first = NSUserDefaults::standardUserDefaults();
    first->setObject(nsString("first home"), nsString("where"));
    // As long as the home stays the same, repeated calls give the same object.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults(), first);

    // A second device takes over as the current home, so the shared defaults have to be asked for
    // again; `first` still belongs to the old home.
    TemporaryDevice other;
    Ref<NSUserDefaults> second = NSUserDefaults::standardUserDefaults();
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->objectForKey(nsString("where").get()));
}

TEST_F(NSUserDefaultsTest, AFailedWriteIsRetriedBySynchronize)
{
    std::string preferences = device.home() + "/Library/Preferences";
    // Replacing the folder with a plain file makes it impossible to create the settings file below
    // it.
    std::filesystem::remove_all(preferences);
    TemporaryDevice::writeFile(preferences, "a file where the folder should be");

    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(nsString("secret"), nsString("encrypted_veZEDPassword"));
    // The failed write does not lose the value: it stays readable from memory, and synchronize()
    // reports the failure.
    EXPECT_TRUE(defaults->objectForKey(nsString("encrypted_veZEDPassword").get()));
    EXPECT_FALSE(defaults->synchronize());

    // This leaves no folder at all, so the next synchronize() can succeed only if the folder is
    // created again.
    std::filesystem::remove(preferences);
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_TRUE(NSUserDefaults::defaultsWithFile(settingsFile())
                    ->objectForKey(nsString("encrypted_veZEDPassword").get())
                    ->isEqual(nsString("secret").get()));
    // With the value already written, a further call has to report success as well.
    EXPECT_TRUE(defaults->synchronize());
}

TEST_F(NSUserDefaultsTest, ADamagedSettingsFileIsKeptAsideAndTheDefaultsStartEmpty)
{
    // The first two cannot be parsed as a property list; the third is well formed, but its top
    // level is an array where settings need a dictionary.
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"garbage", "not a property list"},
        {"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>home</key><string>ED"},
        {"a list, not settings", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
    };
    const std::string folder = device.home() + "/Library/Preferences";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the count of notices below covers this case alone.
        CaughtDamagedFiles caught;
        TemporaryDevice::writeFile(settingsFile(), c.content);
        Ref<NSUserDefaults> defaults = NSUserDefaults::defaultsWithFile(settingsFile());
        EXPECT_EQ(defaults->dictionaryRepresentation()->count(), 0u);
        // An assertion and not an expectation, because the lines below index the first notice.
        ASSERT_EQ(caught.notices().size(), 1u);
        EXPECT_EQ(caught.notices()[0].what, "settings");
        EXPECT_EQ(TemporaryDevice::readFile(caught.notices()[0].keptAs), c.content) << "kept whole";
        // rfind() limited to position 0 tests for a prefix: it gives 0 when the path starts with
        // the text and npos otherwise.
        EXPECT_EQ(caught.notices()[0].keptAs.rfind(folder + "/ch.quorvik.pld-damaged-", 0), 0u);

        // The damaged file has been moved away, so this write starts a new one that holds just
        // this key.
        defaults->setObject(nsString("v"), nsString("k"));
        EXPECT_EQ(NSUserDefaults::defaultsWithFile(settingsFile())->dictionaryRepresentation()->count(), 1u);
        EXPECT_EQ(caught.notices().size(), 1u) << "the new file is whole";
        // Clears the kept copy away before the next case damages the same path.
        std::filesystem::remove(caught.notices()[0].keptAs);
    }
}

}  // namespace
