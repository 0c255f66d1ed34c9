#include "app/services/WeatherDetails.h"

#include <gtest/gtest.h>

#include <string>

#include "app/services/WeatherScreensTestSupport.h"
#include "pelindor/weather/WeatherObject.h"
#include "platform/foundation/NSNumber.h"

namespace {

class WeatherDetailsTest : public WeatherScreensTest {
protected:
    // The details of a station pushed onto the list, as a tap on its row does.
    WeatherDetails* open(const char* id)
    {
        BaseAutoreleasePool pool;
        navigation_->pushViewController(
            WeatherDetails::createControllerWIthStationID(BaseString::stringWithCString(id), source_.get()), false);
        return dynamic_cast<WeatherDetails*>(navigation_->topViewController());
    }
};

}  // namespace

TEST_F(WeatherDetailsTest, ShowsTheDecodedPageAndTogglesToTheRawOne)
{
    fiveStations();
    WeatherDetails* details = open("LSGG");
    ASSERT_NE(details, nullptr);
    UIWebView* web = details->decodedWeatherView();
    ASSERT_NE(web, nullptr);
    ASSERT_NE(web->htmlString(), nullptr);
    {
        BaseAutoreleasePool pool;
        EXPECT_EQ(web->htmlString()->text(), details->getWeatherObject()->htmlReport()->cString());
    }
    EXPECT_EQ(web->pageURL(), UIWebView::blankURL);
    const std::string decoded = web->pageText();
    EXPECT_EQ(decoded.rfind("Station LSGG\n\nCurrent weather (METAR)\n", 0), 0u) << decoded;
    EXPECT_NE(decoded.find("Wind:240\xC2\xB0 at 5 kt"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("Forecast (TAF)"), std::string::npos) << decoded;

    // The bar button names the other form; a tap shows it at once and keeps the choice.
    UIBarButtonItem* toggle = details->navigationItem()->rightBarButtonItem();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->displayText(), "Raw");
    toggle->tap();
    EXPECT_TRUE(WeatherDisplayMode::isRaw());
    EXPECT_EQ(toggle->displayText(), "Decoded");
    EXPECT_EQ(web->pageText(), std::string("Station LSGG\n\nCurrent weather (METAR)\n\n") + kGoodMetar +
                                   "\n\nForecast (TAF)\n\n" + kGenevaTaf);
    EXPECT_EQ(web->loadedURLs().size(), 2u);
    // Written to the settings file at once.
    Ref<NSUserDefaults> fromDisk = NSUserDefaults::defaultsWithFile(NSUserDefaults::standardUserDefaults()->filePath());
    auto* stored = dynamic_cast<NSNumber*>(fromDisk->objectForKey(NSString::stringWithUTF8String("raw_weather").get()).get());
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->boolValue());

    // The list shows the raw form the next time it reloads.
    navigation_->popViewControllerAnimated(false);
    UITableViewCell* geneva = table()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0).get());
    ASSERT_NE(geneva, nullptr);
    EXPECT_EQ(geneva->textLabel()->text()->text(), kGoodMetar);
}

TEST_F(WeatherDetailsTest, AStationWithoutAReportIsNotAvailable)
{
    fiveStations();
    WeatherDetails* details = open("EDDF");
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->getWeatherObject(), nullptr);
    EXPECT_EQ(details->decodedWeatherView()->htmlString()->text(), "<br><i>not available</i><br>");
    EXPECT_EQ(details->decodedWeatherView()->pageText(), "\nnot available");
    // Raw or not, there is nothing else to show.
    details->toggle();
    EXPECT_EQ(details->decodedWeatherView()->htmlString()->text(), "<br><i>not available</i><br>");
}

TEST_F(WeatherDetailsTest, TheHeldReportIsRetainedAndReplaced)
{
    fiveStations();
    auto details = makeRef<WeatherDetails>();
    BaseRef<WeatherObject> report;
    {
        BaseAutoreleasePool pool;
        report = BaseRef<WeatherObject>::retain(source_->getWeatherObject(BaseString::stringWithCString("LSZH")));
    }
    ASSERT_TRUE(report);
    const auto before = report->retainCount();
    details->setWeatherObject(report.get());
    EXPECT_EQ(report->retainCount(), before + 1);
    details->setWeatherObject(nullptr);
    EXPECT_EQ(report->retainCount(), before);
    EXPECT_EQ(details->getWeatherObject(), nullptr);
}
