#include "app/services/WeatherController.h"

#include <gtest/gtest.h>

#include <string>

#include "app/services/WeatherCell.h"
#include "app/services/WeatherDetails.h"
#include "app/services/WeatherScreensTestSupport.h"
#include "app/common/SettingKeys.h"
#include "pelindor/weather/WeatherObject.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/UIDriver.h"

namespace {

std::string labelText(UITableViewCell* cell, long tag)
{
    auto* label = dynamic_cast<UILabel*>(cell->contentView()->viewWithTag(tag));
    return label && label->text() ? label->text()->text() : "(none)";
}

std::string favourites(WeatherSource* source)
{
    BaseAutoreleasePool pool;
    std::string all;
    BaseArray* ids = source->favouriteStations();
    for (uint32_t i = 0; i < ids->count(); ++i)
        all += (all.empty() ? "" : " ") + std::string(static_cast<BaseString*>(ids->objectAtIndex(i))->cString());
    return all;
}

class WeatherControllerTest : public WeatherScreensTest {
protected:
    UITableViewCell* row(long index) const
    {
        return table()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(index, 0).get());
    }
};

}  // namespace

TEST_F(WeatherControllerTest, DecodedRowsShowTheReportOrDashesOnTheStateColour)
{
    fiveStations();
    ASSERT_EQ(table()->numberOfRowsInSection(0), 5);
    EXPECT_EQ(table()->headerTitleForSection(0), "Favorite weather stations");

    UITableViewCell* geneva = row(0);
    ASSERT_NE(geneva, nullptr);
    EXPECT_EQ(geneva->reuseIdentifier(), "weatherCell");
    // Elevations are metres in the database and feet on screen by default.
    EXPECT_EQ(labelText(geneva, 1), "LSGG Geneva (1348 ft)");
    EXPECT_EQ(labelText(geneva, 2), "240\xC2\xB0 at 5 kt");
    EXPECT_EQ(labelText(geneva, 4), "1021.0 hPa");
    EXPECT_EQ(labelText(geneva, 5), "5, dp 1");
    EXPECT_EQ(labelText(geneva, 6), "10km or more, few clouds at 4000ft AGL");
    EXPECT_EQ(labelText(geneva, 7), "2026/12/15 10:50 utc");

    // A station without a report shows dashes in the five weather labels.
    UITableViewCell* frankfurt = row(4);
    ASSERT_NE(frankfurt, nullptr);
    EXPECT_EQ(labelText(frankfurt, 1), "EDDF Frankfurt Main (364 ft)");
    for (long tag : {2, 4, 5, 6, 7})
        EXPECT_EQ(labelText(frankfurt, tag), "-") << tag;

    struct Expected {
        long row;
        double red, green, blue;
    };
    const Ref<UIColor> grey = UIColor::lightGrayColor();
    const Expected colours[] = {
        {0, 0.55, 1.0, 0.55},
        {1, 1.0, 0.9, 0.3},
        {2, 1.0, 0.45, 0.25},
        // A report without METAR tokens, and no report at all: light grey.
        {3, grey->red(), grey->green(), grey->blue()},
        {4, grey->red(), grey->green(), grey->blue()},
    };
    for (const Expected& e : colours) {
        UIColor* background = row(e.row)->backgroundColor();
        ASSERT_NE(background, nullptr) << e.row;
        EXPECT_DOUBLE_EQ(background->red(), e.red) << e.row;
        EXPECT_DOUBLE_EQ(background->green(), e.green) << e.row;
        EXPECT_DOUBLE_EQ(background->blue(), e.blue) << e.row;
    }
}

TEST_F(WeatherControllerTest, RawRowsShowTheMetarTextOrThatThereIsNone)
{
    fiveStations();
    WeatherDisplayMode::setRaw(true);
    table()->reloadData();

    UITableViewCell* zurich = row(1);
    ASSERT_NE(zurich, nullptr);
    EXPECT_EQ(zurich->reuseIdentifier(), "weatherCellRaw");
    EXPECT_EQ(zurich->textLabel()->text()->text(), kMarginalMetar);
    EXPECT_EQ(zurich->textLabel()->numberOfLines(), 5);
    EXPECT_EQ(zurich->textLabel()->font()->pointSize(), 13);
    EXPECT_EQ(zurich->textLabel()->font()->fontName(), "Helvetica");

    for (long index : {3L, 4L}) {
        UITableViewCell* none = row(index);
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->textLabel()->text()->text(), std::string(index == 3 ? "LFSB" : "EDDF") + " : No data available.");
        EXPECT_EQ(none->textLabel()->numberOfLines(), 1);
        EXPECT_EQ(none->textLabel()->font()->fontName(), "Helvetica-Oblique");
    }
    // The colours stay those of the states.
    EXPECT_DOUBLE_EQ(row(2)->backgroundColor()->green(), 0.45);

    // Back to decoded: the next reload shows the decoded rows again.
    WeatherDisplayMode::setRaw(false);
    table()->reloadData();
    EXPECT_EQ(row(1)->reuseIdentifier(), "weatherCell");
}

