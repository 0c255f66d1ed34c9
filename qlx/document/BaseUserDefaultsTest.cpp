/*
 * Runs the settings store against a temporary device and compares what it holds in memory with
 * what a fresh reader of the defaults file finds. The tests plant entries directly in the platform
 * defaults, change the store, synchronise it, and often open a second store to play the next start
 * of the application. Two small observers record the change notification and the key-observer
 * calls with their result codes. Other tests take away the device identifier or block the
 * preferences directory to reach the paths without a cipher and with a failed write.
 */
#include "qlx/document/BaseUserDefaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/keychain/KeychainFile.h"
#include "platform/testing/NSStringText.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/CoreTestSupport.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/device/BaseDeviceIdentifier.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/eventloop/BaseObject_Handler.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Records the change notifications of the base library's centre.
class ChangeRecorder : public BaseObject {
public:
    ChangeRecorder() { NotificationCenter::defaultCenter()->addObserver(this, &kBaseUserDefaultsChangedNotification); }
    // Deregisters under all names, so that the centre does not go on calling a destroyed recorder.
    ~ChangeRecorder() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }

    BaseObject* handleRequest(BaseString*, BaseObject* payload, BaseObject* sender) override
    {
        data.push_back(payload);
        senders.push_back(sender);
        // Shows where the delivery ran, so a test can tell that it happened on the thread that
        // made the change.
        threads.push_back(std::this_thread::get_id());
        if (during)
            during();
        return this;
    }

    // Plain pointers without a reference of their own; the tests compare them by address and do
    // not look inside.
    std::vector<BaseObject*> data;
    std::vector<BaseObject*> senders;
    std::vector<std::thread::id> threads;
    // When set, runs inside the delivery, while the call that changed the store has not yet
    // returned.
    std::function<void()> during;
};

// Records the key-observer calls it gets.
class KeyWatcher : public BaseObject {
public:
    void didChangeValueForKey(BaseString* changed, BaseObject*, int result, BaseObject*) override
    {
        // Gives one text per call, key and result code, such as "notamsOnMap 4" for a replaced
        // value.
        calls.push_back(std::string(changed->cString()) + " " + std::to_string(result));
    }

    std::vector<std::string> calls;
};

class BaseUserDefaultsTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the temporary device is already in place when
    // the shared identifier is reset.
    BaseUserDefaultsTest()
    {
        // The shared identifier reads this test's keychain.
        BaseDeviceIdentifier::sharedIdentifier()->setUniqueId(nullptr);
    }

    // Each store has its own content but shares the platform defaults with the others, which lets
    // a second one see just what the first has written there. The reference from new passes to the
    // BaseRef.
    BaseRef<BaseUserDefaults> newStore() { return adoptRef(new BaseUserDefaults(1)); }

    // The platform defaults as a fresh reader of their file sees them.
    Ref<NSDictionary> settingsFile()
    {
        // Opens the file anew instead of asking the shared defaults object, whose values in memory
        // would not prove that anything was written.
        return NSUserDefaults::defaultsWithFile(NSUserDefaults::standardUserDefaults()->filePath())
            ->dictionaryRepresentation();
    }
    std::string settingsFileText()
    {
        // The raw text lets a test look for a secret anywhere in the file, under whatever key it
        // might have landed.
        return TemporaryDevice::readFile(NSUserDefaults::standardUserDefaults()->filePath());
    }
    bool fileHas(const char* name) { return bool(settingsFile()->objectForKey(nsString(name).get())); }

    // Goes past the store, so nothing is recorded as pending there; this is how a change from
    // elsewhere looks to it.
    void setPlatform(const char* name, Ref<NSObject> value)
    {
        NSUserDefaults::standardUserDefaults()->setObject(value, nsString(name));
    }

    void withoutIdentifier()
    {
        // The blocker is a plain file, so no keychain file can be read or created at a path below
        // it. With the identifier reset as well, a store made afterwards finds none and has no
        // cipher; a store made earlier keeps the one it has.
        TemporaryDevice::writeFile(device.root() + "/blocker", "x");
        KeychainFile::setPath(device.root() + "/blocker/keychain.plist");
        BaseDeviceIdentifier::sharedIdentifier()->setUniqueId(nullptr);
    }

    // Members are destroyed in reverse order, so the pool lets go of its objects while the
    // temporary device still exists.
    TemporaryDevice device;
    BaseAutoreleasePool pool;
};

