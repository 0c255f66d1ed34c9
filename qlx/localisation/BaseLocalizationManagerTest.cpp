/*
 * Checks how a language code becomes a string table and what lookups return with and without one.
 * The fixture writes small dictionaries into a temporary resources folder and works on a manager
 * of its own, so most lookups do not touch the singleton. One test goes through the shared manager
 * and the free functions, and the last one leaves the fixture aside to check the dictionary
 * shipped in the bundle. The resources path is shared state, so each setup points it at its own
 * folder before setLanguage reads anything.
 */
#include "qlx/localisation/BaseLocalizationManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "qlx/bridge/BaseStringBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/CoreTestSupport.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/device/BaseDeviceIdentifier.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// The "fr" member sits in the English file on purpose: there is no diclangfr.json, so it can be
// reached only through the file fallback. It also lacks kClearAll.
constexpr char kEnglish[] = R"({"en": {"kMapOptions": "Map options", "kClearAll": "Clear all"},
                                 "fr": {"kMapOptions": "Options de la carte"}})";

class BaseLocalizationManagerTest : public ::testing::Test {
protected:
    BaseLocalizationManagerTest()
    {
        BaseDeviceIdentifier::sharedIdentifier()->setUniqueId(nullptr);
        StoragePaths::setResourcesPath(baseString(resources.c_str()));
        TemporaryDevice::writeFile(resources + "/diclangen.json", kEnglish);
        // The "en" member holds "x" so that taking the wrong member of the right file would show
        // up in the lookup.
        TemporaryDevice::writeFile(resources + "/diclangde.json",
                                   R"({"de": {"kMapOptions": "Karteneinstellungen"}, "en": {"kMapOptions": "x"}})");
    }

    // What the environment does at start-up.
    void selectLanguageFromSettings()
    {
        // With nothing stored the setting is null, which setLanguage treats as "en".
        BaseRef<BaseUserDefaults> settings = adoptRef(new BaseUserDefaults(1));
        manager->setLanguage(dynamic_cast<BaseString*>(settings->objectForKey(&kUserLanguageSetting)));
    }

    std::string lookUp(const char* key) { return stringText(manager->localizedString(baseString(key), nullptr)); }

    // The order of these members matters: resources is initialised from device, and manager is
    // destroyed before pool.
    TemporaryDevice device;
    std::string resources = device.useOwnResources();
    BaseAutoreleasePool pool;
    BaseRef<BaseLocalizationManager> manager = adoptRef(new BaseLocalizationManager());
};

TEST_F(BaseLocalizationManagerTest, WithoutASettingTheEnglishTableIsUsed)
{
    // Before setLanguage there is no table, so the key itself comes back.
    EXPECT_EQ(lookUp("kMapOptions"), "kMapOptions");
    selectLanguageFromSettings();
    EXPECT_EQ(stringText(manager->language()), "en");
    EXPECT_EQ(lookUp("kMapOptions"), "Map options");
    EXPECT_EQ(lookUp("kClearAll"), "Clear all");
}

TEST_F(BaseLocalizationManagerTest, AMissingKeyGivesItsOwnTextOrTheFallback)
{
    manager->setLanguage(nullptr);
    EXPECT_EQ(lookUp("kNotTranslated"), "kNotTranslated");
    BaseString* fallback = baseString("shown instead");
    // Compares pointers: the fallback comes back as the same object, not as a new string with its
    // text.
    EXPECT_EQ(manager->localizedString(baseString("kNotTranslated"), fallback), fallback);
    EXPECT_EQ(stringText(manager->localizedString(baseString("kClearAll"), fallback)), "Clear all");
    EXPECT_EQ(stringText(manager->localizedString(nullptr, fallback)), "shown instead");
    EXPECT_EQ(manager->localizedString(nullptr, nullptr), nullptr);
}

TEST_F(BaseLocalizationManagerTest, TheLanguageSettingChoosesTheDictionary)
{
    // Stored through the platform defaults under the literal name, then read back through
    // BaseUserDefaults and kUserLanguageSetting, so both have to agree on the key.
    NSUserDefaults::standardUserDefaults()->setObject(NSString::stringWithUTF8String("de"),
                                                      NSString::stringWithUTF8String("user_language"));
    selectLanguageFromSettings();
    EXPECT_EQ(stringText(manager->language()), "de");
    EXPECT_EQ(lookUp("kMapOptions"), "Karteneinstellungen");
    // The German file has no kClearAll, and the lookup does not go on to the English file, so the
    // key is shown rather than "Clear all".
    EXPECT_EQ(lookUp("kClearAll"), "kClearAll");

    // No file of its own: the English file, read for the requested code.
    manager->setLanguage(baseString("fr"));
    EXPECT_EQ(lookUp("kMapOptions"), "Options de la carte");
    // Neither a file nor a member exists for "it". The English file is read, but its "en" member
    // is not used in place of the missing one, so the earlier "fr" table gives way to none.
    manager->setLanguage(baseString("it"));
    EXPECT_EQ(manager->table(), nullptr);
    EXPECT_EQ(lookUp("kMapOptions"), "kMapOptions");
    EXPECT_EQ(lookUp("kClearAll"), "kClearAll");
}

