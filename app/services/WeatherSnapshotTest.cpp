// Writes the weather screens into the build folder's "snapshots", for a
// person to look at: the list decoded and raw with a row of every weather
// state, the details of a station decoded and raw, and the list in a
// popover on a tablet.
#include <gtest/gtest.h>

#include <string>

#include "app/services/WeatherDetails.h"
#include "app/services/WeatherScreensTestSupport.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

class WeatherSnapshotTest : public WeatherScreensTest {
protected:
    // Writes the window and reads the picture back.
    Ref<UIImage> write(const std::string& name)
    {
        EXPECT_TRUE(harness_.snapshot(name));
        return UIImage::imageWithContentsOfFile(SnapshotFolder::path(name));
    }

    // The middle of a row's left part, in the window, where its background shows.
    CGPoint rowPoint(long index) const
    {
        const CGRect cell = table()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(index, 0).get());
        return table()->convertPointToView({cell.origin.x + 4, CGRectGetMaxY(cell) - 3}, harness_.window());
    }
};

bool near(Rgba pixel, double red, double green, double blue)
{
    auto close = [](uint8_t channel, double value) { return std::abs(channel - value * 255) < 4; };
    return close(pixel.r, red) && close(pixel.g, green) && close(pixel.b, blue);
}

}  // namespace

TEST_F(WeatherSnapshotTest, TheListDecodedAndRawWithEveryStateColour)
{
    fiveStations();
    for (const bool raw : {false, true}) {
        WeatherDisplayMode::setRaw(raw);
        table()->reloadData();
        Ref<UIImage> picture = write(raw ? "weather-list-raw.png" : "weather-list-decoded.png");
        ASSERT_NE(picture, nullptr);
        ViewPixels pixels(picture.get());
        const Ref<UIColor> grey = UIColor::lightGrayColor();
        struct Expected {
            long row;
            double red, green, blue;
        };
        const Expected rows[] = {{0, 0.55, 1.0, 0.55},
                                 {1, 1.0, 0.9, 0.3},
                                 {2, 1.0, 0.45, 0.25},
                                 {3, grey->red(), grey->green(), grey->blue()}};
        for (const Expected& e : rows) {
            const CGPoint p = rowPoint(e.row);
            const Rgba seen = pixels.at(static_cast<int>(p.x), static_cast<int>(p.y));
            EXPECT_TRUE(near(seen, e.red, e.green, e.blue)) << "row " << e.row << (raw ? " raw " : " decoded ") << seen;
        }
    }
}

TEST_F(WeatherSnapshotTest, TheDetailsDecodedAndRaw)
{
    fiveStations();
    BaseAutoreleasePool pool;
    navigation_->pushViewController(
        WeatherDetails::createControllerWIthStationID(BaseString::stringWithCString("LSGG"), source_.get()), false);
    auto* details = dynamic_cast<WeatherDetails*>(navigation_->topViewController());
    ASSERT_NE(details, nullptr);
    Ref<UIImage> decoded = write("weather-details-decoded.png");
    details->toggle();
    Ref<UIImage> raw = write("weather-details-raw.png");
    ASSERT_TRUE(decoded && raw);
    // Text on the page below the bar: dark ink on white, and the two forms differ.
    auto dark = [](Rgba p) { return p.r < 100 && p.g < 100 && p.b < 100; };
    ViewPixels first(decoded.get()), second(raw.get());
    const int top = 20 + 44 + 2, bottom = static_cast<int>(decoded->size().height);
    EXPECT_GT(first.pixels().count(0, top, 320, bottom, dark), 200);
    EXPECT_GT(second.pixels().count(0, top, 320, bottom, dark), 200);
    EXPECT_NE(first.pixels().count(0, top, 320, bottom, dark), second.pixels().count(0, top, 320, bottom, dark));
}

TEST_F(WeatherSnapshotTest, TheListInAPopoverOnATablet)
{
    fiveStations();
    harness_.useDevice(UIDeviceProfile::tablet());
    auto tabletList = makeRef<WeatherController>(source_.get(), sensors_);
    Ref<UINavigationController> navigation = WeatherController::navigationControllerWithList(tabletList);
    UIWindow* window = harness_.window();
    window->setBackgroundColor(UIColor::whiteColor());
    harness_.show(makeRef<UIViewController>());

    // As the main screen's weather button would: a popover from the top right.
    auto popover = makeRef<UIPopoverController>(Ref<UIViewController>(navigation));
    popover->presentPopoverFromRect(CGRectMake(700, 20, 44, 44), window->rootViewController()->view(),
                                    UIPopoverArrowDirectionUp, true);
    ASSERT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverContentSize().width, 320);
    EXPECT_EQ(popover->popoverContentSize().height, 480);
    EXPECT_NE(tabletList->navigationItem()->leftBarButtonItem(), nullptr);
    EXPECT_EQ(navigation->navigationBar()->barStyle(), UIBarStyleBlack);
    ASSERT_EQ(tabletList->stationList()->numberOfRowsInSection(0), 5);

    Ref<UIImage> picture = write("weather-popover-tablet.png");
    ASSERT_NE(picture, nullptr);
    const ViewPixels pixels(picture.get());
    const CGRect first = tabletList->stationList()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0).get());
    const CGPoint p = tabletList->stationList()->convertPointToView({first.origin.x + 4, CGRectGetMaxY(first) - 3},
                                                                    window);
    EXPECT_TRUE(CGRectContainsPoint(popover->popoverFrame(), p));
    const Rgba seen = pixels.at(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_TRUE(near(seen, 0.55, 1.0, 0.55)) << seen;
    popover->dismissPopoverAnimated(false);
}