TEST_F(BaseUserDefaultsTest, SettingsMakeTheRoundTripThroughTheDefaultsFile)
{
    BaseRef<BaseUserDefaults> store = newStore();
    BaseArray* countries = new (0) BaseArray();
    countries->addObject(baseString("CH"));
    countries->addObject(baseString("DE"));
    store->setObjectForKey(baseString("EDDH"), baseString("home"));
    store->setIntegerForKey(2, baseString("coordinateMode"));
    store->setDoubleForKey(0.75, baseString("brightness"));
    store->setBoolForKey(true, baseString("enableWebsite"));
    store->setObjectForKey(countries, baseString("activeCountries"));
    // The word stands at the end, in the middle and alone, and in different letter cases, to show
    // that the rule looks at neither position nor case.
    const char* passwords[][2] = {
        {"veZEDPassword", "s3cret-one"},
        {"OSD_Password_key", "s3cret-two"},
        {"smtppassword", "s3cret-three"},
        {"PASSWORD", "s3cret-four"},
    };
    for (const auto& password : passwords)
        store->setObjectForKey(baseString(password[1]), baseString(password[0]));
    store->synchronize();
    EXPECT_FALSE(store->isDirty());

    std::string file = settingsFileText();
    for (const auto& password : passwords) {
        // Three checks for each password: its text is nowhere in the file, its own key is absent,
        // and the prefixed key is there.
        EXPECT_EQ(file.find(password[1]), std::string::npos) << password[0];
        EXPECT_FALSE(fileHas(password[0])) << password[0];
        EXPECT_TRUE(fileHas(("encrypted_" + std::string(password[0])).c_str())) << password[0];
    }
    EXPECT_TRUE(fileHas("home"));

    // The next start of the application.
    BaseRef<BaseUserDefaults> next = newStore();
    // This export leaves the passwords out, so they are compared one by one below.
    EXPECT_TRUE(BaseObject::areEqual(next->exportDictionary(1), store->exportDictionary(1)));
    for (const auto& password : passwords)
        EXPECT_EQ(stringText(next->objectForKey(baseString(password[0]))), password[1]) << password[0];
    EXPECT_EQ(next->integerForKey(baseString("coordinateMode")), 2);
    // 0.75 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(next->doubleForKey(baseString("brightness")), 0.75);
    EXPECT_TRUE(next->boolForKey(baseString("enableWebsite")));
    EXPECT_TRUE(BaseObject::areEqual(next->objectForKey(baseString("activeCountries")), countries));
    // The import files the password under its stripped key, so the prefixed name does not turn up
    // as a setting.
    EXPECT_FALSE(next->hasValueForCStringKey("encrypted_veZEDPassword"));
    EXPECT_FALSE(next->isDirty());
}