TEST_F(BaseLocalizationManagerTest, ATableThatIsNotAnObjectLeavesNoTable)
{
    // The first two files parse to an object whose "en" member is of the wrong type, so the cast
    // in setLanguage gives null. The last two do not hold an object at the top and already fail in
    // loadDictionaryFile.
    const struct {
        const char* label;
        const char* content;
    } cases[] = {
        {"member is a text", R"({"en": "Map options"})"},
        {"member is a list", R"({"en": ["kMapOptions"]})"},
        {"file is a list", R"([{"en": {}}])"},
        {"file is not JSON", "en = Map options"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Overwrites the file of the previous round; setLanguage reads it anew on each call.
        TemporaryDevice::writeFile(resources + "/diclangen.json", c.content);
        manager->setLanguage(baseString("en"));
        EXPECT_EQ(manager->table(), nullptr);
        EXPECT_EQ(lookUp("kMapOptions"), "kMapOptions");
    }
    EXPECT_EQ(BaseLocalizationManager::loadDictionaryFile(baseString((resources + "/missing.json").c_str())), nullptr);
    // For "en" the requested file and the fallback file have the same name, so removing it leaves
    // setLanguage with no path at all.
    std::remove((resources + "/diclangen.json").c_str());
    manager->setLanguage(baseString("en"));
    EXPECT_EQ(manager->table(), nullptr);
}

TEST_F(BaseLocalizationManagerTest, TheSharedManagerServesTheFreeFunctionsAndTheScreens)
{
    // The fixture's manager is a separate object, so the singleton needs its own setLanguage
    // before the free functions can translate.
    BaseLocalizationManager::sharedManager()->setLanguage(baseString("en"));
    EXPECT_EQ(stringText(localizedString(baseString("kMapOptions"))), "Map options");
    EXPECT_EQ(stringText(localizedCString("kMissing")), "kMissing");
    EXPECT_EQ(stringText(localizedStringWithFallback(baseString("kMissing"), baseString("fallback"))), "fallback");
    EXPECT_EQ(localizedNSString(NSString::stringWithUTF8String("kClearAll").get())->text(), "Clear all");
    EXPECT_EQ(localizedNSString(NSString::stringWithUTF8String("kMissing").get())->text(), "kMissing");
    EXPECT_FALSE(localizedNSString(nullptr));
}

TEST(BaseLocalizationResourcesTest, TheBundledEnglishDictionaryTranslatesItsKeys)
{
    BaseAutoreleasePool pool;
    BaseString* resources = BaseStringBridge::fromNSString(NSBundle::mainBundle()->resourcePath().get());
    BaseDictionary* file = BaseLocalizationManager::loadDictionaryFile(resources->stringByAppendingPathComponent("diclangen.json"));
    ASSERT_NE(file, nullptr);
    auto* english = dynamic_cast<BaseDictionary*>(file->objectForCStringKey("en"));
    ASSERT_NE(english, nullptr);
    EXPECT_GT(english->count(), 0u);
    // Each value has to be a non-empty string: localizedNSString would show the key for any other
    // type, and an empty text would show nothing.
    for (BaseDictionary::ConstIterator it(english); it; it.next()) {
        auto* translation = dynamic_cast<BaseString*>(it.object());
        ASSERT_NE(translation, nullptr) << it.key()->cString();
        EXPECT_FALSE(translation->isEmpty()) << it.key()->cString();
    }

    // The first half read the file directly; from here the same dictionary is reached by way of
    // setLanguage and its default of "en".
    StoragePaths::setResourcesPath(resources);
    BaseRef<BaseLocalizationManager> manager = adoptRef(new BaseLocalizationManager());
    manager->setLanguage(nullptr);
    EXPECT_EQ(stringText(manager->localizedString(baseString("kActiveCountries"), nullptr)), "Active countries");
}

}  // namespace