TEST_F(WeatherControllerTest, SearchAddsEveryMatchOnlyAboveThreeCharacters)
{
    UISearchBar* search = list_->stationSearch();
    ASSERT_TRUE(UIDriver::tap(search));
    ASSERT_TRUE(UIDriver::type("LSG"));
    ASSERT_TRUE(UIDriver::pressReturn());
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);

    // Four characters: the name "Zurich" contains "uric"; the id need not match.
    search->setText(nsString(""));
    ASSERT_TRUE(UIDriver::type("uric"));
    ASSERT_TRUE(UIDriver::pressReturn());
    EXPECT_EQ(favourites(source_.get()), "LSZH");
    EXPECT_EQ(table()->numberOfRowsInSection(0), 1);

    // Every station whose id begins with the text, not only the first.
    search->setText(nsString(""));
    ASSERT_TRUE(UIDriver::type("LS"));
    ASSERT_TRUE(UIDriver::type("GG"));
    ASSERT_TRUE(UIDriver::pressReturn());
    search->setText(nsString("Main"));
    ASSERT_TRUE(UIDriver::pressReturn());
    EXPECT_EQ(favourites(source_.get()), "LSZH LSGG EDDF");
    EXPECT_EQ(table()->numberOfRowsInSection(0), 3);

    // No new station: the list stays as it is.
    search->setText(nsString("Nowhere"));
    ASSERT_TRUE(UIDriver::pressReturn());
    EXPECT_EQ(table()->numberOfRowsInSection(0), 3);
    EXPECT_NE(TemporaryDevice::readFile(documentsFile("WeatherStations.json")).find("EDDF"), std::string::npos);
}

TEST_F(WeatherControllerTest, CancelPutsTheKeyboardAwayAndAddsNothing)
{
    UISearchBar* search = list_->stationSearch();
    ASSERT_TRUE(UIDriver::tap(search));
    ASSERT_TRUE(UIDriver::type("Geneva"));
    ASSERT_TRUE(UIDriver::tap(search->cancelButton()));
    EXPECT_FALSE(search->isFirstResponder());
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
}

TEST_F(WeatherControllerTest, DeletingARowRemovesTheFavourite)
{
    favour({"LSGG", "LSZH", "EGLL"});
    table()->reloadData();
    list_->edit();
    EXPECT_TRUE(table()->isEditing());
    ASSERT_TRUE(table()->userDeleteRow(NSIndexPath::indexPathForRow(1, 0).get()));
    EXPECT_EQ(favourites(source_.get()), "LSGG EGLL");
    EXPECT_EQ(table()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(labelText(row(1), 1).rfind("EGLL ", 0), 0u);
    const std::string saved = TemporaryDevice::readFile(documentsFile("WeatherStations.json"));
    EXPECT_EQ(saved.find("LSZH"), std::string::npos) << saved;
    list_->edit();
    EXPECT_FALSE(table()->isEditing());
}

TEST_F(WeatherControllerTest, RefreshShowsTheOverlayUntilTheReportsAreIn)
{
    favour({"LSGG", "EGLL"});
    answer({"LSGG", "EGLL"}, std::string("{\"LSGG\": {\"metars\": [\"") + kGoodMetar + "\"]}, \"EGLL\": {\"metars\": [\"" +
                                 kPoorMetar + "\"]}}");
    UIBarButtonItem* refresh = list_->navigationItem()->rightBarButtonItem();
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->systemItem(), UIBarButtonSystemItemRefresh);
    refresh->tap();

    // The overlay is up at once, over the whole screen, and takes its touches.
    UIProgressOverlay* overlay = list_->progressView();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->superview(), list_->view());
    EXPECT_EQ(overlay->labelText()->text(), "Loading weather information");
    EXPECT_EQ(overlay->mode(), UIProgressOverlayModeIndeterminate);
    EXPECT_FALSE(UIDriver::tap(list_->stationSearch()));

    ASSERT_TRUE(runUntil([&] { return list_->progressView() == nullptr; }));
    EXPECT_EQ(UIProgressOverlay::overlayForView(list_->view()), nullptr);
    EXPECT_EQ(server_.requestCount(), 1);
    EXPECT_EQ(labelText(row(0), 5), "5, dp 1");
    EXPECT_DOUBLE_EQ(row(1)->backgroundColor()->blue(), 0.25);
    // Saved once back on the main queue.
    EXPECT_NE(TemporaryDevice::readFile(documentsFile("WeatherStationsCache.json")).find("EGLL 151050Z"),
              std::string::npos);
}

