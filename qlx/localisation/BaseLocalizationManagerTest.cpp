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

namespace {

BaseString* str(const char* text)
{
    return BaseString::stringWithCString(text);
}

constexpr char kEnglish[] = R"({"en": {"kMapOptions": "Map options", "kClearAll": "Clear all"},
                                 "fr": {"kMapOptions": "Options de la carte"}})";

class BaseLocalizationManagerTest : public ::testing::Test {
protected:
    BaseLocalizationManagerTest()
    {
        BaseDeviceIdentifier::sharedIdentifier()->setUniqueId(nullptr);
        StoragePaths::setResourcesPath(str(resources.c_str()));
        TemporaryDevice::writeFile(resources + "/diclangen.json", kEnglish);
        TemporaryDevice::writeFile(resources + "/diclangde.json",
                                   R"({"de": {"kMapOptions": "Karteneinstellungen"}, "en": {"kMapOptions": "x"}})");
    }

    // What the environment does at start-up.
    void selectLanguageFromSettings()
    {
        BaseRef<BaseUserDefaults> settings = adoptRef(new BaseUserDefaults(1));
        manager->setLanguage(dynamic_cast<BaseString*>(settings->objectForKey(&kUserLanguageSetting)));
    }

    std::string lookUp(const char* key) { return stringText(manager->localizedString(str(key), nullptr)); }

    TemporaryDevice device;
    std::string resources = device.useOwnResources();
    BaseAutoreleasePool pool;
    BaseRef<BaseLocalizationManager> manager = adoptRef(new BaseLocalizationManager());
};

TEST_F(BaseLocalizationManagerTest, WithoutASettingTheEnglishTableIsUsed)
{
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
    BaseString* fallback = str("shown instead");
    EXPECT_EQ(manager->localizedString(str("kNotTranslated"), fallback), fallback);
    EXPECT_EQ(stringText(manager->localizedString(str("kClearAll"), fallback)), "Clear all");
    EXPECT_EQ(stringText(manager->localizedString(nullptr, fallback)), "shown instead");
    EXPECT_EQ(manager->localizedString(nullptr, nullptr), nullptr);
}

TEST_F(BaseLocalizationManagerTest, TheLanguageSettingChoosesTheDictionary)
{
    NSUserDefaults::standardUserDefaults()->setObject(NSString::stringWithUTF8String("de"),
                                                      NSString::stringWithUTF8String("user_language"));
    selectLanguageFromSettings();
    EXPECT_EQ(stringText(manager->language()), "de");
    EXPECT_EQ(lookUp("kMapOptions"), "Karteneinstellungen");
    EXPECT_EQ(lookUp("kClearAll"), "kClearAll");

    // No file of its own: the English file, read for the requested code.
    manager->setLanguage(str("fr"));
    EXPECT_EQ(lookUp("kMapOptions"), "Options de la carte");
    manager->setLanguage(str("it"));
    EXPECT_EQ(manager->table(), nullptr);
    EXPECT_EQ(lookUp("kMapOptions"), "kMapOptions");
    EXPECT_EQ(lookUp("kClearAll"), "kClearAll");
}

TEST_F(BaseLocalizationManagerTest, ATableThatIsNotAnObjectLeavesNoTable)
{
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
        TemporaryDevice::writeFile(resources + "/diclangen.json", c.content);
        manager->setLanguage(str("en"));
        EXPECT_EQ(manager->table(), nullptr);
        EXPECT_EQ(lookUp("kMapOptions"), "kMapOptions");
    }
    EXPECT_EQ(BaseLocalizationManager::loadDictionaryFile(str((resources + "/missing.json").c_str())), nullptr);
    std::remove((resources + "/diclangen.json").c_str());
    manager->setLanguage(str("en"));
    EXPECT_EQ(manager->table(), nullptr);
}

TEST_F(BaseLocalizationManagerTest, TheSharedManagerServesTheFreeFunctionsAndTheScreens)
{
    BaseLocalizationManager::sharedManager()->setLanguage(str("en"));
    EXPECT_EQ(stringText(localizedString(str("kMapOptions"))), "Map options");
    EXPECT_EQ(stringText(localizedCString("kMissing")), "kMissing");
    EXPECT_EQ(stringText(localizedStringWithFallback(str("kMissing"), str("fallback"))), "fallback");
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
    for (BaseDictionary::ConstIterator it(english); it; it.next()) {
        auto* translation = dynamic_cast<BaseString*>(it.object());
        ASSERT_NE(translation, nullptr) << it.key()->cString();
        EXPECT_FALSE(translation->isEmpty()) << it.key()->cString();
    }

    StoragePaths::setResourcesPath(resources);
    BaseRef<BaseLocalizationManager> manager = adoptRef(new BaseLocalizationManager());
    manager->setLanguage(nullptr);
    EXPECT_EQ(stringText(manager->localizedString(str("kActiveCountries"), nullptr)), "Active countries");
}

}  // namespace