TEST_F(BaseUserDefaultsTest, APasswordFoundInClearIsMovedToItsEncipheredForm)
{
    setPlatform("veZEDPassword", nsString("clear-one"));
    setPlatform("ftp_password", nsString("clear-two"));
    // A password key with a number as its value: the store does not take it in, as the check below
    // confirms.
    setPlatform("autoPassword", NSNumber::numberWithLongLong(5));
    BaseRef<BaseUserDefaults> store = newStore();

    EXPECT_EQ(stringText(store->objectForKey(baseString("veZEDPassword"))), "clear-one");
    EXPECT_EQ(stringText(store->objectForKey(baseString("ftp_password"))), "clear-two");
    EXPECT_FALSE(store->hasValueForKey(baseString("autoPassword")));
    // The move to the enciphered form is written by the import itself and is not a pending change;
    // no synchronize call precedes the file checks.
    EXPECT_FALSE(store->isDirty());
    std::string file = settingsFileText();
    EXPECT_EQ(file.find("clear-one"), std::string::npos);
    EXPECT_EQ(file.find("clear-two"), std::string::npos);
    EXPECT_TRUE(fileHas("encrypted_veZEDPassword"));
    EXPECT_TRUE(fileHas("encrypted_ftp_password"));
    // A second store finds the moved entry under its prefixed key and deciphers it back to the
    // same text.
    EXPECT_EQ(stringText(newStore()->objectForKey(baseString("ftp_password"))), "clear-two");
}

TEST_F(BaseUserDefaultsTest, ARemovedSettingLeavesTheDefaultsFileAtTheNextSynchronisation)
{
    BaseRef<BaseUserDefaults> store = newStore();
    store->setObjectForKey(baseString("on"), baseString("nightMode"));
    store->setObjectForKey(baseString("pw"), baseString("veZEDPassword"));
    store->setObjectForKey(baseString("kept"), baseString("resetAndSetAgain"));
    store->synchronize();
    ASSERT_TRUE(fileHas("nightMode"));
    ASSERT_TRUE(fileHas("encrypted_veZEDPassword"));

    store->removeObjectForKey(baseString("nightMode"));
    store->removeObjectForKey(baseString("veZEDPassword"));
    store->removeObjectForKey(baseString("resetAndSetAgain"));
    // Setting the key again cancels its pending removal; otherwise the next synchronisation would
    // first delete it from the platform.
    store->setObjectForKey(baseString("again"), baseString("resetAndSetAgain"));
    EXPECT_TRUE(store->isDirty());
    // Until synchronize runs, a removal shows in the store but not in the file.
    EXPECT_TRUE(fileHas("nightMode"));
    store->synchronize();

    EXPECT_FALSE(fileHas("nightMode"));
    // The store knew this key without the prefix, so the removal has to reach the prefixed entry
    // as well.
    EXPECT_FALSE(fileHas("encrypted_veZEDPassword"));
    EXPECT_EQ(stringText(BaseUserDefaults::systemUserDefaultsDictionary()->objectForCStringKey("resetAndSetAgain")), "again");
    BaseRef<BaseUserDefaults> next = newStore();
    EXPECT_FALSE(next->hasValueForKey(baseString("nightMode")));
    EXPECT_FALSE(next->hasValueForKey(baseString("veZEDPassword")));
}

TEST_F(BaseUserDefaultsTest, ExportsPasswordsEncipheredUnderOneRuleOrNotAtAll)
{
    BaseRef<BaseUserDefaults> store = newStore();
    store->setObjectForKey(baseString("lower"), baseString("smtppassword"));
    store->setObjectForKey(baseString("upper"), baseString("veZEDPassword"));
    // The key has the prefix already, so both kinds of export pass the value on as it stands.
    store->setObjectForKey(baseString("opaque"), baseString("encrypted_otherPassword"));
    store->setObjectForKey(baseString("plain"), baseString("user"));

    BaseDictionary* exported = store->exportDictionary(0);
    // Two enciphered passwords, the entry that had the prefix from the start, and "user" make
    // four.
    EXPECT_EQ(exported->count(), 4u);
    EXPECT_EQ(exported->objectForCStringKey("smtppassword"), nullptr);
    EXPECT_EQ(stringText(store->decryptPassword(exported->objectForCStringKey("encrypted_smtppassword"))), "lower");
    EXPECT_EQ(stringText(store->decryptPassword(exported->objectForCStringKey("encrypted_veZEDPassword"))), "upper");
    EXPECT_EQ(stringText(exported->objectForCStringKey("encrypted_otherPassword")), "opaque");

    BaseDictionary* listing = store->exportDictionary(1);
    // Without the two passwords that would have been enciphered, "user" and the prefixed entry
    // remain.
    EXPECT_EQ(listing->count(), 2u);
    EXPECT_EQ(stringText(listing->objectForCStringKey("user")), "plain");
    EXPECT_EQ(stringText(listing->objectForCStringKey("encrypted_otherPassword")), "opaque");

    // Feeding the export back shows that the prefixed keys return to their plain names and the
    // passwords to their text.
    store->importDictionary(exported);
    EXPECT_EQ(stringText(store->objectForKey(baseString("smtppassword"))), "lower");
    EXPECT_EQ(stringText(store->objectForKey(baseString("veZEDPassword"))), "upper");
    EXPECT_FALSE(store->hasValueForKey(baseString("encrypted_smtppassword")));
}

