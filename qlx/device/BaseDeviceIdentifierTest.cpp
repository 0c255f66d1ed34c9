#include "qlx/device/BaseDeviceIdentifier.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/keychain/KeychainFile.h"
#include "platform/keychain/SecItem.h"
#include "platform/testing/NSStringText.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/CoreTestSupport.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/device/DeviceDescription.h"

namespace {

std::size_t keychainItemCount()
{
    Ref<NSMutableArray> items;
    return KeychainFile::load(items) == errSecSuccess ? items->count() : 999;
}

// Stores an identifier item as an earlier installation would have.
void storeIdentifier(const char* identifier)
{
    const char generic[] = "ch.quorvik.users.uuid";
    Ref<NSMutableDictionary> item = NSMutableDictionary::dictionaryWithCapacity(3);
    item->setObject(nsString(kSecClassGenericPassword), nsString(kSecClass));
    item->setObject(NSData::dataWithBytes(generic, sizeof generic - 1), nsString(kSecAttrGeneric));
    item->setObject(nsString(identifier), nsString(kSecAttrAccount));
    ASSERT_EQ(SecItemAdd(item.get(), nullptr), errSecSuccess);
}

class BaseDeviceIdentifierTest : public ::testing::Test {
protected:
    // Makes the keychain unusable: its file would have to lie below a file.
    void breakKeychain()
    {
        TemporaryDevice::writeFile(device.root() + "/blocker", "x");
        KeychainFile::setPath(device.root() + "/blocker/keychain.plist");
    }

    BaseAutoreleasePool pool;
    TemporaryDevice device;
    BaseRef<BaseDeviceIdentifier> identifier = adoptRef(new BaseDeviceIdentifier());
};

TEST_F(BaseDeviceIdentifierTest, CreatesOneLowerCaseUuidAndKeepsItInTheKeychain)
{
    EXPECT_EQ(BaseDeviceIdentifier::keychainUniqueId(0), nullptr);
    EXPECT_EQ(keychainItemCount(), 0u);

    std::string created = stringText(identifier->uniqueId());
    EXPECT_TRUE(std::regex_match(created, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << created;
    EXPECT_EQ(stringText(identifier->uniqueId()), created);
    EXPECT_EQ(stringText(BaseDeviceIdentifier::keychainUniqueId(0)), created);
    EXPECT_EQ(stringText(adoptRef(new BaseDeviceIdentifier())->uniqueId()), created);
    EXPECT_EQ(keychainItemCount(), 1u);
}

TEST_F(BaseDeviceIdentifierTest, AnIdentifierOfAnEarlierInstallationComesBack)
{
    storeIdentifier("0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(stringText(identifier->uniqueId()), "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(keychainItemCount(), 1u);

    // Deleting the application removes its home; the keychain stays.
    std::filesystem::remove_all(device.home());
    EXPECT_EQ(stringText(adoptRef(new BaseDeviceIdentifier())->uniqueId()), "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(keychainItemCount(), 1u);
}

TEST_F(BaseDeviceIdentifierTest, ReadsAtMost36CharactersOfTheStoredText)
{
    storeIdentifier("0f8fad5b-d9cb-469f-a165-70867728950e-and-more");
    EXPECT_EQ(stringText(BaseDeviceIdentifier::keychainUniqueId(1)), "0f8fad5b-d9cb-469f-a165-70867728950e");
}

TEST_F(BaseDeviceIdentifierTest, SettingTheApplicationMakesTheNextReadGoToTheKeychain)
{
    storeIdentifier("0f8fad5b-d9cb-469f-a165-70867728950e");
    identifier->setUniqueId(BaseString::stringWithCString("cached"));
    EXPECT_EQ(stringText(identifier->uniqueId()), "cached");
    identifier->setAppId(BaseString::stringWithCString("ch.quorvik.pld"));
    EXPECT_EQ(stringText(identifier->appId()), "ch.quorvik.pld");
    EXPECT_EQ(stringText(identifier->uniqueId()), "0f8fad5b-d9cb-469f-a165-70867728950e");
}

TEST_F(BaseDeviceIdentifierTest, WithoutAKeychainThereIsNoIdentifierAndTheNextCallTriesAgain)
{
    breakKeychain();
    EXPECT_EQ(identifier->uniqueId(), nullptr);
    EXPECT_EQ(BaseDeviceIdentifier::keychainUniqueId(1), nullptr);
    KeychainFile::setPath(device.keychain());
    EXPECT_NE(identifier->uniqueId(), nullptr);
}

TEST_F(BaseDeviceIdentifierTest, DescribesTheDeviceOnceForTheWholeRun)
{
    identifier->setAppId(BaseString::stringWithCString("ch.quorvik.pld"));
    std::string unique = stringText(identifier->uniqueId());
    BaseDictionary* info = identifier->deviceInfo();
    struct utsname system;
    ASSERT_EQ(::uname(&system), 0);
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const struct {
        const char* key;
        std::string value;
    } expected[] = {
        {"platform", "mobile"},
        {"softwarePlatform", "ios"},
        {"softwareVersion", std::string(system.sysname) + " " + system.release},
        {"manufacturer", "Apple"},
        {"deviceModel", system.machine},
        {"uniqueId", unique},
        {"deviceName", host},
        {"app_id", "ch.quorvik.pld"},
        {"app_version", "1.0"},
    };
    EXPECT_EQ(info->count(), std::size(expected));
    for (const auto& entry : expected)
        EXPECT_EQ(stringText(info->objectForCStringKey(entry.key)), entry.value) << entry.key;

    identifier->setAppId(BaseString::stringWithCString("other"));
    EXPECT_EQ(identifier->deviceInfo(), info);
    EXPECT_EQ(stringText(info->objectForCStringKey("app_id")), "ch.quorvik.pld");
    EXPECT_EQ(stringText(getDeviceModel()), system.machine);
}

TEST_F(BaseDeviceIdentifierTest, ADescriptionWithoutKeychainLacksTheIdentifier)
{
    breakKeychain();
    BaseDictionary* info = identifier->deviceInfo();
    EXPECT_EQ(info->objectForCStringKey("uniqueId"), nullptr);
    EXPECT_EQ(info->objectForCStringKey("app_id"), nullptr);
    EXPECT_EQ(stringText(info->objectForCStringKey("platform")), "mobile");
}

TEST(BaseDeviceIdentifierSingletonTest, IsOneSharedInstance)
{
    EXPECT_NE(BaseDeviceIdentifier::sharedIdentifier(), nullptr);
    EXPECT_EQ(BaseDeviceIdentifier::sharedIdentifier(), BaseDeviceIdentifier::sharedIdentifier());
}

}  // namespace