TEST_F(WeatherControllerTest, RefreshWithoutFavouritesDoesNothing)
{
    list_->navigationItem()->rightBarButtonItem()->tap();
    EXPECT_EQ(list_->progressView(), nullptr);
    EXPECT_EQ(UIProgressOverlay::overlayForView(list_->view()), nullptr);
    drainMainQueue();
    EXPECT_EQ(server_.requestCount(), 0);
}

TEST_F(WeatherControllerTest, ARefreshThatBringsNothingKeepsTheEarlierReports)
{
    fiveStations();
    // The service now answers the same request with a page that is not JSON.
    answer({"LSGG", "LSZH", "EGLL", "LFSB", "EDDF"}, "<html>busy</html>");
    list_->refreshAllStations();
    ASSERT_NE(list_->progressView(), nullptr);
    ASSERT_TRUE(runUntil([&] { return list_->progressView() == nullptr; }));
    EXPECT_EQ(labelText(row(0), 2), "240\xC2\xB0 at 5 kt");
    EXPECT_DOUBLE_EQ(row(2)->backgroundColor()->green(), 0.45);
}

TEST_F(WeatherControllerTest, SelectingARowOpensTheStationOnlyFromTheTop)
{
    fiveStations();
    UIDriver::selectRow(table(), 0, 0);
    auto* details = dynamic_cast<WeatherDetails*>(navigation_->topViewController());
    ASSERT_NE(details, nullptr);
    ASSERT_NE(details->getWeatherObject(), nullptr);
    EXPECT_STREQ(details->getWeatherObject()->stationId()->cString(), "LSGG");
    EXPECT_EQ(table()->indexPathForSelectedRow(), nullptr);

    // A second selection while the details are on top pushes nothing more.
    UIDriver::selectRow(table(), 0, 1);
    EXPECT_EQ(navigation_->topViewController(), details);
    EXPECT_EQ(navigation_->viewControllers().size(), 2u);
}

// Elevations are written by the sensors manager in the user's height unit,
// and follow a change of it.
TEST_F(WeatherControllerTest, ElevationsFollowTheUsersHeightUnit)
{
    fiveStations();
    struct Case {
        long heightUnit;
        const char* geneva;
        const char* frankfurt;
    };
    for (const Case& c : {Case {1, "LSGG Geneva (411 m)", "EDDF Frankfurt Main (111 m)"},
                          Case {0, "LSGG Geneva (1348 ft)", "EDDF Frankfurt Main (364 ft)"}}) {
        SCOPED_TRACE(c.heightUnit);
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(c.heightUnit),
                                                          NSString::stringWithUTF8String(SettingKeys::kHeightUnitKey));
        NSNotificationCenter::defaultCenter()->postNotificationName(
            NSString::stringWithUTF8String(SettingKeys::kUnitsChangedNotification), nullptr, nullptr);
        table()->reloadData();
        EXPECT_EQ(labelText(row(0), 1), c.geneva);
        EXPECT_EQ(labelText(row(4), 1), c.frankfurt);
    }
}

TEST_F(WeatherControllerTest, TurnsOnlyOnATabletWhereItAlsoEditsAndSizesItsPopover)
{
    struct Case {
        UIDeviceProfile profile;
        bool turns;
    };
    for (const Case& c : {Case{UIDeviceProfile::phone(), false}, Case{UIDeviceProfile::tablet(), true}}) {
        UIDevice::currentDevice()->setProfile(c.profile);
        auto screen = makeRef<WeatherController>(source_.get(), sensors_);
        screen->view();
        EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
        EXPECT_EQ(screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft), c.turns);
        EXPECT_EQ(screen->navigationItem()->leftBarButtonItem() != nullptr, c.turns);
        if (c.turns) {
            EXPECT_EQ(screen->contentSizeForViewInPopover().width, 320);
            EXPECT_EQ(screen->contentSizeForViewInPopover().height, 480);
            screen->navigationItem()->leftBarButtonItem()->tap();
            EXPECT_TRUE(screen->stationList()->isEditing());
        }
    }
}