TEST_F(BaseUserDefaultsTest, APasswordThatDoesNotDecipherStaysInTheDefaultsOnly)
{
    setPlatform("encrypted_veZEDPassword", nsString("bm49QHGcA1yinMAeFYVieUA="));
    BaseRef<BaseUserDefaults> store = newStore();
    EXPECT_FALSE(store->hasValueForKey(baseString("veZEDPassword")));
    EXPECT_EQ(store->decryptPassword(baseString("AAAA")), nullptr);
    EXPECT_EQ(store->encryptPassword(new (0) BaseNumber(1)), nullptr);
    // Makes the store dirty so that synchronize really writes. The entry that did not decipher is
    // in neither pending set nor in the export, so the write leaves it alone.
    store->setObjectForKey(baseString("v"), baseString("other"));
    store->synchronize();
    EXPECT_TRUE(fileHas("encrypted_veZEDPassword"));
}

TEST_F(BaseUserDefaultsTest, WithoutADeviceIdentifierPasswordsAreNeitherReadNorWritten)
{
    {
        // A store takes its cipher when it is created, so this one has to come before the
        // identifier is withdrawn.
        BaseRef<BaseUserDefaults> withCipher = newStore();
        withCipher->setObjectForKey(baseString("enciphered"), baseString("veZEDPassword"));
        withCipher->synchronize();
    }
    setPlatform("ftpPassword", nsString("in-clear"));
    withoutIdentifier();
    BaseRef<BaseUserDefaults> store = newStore();

    EXPECT_FALSE(store->hasValueForKey(baseString("veZEDPassword")));
    // A clear password can still be read without a cipher. It also stays in the file, because the
    // move needs a cipher text first.
    EXPECT_EQ(stringText(store->objectForKey(baseString("ftpPassword"))), "in-clear");
    EXPECT_TRUE(fileHas("ftpPassword"));
    EXPECT_EQ(store->encryptPassword(baseString("x")), nullptr);
    EXPECT_EQ(store->exportDictionary(0)->objectForCStringKey("encrypted_ftpPassword"), nullptr);

    // An unrelated change is needed here: on a clean store synchronize would return before it
    // could harm the password entries.
    store->setObjectForKey(baseString("v"), baseString("other"));
    store->synchronize();
    EXPECT_TRUE(fileHas("ftpPassword"));
    EXPECT_TRUE(fileHas("encrypted_veZEDPassword"));
}

