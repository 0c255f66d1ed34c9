#include "pelindor/services/AccountCredentials.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/device/BaseDeviceIdentifier.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/testing/BaseStringText.h"

namespace {

class AccountCredentialsTest : public ::testing::Test {
protected:
    AccountCredentialsTest() { BaseDeviceIdentifier::sharedIdentifier()->setUniqueId(nullptr); }

    // A store as the next start of the application reads it.
    BaseRef<BaseUserDefaults> reopened() { return adoptRef(new BaseUserDefaults(1)); }
    static bool inPlatformDefaults(const char* key)
    {
        return BaseDictionary::objectForCStringKey(BaseUserDefaults::systemUserDefaultsDictionary(), key) != nullptr;
    }

    TemporaryDevice device;
    BaseAutoreleasePool pool;
    BaseRef<BaseUserDefaults> store = reopened();
};

TEST_F(AccountCredentialsTest, APasswordLeftInTheSettingsMovesIntoTheKeychainOnce)
{
    store->setObjectForKey(baseString("pilot"), baseString(AccountCredentials::kUsernameKey));
    store->setObjectForKey(baseString("legacy secret"), baseString(AccountCredentials::kLegacyPasswordKey));
    store->synchronize();
    ASSERT_TRUE(inPlatformDefaults("encrypted_OSD_Password_key"));

    EXPECT_EQ(textOf(AccountCredentials::password(store.get())), "legacy secret");
    EXPECT_FALSE(store->hasValueForCStringKey(AccountCredentials::kLegacyPasswordKey));
    EXPECT_FALSE(inPlatformDefaults("encrypted_OSD_Password_key"));
    EXPECT_FALSE(inPlatformDefaults(AccountCredentials::kLegacyPasswordKey));
    // The login stays in the settings, where the synchronisation reads it.
    EXPECT_TRUE(inPlatformDefaults(AccountCredentials::kUsernameKey));

    auto next = reopened();
    EXPECT_EQ(textOf(AccountCredentials::login(next.get())), "pilot");
    EXPECT_EQ(textOf(AccountCredentials::password(next.get())), "legacy secret");
}

TEST_F(AccountCredentialsTest, AKeychainThatCannotBeReadLosesNoPassword)
{
    store->setObjectForKey(baseString("legacy secret"), baseString(AccountCredentials::kLegacyPasswordKey));
    TemporaryDevice::writeFile(device.keychain(), "not a keychain");
    EXPECT_EQ(AccountCredentials::password(store.get()), nullptr);
    EXPECT_TRUE(store->hasValueForCStringKey(AccountCredentials::kLegacyPasswordKey));

    std::filesystem::remove(device.keychain());
    EXPECT_EQ(textOf(AccountCredentials::password(store.get())), "legacy secret");
}

TEST_F(AccountCredentialsTest, SavingReplacesOrRemovesTheAccount)
{
    ASSERT_TRUE(AccountCredentials::save(store.get(), baseString("first"), baseString("one")));
    ASSERT_TRUE(AccountCredentials::save(store.get(), baseString("second"), baseString("two")));
    auto next = reopened();
    EXPECT_EQ(textOf(AccountCredentials::login(next.get())), "second");
    EXPECT_EQ(textOf(AccountCredentials::password(next.get())), "two");
    EXPECT_EQ(TemporaryDevice::readFile(device.keychain()).find("one"), std::string::npos);

    ASSERT_TRUE(AccountCredentials::save(next.get(), nullptr, nullptr));
    EXPECT_EQ(AccountCredentials::login(next.get()), nullptr);
    EXPECT_EQ(AccountCredentials::password(next.get()), nullptr);
}

}  // namespace
