#include "pelindor/services/ServicesConfiguration.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/testing/BaseStringText.h"

namespace {

TEST(ServicesConfigurationTest, AnAuthorityIsAHostAndAnOptionalPortOnly)
{
    BaseAutoreleasePool pool;
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"services.pelindor.aero", true}, {"localhost:8443", true}, {"127.0.0.1:1", true}, {"a-b_c.example", true},
        {"", false}, {":443", false}, {"host:", false}, {"host:123456", false}, {"host:44a", false},
        {"user@evil.test", false}, {"evil.test/API?x=", false}, {"host#frag", false}, {"a b", false},
        {"https://host", false}, {"host:443:1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServicesConfiguration::isAuthority(baseString(c.text)), c.valid) << c.text;
    EXPECT_FALSE(ServicesConfiguration::isAuthority(nullptr));
}

class ServicesConfigurationSettingsTest : public ::testing::Test {
protected:
    ServicesConfigurationSettingsTest()
    {
        TemporaryDevice::writeFile(device.useOwnResources() + "/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>OnlineServicesHost</key><string>bundle.example:8443</string>
<key>WeatherServiceBaseURL</key><string>http://wx.example/weather</string>
</dict></plist>)");
    }
    void set(const char* key, const char* value) { store->setObjectForKey(baseString(value), baseString(key)); }

    TemporaryDevice device;
    BaseAutoreleasePool pool;
    BaseRef<BaseUserDefaults> store = adoptRef(new BaseUserDefaults(1));
};

TEST_F(ServicesConfigurationSettingsTest, TheBundleGivesTheHostAndTheDeviceHomeOverridesIt)
{
    EXPECT_EQ(textOf(ServicesConfiguration::servicesHost(store.get())), "bundle.example:8443");
    EXPECT_EQ(textOf(ServicesConfiguration::weatherBaseURL(store.get())), "http://wx.example/weather");

    set(ServicesConfiguration::kServicesHostKey, "localhost:4433");
    set(ServicesConfiguration::kWeatherBaseURLKey, "http://127.0.0.1:8080/weather");
    EXPECT_EQ(textOf(ServicesConfiguration::servicesHost(store.get())), "localhost:4433");
    EXPECT_EQ(textOf(ServicesConfiguration::servicesURL(ServicesConfiguration::servicesHost(store.get()))),
              "https://localhost:4433/API");
    EXPECT_EQ(textOf(ServicesConfiguration::weatherBaseURL(store.get())), "http://127.0.0.1:8080/weather");
}

TEST_F(ServicesConfigurationSettingsTest, AnUnusableSettingIsReportedAndTheBundleKept)
{
    CapturingDiagnostics diagnostics;
    set(ServicesConfiguration::kServicesHostKey, "evil.test/collect?host=");
    set(ServicesConfiguration::kWeatherBaseURLKey, "https://wx.example/weather");
    EXPECT_EQ(textOf(ServicesConfiguration::servicesHost(store.get())), "bundle.example:8443");
    EXPECT_EQ(textOf(ServicesConfiguration::weatherBaseURL(store.get())), "http://wx.example/weather");
    EXPECT_NE(diagnostics.text().find("OnlineServicesHost"), std::string::npos) << diagnostics.text();

    // Nothing usable anywhere: no host at all.
    const std::string bare = device.root() + "/bare-resources";
    TemporaryDevice::writeFile(bare + "/Info.plist", "<plist><dict/></plist>");
    NSBundle::setResourcePath(bare);
    EXPECT_EQ(ServicesConfiguration::servicesHost(store.get()), nullptr);
    set(ServicesConfiguration::kWeatherBaseURLKey, "http://user@wx.example/weather");
    EXPECT_EQ(ServicesConfiguration::weatherBaseURL(store.get()), nullptr);
}

TEST_F(ServicesConfigurationSettingsTest, TheStoreCatalogueHasNoHostUntilOneIsSetAndIsHttpsUnlessSaidOtherwise)
{
    // The bundle names no catalogue host: nothing to call.
    EXPECT_EQ(ServicesConfiguration::storeCatalogBaseURL(store.get()), nullptr);
    const struct {
        const char* setting;
        const char* base;  // null: not usable
    } cases[] = {
        {"store.example", "https://store.example/quorvik/index.php/pelindor_services"},
        {"localhost:4433", "https://localhost:4433/quorvik/index.php/pelindor_services"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/quorvik/index.php/pelindor_services"},
        {"https://store.example", nullptr},
        {"http://store.example/other", nullptr},
        {"http://user@store.example", nullptr},
        {"store.example/x?y=", nullptr},
        {"", nullptr},
    };
    CapturingDiagnostics diagnostics;
    for (const auto& c : cases) {
        set(ServicesConfiguration::kStoreCatalogHostKey, c.setting);
        BaseString* base = ServicesConfiguration::storeCatalogBaseURL(store.get());
        if (c.base)
            EXPECT_EQ(textOf(base), c.base) << c.setting;
        else
            EXPECT_EQ(base, nullptr) << c.setting;
    }
}

}  // namespace
