#include "platform/keychain/SecItem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/keychain/KeychainFile.h"
#include "platform/testing/NSStringText.h"

namespace {

Ref<NSData> bytes(const char* utf8)
{
    return NSData::dataWithBytes(utf8, std::char_traits<char>::length(utf8));
}

Ref<NSMutableDictionary> genericItem(const char* generic)
{
    Ref<NSMutableDictionary> item = NSMutableDictionary::dictionaryWithCapacity(4);
    item->setObject(nsString(kSecClassGenericPassword), nsString(kSecClass));
    item->setObject(bytes(generic), nsString(kSecAttrGeneric));
    return item;
}

Ref<NSMutableDictionary> attributeQuery(const char* generic)
{
    Ref<NSMutableDictionary> query = genericItem(generic);
    query->setObject(NSNumber::numberWithBool(true), nsString(kSecReturnAttributes));
    query->setObject(nsString(kSecMatchLimitOne), nsString(kSecMatchLimit));
    return query;
}

class SecItemTest : public ::testing::Test {
protected:
    TemporaryDevice device;
};

TEST_F(SecItemTest, FindsWhatWasAddedByItsAttributes)
{
    Ref<NSObject> result;
    EXPECT_EQ(SecItemCopyMatching(attributeQuery("ch.quorvik.users.uuid").get(), &result), errSecItemNotFound);

    Ref<NSMutableDictionary> item = genericItem("ch.quorvik.users.uuid");
    item->setObject(nsString("0f8fad5b-d9cb-469f-a165-70867728950e"), nsString(kSecAttrAccount));
    item->setObject(bytes("secret"), nsString(kSecValueData));
    ASSERT_EQ(SecItemAdd(item.get(), nullptr), errSecSuccess);
    Ref<NSMutableDictionary> other = genericItem("another.service");
    other->setObject(nsString("someone"), nsString(kSecAttrAccount));
    ASSERT_EQ(SecItemAdd(other.get(), nullptr), errSecSuccess);

    ASSERT_EQ(SecItemCopyMatching(attributeQuery("ch.quorvik.users.uuid").get(), &result), errSecSuccess);
    auto* attributes = dynamic_cast<NSDictionary*>(result.get());
    ASSERT_NE(attributes, nullptr);
    EXPECT_TRUE(attributes->objectForKey(nsString(kSecAttrAccount).get())
                    ->isEqual(nsString("0f8fad5b-d9cb-469f-a165-70867728950e").get()));
    EXPECT_FALSE(attributes->objectForKey(nsString(kSecValueData).get()));

    Ref<NSMutableDictionary> withoutReturn = genericItem("another.service");
    result = nsString("stale");
    EXPECT_EQ(SecItemCopyMatching(withoutReturn.get(), &result), errSecSuccess);
    EXPECT_FALSE(result);
    EXPECT_EQ(SecItemAdd(item.get(), nullptr), errSecDuplicateItem);
}

TEST_F(SecItemTest, KeepsItemsInAFileOfItsOwnerOutsideTheHome)
{
    Ref<NSMutableDictionary> item = genericItem("g");
    item->setObject(nsString("account"), nsString(kSecAttrAccount));
    ASSERT_EQ(SecItemAdd(item.get(), nullptr), errSecSuccess);
    EXPECT_EQ(KeychainFile::path(), device.keychain());
    EXPECT_NE(device.keychain().rfind(device.home() + "/", 0), 0u);
    struct stat status;
    ASSERT_EQ(::stat(device.keychain().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A new installation: the application's home is gone, the item is not.
    std::filesystem::remove_all(device.home());
    EXPECT_EQ(SecItemCopyMatching(attributeQuery("g").get(), nullptr), errSecSuccess);
}

TEST_F(SecItemTest, RefusesBadQueriesAndNeverOverwritesAnUnreadableKeychain)
{
    Ref<NSMutableDictionary> noClass = NSMutableDictionary::dictionaryWithCapacity(1);
    noClass->setObject(nsString("a"), nsString(kSecAttrAccount));
    EXPECT_EQ(SecItemCopyMatching(noClass.get(), nullptr), errSecParam);
    EXPECT_EQ(SecItemAdd(noClass.get(), nullptr), errSecParam);
    Ref<NSMutableDictionary> allItems = attributeQuery("g");
    allItems->setObject(nsString("all"), nsString(kSecMatchLimit));
    EXPECT_EQ(SecItemCopyMatching(allItems.get(), nullptr), errSecParam);

    TemporaryDevice::writeFile(device.keychain(), "garbage");
    EXPECT_EQ(SecItemCopyMatching(attributeQuery("g").get(), nullptr), errSecDecode);
    EXPECT_EQ(SecItemAdd(genericItem("g").get(), nullptr), errSecDecode);
    EXPECT_EQ(TemporaryDevice::readFile(device.keychain()), "garbage");

    EXPECT_EQ(SecItemDelete(genericItem("g").get()), errSecDecode);
    EXPECT_EQ(TemporaryDevice::readFile(device.keychain()), "garbage");

    KeychainFile::setPath(device.keychain() + "/below-a-file");
    EXPECT_EQ(SecItemAdd(genericItem("g").get(), nullptr), errSecIO);
    EXPECT_EQ(SecItemDelete(noClass.get()), errSecParam);
}

TEST_F(SecItemTest, GivesBackTheDataAndDeletesOnlyTheMatchingItems)
{
    for (const char* generic : {"kept", "gone"}) {
        Ref<NSMutableDictionary> item = genericItem(generic);
        item->setObject(nsString(generic), nsString(kSecAttrAccount));
        item->setObject(bytes(generic), nsString(kSecValueData));
        ASSERT_EQ(SecItemAdd(item.get(), nullptr), errSecSuccess);
    }
    Ref<NSMutableDictionary> dataQuery = genericItem("gone");
    dataQuery->setObject(NSNumber::numberWithBool(true), nsString(kSecReturnData));
    Ref<NSObject> result;
    ASSERT_EQ(SecItemCopyMatching(dataQuery.get(), &result), errSecSuccess);
    EXPECT_TRUE(bytes("gone")->isEqual(result.get()));

    EXPECT_EQ(SecItemDelete(genericItem("gone").get()), errSecSuccess);
    EXPECT_EQ(SecItemCopyMatching(dataQuery.get(), &result), errSecItemNotFound);
    EXPECT_EQ(SecItemDelete(genericItem("gone").get()), errSecItemNotFound);
    // The other item and its data stay.
    Ref<NSMutableDictionary> keptQuery = genericItem("kept");
    keptQuery->setObject(NSNumber::numberWithBool(true), nsString(kSecReturnData));
    ASSERT_EQ(SecItemCopyMatching(keptQuery.get(), &result), errSecSuccess);
    EXPECT_TRUE(bytes("kept")->isEqual(result.get()));
}

}  // namespace