TEST_F(BaseUserDefaultsTest, ASetIsAnnouncedAfterTheStoreIsUnlocked)
{
    BaseRef<BaseUserDefaults> store = newStore();
    BaseRef<ChangeRecorder> recorder = adoptRef(new ChangeRecorder());
    bool otherThreadGotIn = false;
    recorder->during = [&] {
        // Another thread must be able to read the store while observers run.
        std::promise<bool> read;
        // The future must be taken before the promise moves into the thread's lambda.
        std::future<bool> done = read.get_future();
        // A separate thread is essential: the notifying thread could enter its own recursive lock
        // again, and a lock still held would go unnoticed.
        std::thread reader([&store, promise = std::move(read)]() mutable {
            BaseAutoreleasePool threadPool;
            promise.set_value(store->hasValueForKey(baseString("coordinateMode")));
        });
        // The time limit turns a store that is still locked into a failed expectation instead of a
        // test that hangs.
        otherThreadGotIn = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // Joining a blocked reader would hang, and destroying a thread object that is still
        // joinable ends the program, so that case detaches it.
        if (otherThreadGotIn)
            reader.join();
        else
            reader.detach();
    };

    EXPECT_EQ(store->integerForKey(baseString("coordinateMode")), 0);
    store->setIntegerForKey(3, baseString("coordinateMode"));
    EXPECT_TRUE(otherThreadGotIn);
    EXPECT_TRUE(store->isDirty());
    EXPECT_EQ(store->integerForKey(baseString("coordinateMode")), 3);
    // The sets below are meant to be counted, not to start further reader threads.
    recorder->during = nullptr;

    // Null is refused with -1 and posts nothing; the new key in the next line gives 1 and is
    // posted.
    EXPECT_EQ(store->setValueForKey(nullptr, baseString("coordinateMode")), -1);
    EXPECT_EQ(store->setValueForKey(baseString("x"), baseString("other")), 1);
    store->removeObjectForKey(baseString("other"));
    store->removeObjectForKey(baseString("never-set"));
    // The three are the integer set, the set of "other" and its removal. The refused null and the
    // removal of a key that was not set add none.
    ASSERT_EQ(recorder->senders.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(recorder->data[i], nullptr);
        EXPECT_EQ(recorder->senders[i], store.get());
        EXPECT_EQ(recorder->threads[i], std::this_thread::get_id());
    }
}

TEST_F(BaseUserDefaultsTest, TheChangeReachesThePlatformCentreWithTheStoreAsSender)
{
    BaseEventLoop::mainLoop();
    BaseRef<BaseUserDefaults> store = newStore();
    int observer = 0;
    std::vector<const BaseObject*> senders;
    std::vector<bool> userInfos;
    // The address of a local variable serves as the observer's token. The callback captures locals
    // by reference, so it is removed before they go out of scope.
    NSNotificationCenter::defaultCenter()->addObserver(
        &observer,
        [&](NSNotification* notification) {
            // The platform centre carries the store inside a handler object, which is unwrapped
            // here to compare the sender itself.
            auto* handler = dynamic_cast<BaseObject_Handler*>(notification->object());
            senders.push_back(handler ? handler->getBaseObject() : nullptr);
            userInfos.push_back(notification->userInfo() != nullptr);
        },
        nsString("BASE_USER_DEFAULTS_CHANGED_NOTIFICATION").get(), nullptr);
    store->setIntegerForKey(3, baseString("coordinateMode"));
    NSNotificationCenter::defaultCenter()->removeObserver(&observer);

    // Comparing the whole vector also proves that the change was delivered exactly once.
    EXPECT_EQ(senders, (std::vector<const BaseObject*> {store.get()}));
    EXPECT_EQ(userInfos, (std::vector<bool> {false}));
}

TEST_F(BaseUserDefaultsTest, KeyObserversOfTheStoreAreToldOfEveryChange)
{
    BaseRef<BaseUserDefaults> store = newStore();
    BaseRef<KeyWatcher> watcher = adoptRef(new KeyWatcher());
    // The watcher registers for one key, so the later change of "weatherOnMap" must not appear
    // among its calls.
    store->addObserver(watcher.get(), baseString("notamsOnMap"));
    store->setBoolForKey(true, baseString("notamsOnMap"));
    // Storing false replaces the value (4) and is not a removal.
    store->setBoolForKey(false, baseString("notamsOnMap"));
    store->removeObjectForKey(baseString("notamsOnMap"));
    // A second removal finds nothing and reports 8: key observers hear of it, although no change
    // notification is posted for that result.
    store->removeObjectForKey(baseString("notamsOnMap"));
    store->setBoolForKey(true, baseString("weatherOnMap"));
    store->removeObserver(watcher.get(), baseString("notamsOnMap"));
    EXPECT_EQ(watcher->calls, (std::vector<std::string> {"notamsOnMap 1", "notamsOnMap 4", "notamsOnMap 2", "notamsOnMap 8"}));
}

