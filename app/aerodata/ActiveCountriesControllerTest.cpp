#include "app/aerodata/ActiveCountriesController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSAutoreleasePool.h"

namespace {

using Names = std::vector<std::string>;

class ActiveCountriesControllerTest : public ::testing::Test {
protected:
    ActiveCountriesControllerTest()
    {
        TemporaryDevice::writeFile(device_.useOwnResources() + "/Countries.plist",
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>"
                                   "<string>Austria</string><string>France</string><string>\xC3\x89gypte</string>"
                                   "<string>Finland</string><string>Switzerland</string></array></plist>");
    }
    // The dismissed names as a new controller reads them from the file.
    Names reread() { return makeRef<ActiveCountriesController>()->dismissedCountries(); }

    NSAutoreleasePool pool_;
    TemporaryDevice device_;
};

TEST_F(ActiveCountriesControllerTest, EveryChangeReachesTheFileAtOnce)
{
    Ref<ActiveCountriesController> countries = makeRef<ActiveCountriesController>();
    const Names all = {"Austria", "France", "\xC3\x89gypte", "Finland", "Switzerland"};
    EXPECT_EQ(countries->getActiveCountries(), all);

    countries->toggleCountry("France");
    EXPECT_FALSE(countries->isCountryActive("France"));
    EXPECT_EQ(reread(), Names {"France"});
    countries->toggleCountry("Atlantis");  // unknown: kept, without effect on the list
    EXPECT_EQ(countries->getActiveCountries(), (Names {"Austria", "\xC3\x89gypte", "Finland", "Switzerland"}));
    countries->toggleCountry("France");
    EXPECT_EQ(reread(), Names {"Atlantis"});

    countries->deselectAll();
    EXPECT_TRUE(countries->getActiveCountries().empty());
    EXPECT_EQ(reread(), all);
    countries->selectAll();
    EXPECT_EQ(countries->getActiveCountries(), all);
    EXPECT_TRUE(reread().empty());
}

TEST_F(ActiveCountriesControllerTest, SectionsHoldTheLettersAThroughZ)
{
    Ref<ActiveCountriesController> countries = makeRef<ActiveCountriesController>();
    ASSERT_EQ(ActiveCountriesController::sections().size(), 26u);
    EXPECT_EQ(countries->rowsInSection(0), 1u);                        // A
    EXPECT_EQ(countries->rowsInSection(5), 2u);                        // F, in the resource's order
    EXPECT_EQ(countries->contentAtPath(5, 1), "Finland");
    EXPECT_EQ(countries->rowsInSection(4), 0u);                        // E: "Égypte" has no row
    EXPECT_TRUE(countries->isCountryActive("\xC3\x89gypte"));          // but is active
    EXPECT_EQ(countries->contentAtPath(5, 2), "");
    EXPECT_EQ(countries->rowsInSection(26), 0u);
}

TEST_F(ActiveCountriesControllerTest, AnUnreadableFileMeansEveryCountryIsActive)
{
    TemporaryDevice::writeFile(ActiveCountriesController::dismissedCountriesPath(), "<plist><array><stri");
    EXPECT_EQ(makeRef<ActiveCountriesController>()->getActiveCountries().size(), 5u);
}

}  // namespace