TEST_F(BaseUserDefaultsTest, ReadsTypedValuesWithTheirDefaults)
{
    BaseRef<BaseUserDefaults> store = newStore();
    EXPECT_EQ(store->doubleForKey(baseString("missing")), 0.0);
    EXPECT_FALSE(store->boolForKey(baseString("missing")));
    EXPECT_EQ(store->integerForKeyWithDefault(baseString("missing"), 40000), 40000);
    EXPECT_TRUE(store->boolForKeyWithDefault(baseString("showAdvertAgain"), true));
    // A stored false must win over a default of true, which tells a missing key apart from a false
    // value.
    store->setBoolForKey(false, baseString("showAdvertAgain"));
    EXPECT_FALSE(store->boolForKeyWithDefault(baseString("showAdvertAgain"), true));
    store->setObjectForKey(baseString("12"), baseString("text"));
    EXPECT_EQ(store->integerForKeyWithDefault(baseString("text"), 0), 12);
    // The text "12" is not a number object, so it is read as the integer 12 and counts as true.
    EXPECT_TRUE(store->boolForKey(baseString("text")));
    store->setDoubleForKey(2.5, baseString("ratio"));
    EXPECT_EQ(store->integerForKey(baseString("ratio")), 2);
}

TEST_F(BaseUserDefaultsTest, AFailedWriteBackKeepsTheStoreDirty)
{
    BaseRef<BaseUserDefaults> store = newStore();
    std::string preferences = device.home() + "/Library/Preferences";
    // A plain file takes the place of the preferences directory, so the defaults file cannot be
    // written.
    std::filesystem::remove_all(preferences);
    TemporaryDevice::writeFile(preferences, "in the way");
    store->setObjectForKey(baseString("v"), baseString("k"));
    // The key was not in the store, yet its removal is recorded, so the failed write has both a
    // changed and a removed key to put back.
    store->removeObjectForKey(baseString("gone"));
    store->synchronize();
    EXPECT_TRUE(store->isDirty());

    // With the obstacle gone, the second call writes the same pending changes without a new one
    // being made.
    std::filesystem::remove(preferences);
    store->synchronize();
    EXPECT_FALSE(store->isDirty());
    EXPECT_TRUE(fileHas("k"));
}

TEST_F(BaseUserDefaultsTest, ItsOwnWritesDoNotMakeItReimport)
{
    BaseRef<BaseUserDefaults> store = newStore();
    int observer = 0;
    int reloads = 0;
    // What the settings screen does on every change of the platform defaults.
    NSNotificationCenter::defaultCenter()->addObserver(
        &observer,
        [&](NSNotification*) {
            ++reloads;
            store->reloadFromSystem();
        },
        nsString(NSUserDefaultsDidChangeNotification).get(), nullptr);
    // Kept as a pointer, since the check further down is about the identity of the object and not
    // its text.
    BaseString* stored = baseString("1");
    store->setObjectForKey(stored, baseString("a"));
    store->setObjectForKey(baseString("2"), baseString("b"));
    store->setObjectForKey(baseString("pw"), baseString("veZEDPassword"));
    store->synchronize();
    NSNotificationCenter::defaultCenter()->removeObserver(&observer);

    // Three settings are written, so at least three change notifications arrive, and each of them
    // asks for a reload while the store is still writing.
    EXPECT_GE(reloads, 3);
    // Not re-imported: the store still holds its own object, not a copy
    // converted back from the platform defaults.
    EXPECT_EQ(store->objectForKey(baseString("a")), stored);
    EXPECT_EQ(stringText(store->objectForKey(baseString("b"))), "2");
    EXPECT_EQ(stringText(store->objectForKey(baseString("veZEDPassword"))), "pw");
    EXPECT_TRUE(fileHas("a") && fileHas("b") && fileHas("encrypted_veZEDPassword"));
}

TEST_F(BaseUserDefaultsTest, AMergeKeepsWhatIsNotSynchronisedAndTakesTheRestFromThePlatform)
{
    BaseRef<BaseUserDefaults> store = newStore();
    store->setObjectForKey(baseString("old"), baseString("theirs"));
    store->setObjectForKey(baseString("here"), baseString("gone"));
    store->setObjectForKey(baseString("synced"), baseString("kept"));
    // Empties the pending sets, so that just the changes below count as not yet synchronised.
    store->synchronize();

    store->setObjectForKey(baseString("mine"), baseString("local"));
    store->setObjectForKey(baseString("pw"), baseString("veZEDPassword"));
    store->removeObjectForKey(baseString("gone"));
    setPlatform("theirs", nsString("new"));
    setPlatform("local", nsString("platform"));  // the store's newer change wins
    // Known to the platform alone, so the merge has to bring it in.
    setPlatform("added", nsString("platform"));
    store->mergeFromSystem();

    EXPECT_EQ(stringText(store->objectForKey(baseString("local"))), "mine");
    // The platform has no entry for this password yet; it survives because its value was set aside
    // before the content was replaced.
    EXPECT_EQ(stringText(store->objectForKey(baseString("veZEDPassword"))), "pw");
    EXPECT_FALSE(store->hasValueForKey(baseString("gone")));
    // The store's own value for this key was already synchronised and is no longer pending, so the
    // platform's newer one replaces it.
    EXPECT_EQ(stringText(store->objectForKey(baseString("theirs"))), "new");
    EXPECT_EQ(stringText(store->objectForKey(baseString("added"))), "platform");
    EXPECT_EQ(stringText(store->objectForKey(baseString("kept"))), "synced");
    ASSERT_TRUE(store->isDirty()) << "the kept changes are still to be written";

    store->synchronize();
    EXPECT_FALSE(fileHas("gone"));
    EXPECT_TRUE(fileHas("encrypted_veZEDPassword"));
    BaseRef<BaseUserDefaults> next = newStore();
    EXPECT_EQ(stringText(next->objectForKey(baseString("local"))), "mine");
    EXPECT_EQ(stringText(next->objectForKey(baseString("theirs"))), "new");

    // Once synchronised nothing is pending: the platform's next change counts whole.
    setPlatform("local", nsString("later"));
    store->mergeFromSystem();
    // The same key kept the store's value in the first merge; now that the change has been
    // written, the platform's value is taken.
    EXPECT_EQ(stringText(store->objectForKey(baseString("local"))), "later");
    EXPECT_FALSE(store->isDirty());
    // A plain reload still gives the pending changes up.
    store->setObjectForKey(baseString("lost"), baseString("local"));
    // Here the pending "lost" is given up, where a merge would have kept it.
    store->reloadFromSystem();
    EXPECT_EQ(stringText(store->objectForKey(baseString("local"))), "later");
}

TEST(BaseUserDefaultsSingletonTest, IsOneSharedInstance)
{
    // The device comes first, because creating the singleton imports the platform defaults
    // straight away.
    TemporaryDevice device;
    BaseAutoreleasePool pool;
    EXPECT_NE(BaseUserDefaults::standardUserDefaults(1), nullptr);
    // Compares addresses alone: the instance lives on after this test, so its content is no fixed
    // starting point.
    EXPECT_EQ(BaseUserDefaults::standardUserDefaults(1), BaseUserDefaults::standardUserDefaults(1));
}

}  // namespace
