/*
 * Fills leg cells and the plan's summary cell with known waypoints and values, then reads texts,
 * visibility and colours back through the labels. The fixture gives each test a fresh light cell,
 * map mode 1 and two waypoints one tenth of a degree apart, so expected distances and times can be
 * worked out by hand. Many tests fill the same cell several times on purpose, as a table reuses
 * its cells and nothing of the former row may remain. The last test draws the cells and counts
 * coloured pixels.
 */
#include "app/navplan/NavigationCell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

#include "app/navplan/DeviceTimeZone.h"
#include "app/navplan/FlightSummaryCell.h"
#include "app/navplan/NavPlanTestSupport.h"
#include "app/testing/SnapshotFolder.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIImage.h"

namespace {

// A label without a text gives a marker of its own, so it cannot be mistaken for one showing an
// empty text.
std::string textOf(const UILabel* label) { return label->text() ? label->text()->text() : "<none>"; }

// A missing colour never matches. The tolerance absorbs rounding in components such as 0.11, and
// opacity is not compared.
bool sameColor(const UIColor* color, double red, double green, double blue)
{
    return color && std::abs(color->red() - red) < 1e-6 && std::abs(color->green() - green) < 1e-6
        && std::abs(color->blue() - blue) < 1e-6;
}

// Identifier and name are always present; a figure exists only if the test lists it, which is how
// rows with missing figures are made.
Ref<NSMutableDictionary> values(std::initializer_list<std::pair<const char*, double>> numbers)
{
    Ref<NSMutableDictionary> dictionary = NSMutableDictionary::dictionaryWithCapacity(8);
    dictionary->setObject(nsString("LSPL"), nsString("IDENT"));
    dictionary->setObject(nsString("Langenthal"), nsString("NAME"));
    for (const auto& [key, value] : numbers)
        dictionary->setObject(NSNumber::numberWithDouble(value), nsString(key));
    return dictionary;
}

// The clock time `seconds` from now, read around the call that shows it, so
// that a minute turning over between the two reads is allowed for.
template <class Show>
void expectClockTimeFromNow(double seconds, Show show, const UILabel* label)
{
    // For example, 200 seconds from 10:00:39.9 is 10:03:59.9, shown as 10:03; a moment later the
    // same call gives 10:04. The text shown in between must be one of the two.
    const std::string before = NavigationCell::formatETA(NSDate::dateWithTimeIntervalSinceNow(seconds).get());
    show();
    const std::string after = NavigationCell::formatETA(NSDate::dateWithTimeIntervalSinceNow(seconds).get());
    const std::string shown = textOf(label);
    EXPECT_TRUE(shown == before || shown == after) << shown << " not " << before << " or " << after;
}

class NavigationCellTest : public ::testing::Test {
protected:
    // The mode lives in the user defaults, which outlast a single test, so it is set again before
    // each one. The cell already exists by then, which does no harm because it reads the mode when
    // it is updated.
    void SetUp() override { setMapMode(1); }
    static void setMapMode(long long mode)
    {
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(mode), nsString("mapMode"));
    }

    DeviceWithAircraft aircraft;
    Ref<NavigationCell> cell = NavigationCell::lightLegCell();
    // 0.1 degree due north: 11,122 m.
    Ref<NSMutableDictionary> from = waypointRecord("LSZB", 46.8, 7.5), to = waypointRecord("LSPL", 46.9, 7.5);
};

TEST(NavigationCellFormatTest, DurationsAndClockTimes)
{
    struct Case {
        double seconds;  // < -1e9: none
        const char* text;
    } durations[] = {
        {59, "00:59"}, {3600, "60:00"}, {0, "-:-"}, {0.9, "-:-"}, {1, "00:01"}, {61.9, "01:01"},
        {-5, "-:-"},   {-2e9, "-:-"},   {std::nan(""), "-:-"},
    };
    for (const Case& c : durations) {
        // Values under -1e9 stand for a missing number, so the table can hold that case beside the
        // ordinary negative -5.
        Ref<NSNumber> number = c.seconds < -1e9 ? Ref<NSNumber>() : NSNumber::numberWithDouble(c.seconds);
        EXPECT_EQ(NavigationCell::formatETE(number.get()), c.text) << c.seconds;
    }

    EXPECT_EQ(NavigationCell::formatETA(nullptr), "-:-");
    // 2026-05-01 23:59:59 UTC, on devices in zones on both sides of UTC and across the date line.
    const double lateEvening = 1777679999;
    // The expected text is the same in every zone. A zone with a half-hour offset, such as
    // Kolkata, would give away local time in the minutes as well as in the hours.
    for (const char* zone : {"UTC", "Europe/Zurich", "America/Los_Angeles", "Asia/Kolkata", "Pacific/Kiritimati",
                             "Pacific/Pago_Pago"}) {
        // Made anew for each zone and alive for one pass of the loop, so both checks below run
        // under it.
        DeviceTimeZone device(zone);
        EXPECT_EQ(NavigationCell::formatETA(NSDate::dateWithTimeIntervalSince1970(lateEvening).get()), "23:59") << zone;
        // One second later is midnight, so hour and minute both have to turn over to 0.
        EXPECT_EQ(NavigationCell::formatETA(NSDate::dateWithTimeIntervalSince1970(lateEvening + 1).get()), "00:00")
            << zone;
    }
}

TEST_F(NavigationCellTest, ALegRowShowsTheLegAndItsCaptionsFollowTheMapMode)
{
    // The speed's fraction matters here: 11,122 m at 50.9 m/s would take 218 seconds and read
    // 3:38, while the expected 3:42 is 222 seconds, which belongs to 50 m/s.
    cell->updateWithWaypoint(to.get(), from.get(), 50.9, 0, 0);
    EXPECT_EQ(textOf(cell->ident()), "LSPL");
    EXPECT_EQ(textOf(cell->name()), "LSPL field");
    EXPECT_EQ(textOf(cell->trueCourseLabel()), "TC");
    EXPECT_EQ(textOf(cell->trueCourseValue()), "000°");
    EXPECT_EQ(textOf(cell->chLabel()), "TH");
    EXPECT_EQ(textOf(cell->chValue()), "000°");
    // 11,122 m divided by 1852 is 6.005.
    EXPECT_EQ(textOf(cell->distanceValue()), "6.0 nm");
    EXPECT_EQ(textOf(cell->eteValue()), "3:42");  // 11,122 m at 50 m/s
    for (UILabel* label : {cell->trueCourseValue(), cell->distanceValue(), cell->eteValue(), cell->etaValue(),
                           cell->chValue()})
        EXPECT_FALSE(label->isHidden());

    // A wind from the east: the heading turns into it, the time grows.
    cell->updateWithWaypoint(to.get(), from.get(), 50.9, 20, 90);
    EXPECT_EQ(textOf(cell->chValue()), "023°");  // asin(20 / 50.9)
    // Dividing by the rounded 47 gives 236 seconds. The unrounded 46.8 would give 237 and read
    // 3:57.
    EXPECT_EQ(textOf(cell->eteValue()), "3:56");  // ground speed 46.8, G 47

    // No airspeed: the leg has no time.
    cell->updateWithWaypoint(to.get(), from.get(), 0, 0, 0);
    EXPECT_EQ(textOf(cell->eteValue()), "-:--");

    // The change of mode reaches the captions only through the update that follows.
    setMapMode(0);
    cell->updateWithWaypoint(to.get(), from.get(), 50.9, 0, 0);
    EXPECT_EQ(textOf(cell->trueCourseLabel()), "MC");
    EXPECT_EQ(textOf(cell->chLabel()), "MH");
}

TEST_F(NavigationCellTest, TheFirstWaypointShowsNoFigures)
{
    // A record with neither name nor identifier, so both texts must fall back to the dash.
    Ref<NSMutableDictionary> bare = NSMutableDictionary::dictionaryWithCapacity(2);
    cell->updateBaseValuesWithWaypoint(bare.get(), nullptr);
    EXPECT_EQ(textOf(cell->ident()), "-");
    EXPECT_EQ(textOf(cell->name()), "-");
    // Captions count as figures too: a caption left visible beside a hidden value would stand
    // alone in the row.
    for (UILabel* label : {cell->trueCourseLabel(), cell->trueCourseValue(), cell->distanceLabel(),
                           cell->distanceValue(), cell->accDistanceLabel(), cell->accDistanceValue(), cell->eteLabel(),
                           cell->eteValue(), cell->etaLabel(), cell->etaValue(), cell->chLabel(), cell->chValue()})
        EXPECT_TRUE(label->isHidden());

    // A reused cell: a leg row brings its figures back, a row without a previous record hides them.
    cell->updateWithWaypoint(to.get(), from.get(), 50, 0, 0);
    EXPECT_FALSE(cell->eteValue()->isHidden());
    cell->updateWithWaypoint(to.get(), nullptr, 50, 0, 0);
    EXPECT_TRUE(cell->eteValue()->isHidden());
    EXPECT_TRUE(cell->trueCourseValue()->isHidden());
    // The names are filled even when there is no leg to show.
    EXPECT_EQ(textOf(cell->ident()), "LSPL");
}

TEST_F(NavigationCellTest, RunningTimeAndDistance)
{
    // Half a second is the case that sets this apart from formatETE, which gives no time below 1.
    // 444 seconds are 7 minutes and 24 seconds, and a full hour stays 60 minutes.
    struct Case {
        double seconds;
        const char* text;
    } times[] = {{-1, "-:-"}, {0, "-:-"}, {0.5, "00:00"}, {59.9, "00:59"}, {3600, "60:00"}, {444, "07:24"}};
    for (const Case& c : times) {
        cell->updateACT(c.seconds);
        EXPECT_EQ(textOf(cell->etaValue()), c.text) << c.seconds;
    }
    // 22,244 m are twice the leg's length, 12.01 nautical miles.
    cell->updateACCDist(22244);
    EXPECT_EQ(textOf(cell->accDistanceValue()), "12.0 nm");
    for (double none : {0.0, -1.0}) {
        cell->updateACCDist(none);
        EXPECT_EQ(textOf(cell->accDistanceValue()), "-") << none;
    }

    // No dictionary at all must clear the texts that the loop above left in the cell.
    cell->updateETA(nullptr);
    EXPECT_EQ(textOf(cell->etaValue()), "-:-");
    EXPECT_EQ(textOf(cell->eteValue()), "-:-");
    Ref<NSMutableDictionary> eta = values({{"ETE", 125}});
    eta->setObject(NSDate::dateWithTimeIntervalSince1970(1777679999), nsString("ETA"));
    cell->updateETA(eta.get());
    EXPECT_EQ(textOf(cell->etaValue()), "23:59");
    // The leading zero shows that this value passes through formatETE and not through the editor's
    // formatter, which would give 2:05.
    EXPECT_EQ(textOf(cell->eteValue()), "02:05");

    cell->hideETA();
    EXPECT_TRUE(cell->etaLabel()->isHidden());
    EXPECT_TRUE(cell->etaValue()->isHidden());
    // Only the clock time goes; the leg's duration stays visible.
    EXPECT_FALSE(cell->eteValue()->isHidden());
}

TEST_F(NavigationCellTest, FlightModeRows)
{
    // The current waypoint: a bearing from the aircraft, no course.
    Ref<NSMutableDictionary> current = values({{"BRG", 5.9}, {"ACCDIST", 10000}, {"DIST", 3000}, {"ETE", 200}});
    current->setObject(UIImage::imageNamed("airport.png"), nsString("SYMBOL"));
    // The clock time depends on the moment of the call, so it is checked by the helper; the other
    // texts of the same update are compared below.
    expectClockTimeFromNow(200, [&] { cell->updateWithCachedValues(current.get()); }, cell->etaValue());
    EXPECT_EQ(textOf(cell->ident()), "LSPL");
    EXPECT_EQ(textOf(cell->name()), "Langenthal");
    ASSERT_TRUE(cell->icon()->image());
    EXPECT_EQ(cell->icon()->image()->name(), "airport.png");
    EXPECT_EQ(textOf(cell->chLabel()), "BRG");
    EXPECT_EQ(textOf(cell->chValue()), "005°");
    EXPECT_TRUE(cell->trueCourseLabel()->isHidden());
    EXPECT_TRUE(cell->trueCourseValue()->isHidden());
    EXPECT_EQ(textOf(cell->distanceValue()), "5.4 nm");  // "ACCDIST" over "DIST"
    EXPECT_EQ(textOf(cell->eteValue()), "3:20");
    for (UILabel* label : {cell->chValue(), cell->distanceValue(), cell->accDistanceValue(), cell->eteValue(),
                           cell->etaValue()})
        EXPECT_FALSE(label->isHidden());

    // A later waypoint: course and heading, only the leg's distance, no time.
    cell->updateWithCachedValues(values({{"CRS", 90}, {"HDG", 95}, {"DIST", 15000}}).get());
    EXPECT_EQ(textOf(cell->trueCourseLabel()), "TC");
    EXPECT_EQ(textOf(cell->trueCourseValue()), "090°");
    EXPECT_EQ(textOf(cell->chLabel()), "TH");
    EXPECT_EQ(textOf(cell->chValue()), "095°");
    EXPECT_EQ(textOf(cell->distanceValue()), "8.1 nm");
    // Without an "ETE" value neither the duration nor the clock time derived from it can be shown.
    for (UILabel* label : {cell->eteLabel(), cell->eteValue(), cell->etaLabel(), cell->etaValue()})
        EXPECT_TRUE(label->isHidden());
    // The airport symbol of the former row has to be gone.
    EXPECT_EQ(cell->icon()->image(), nullptr);

    // Nothing but the names: every figure hidden.
    cell->updateWithCachedValues(values({}).get());
    for (UILabel* label : {cell->trueCourseValue(), cell->chValue(), cell->distanceLabel(), cell->distanceValue(),
                           cell->accDistanceLabel(), cell->accDistanceValue(), cell->eteValue(), cell->etaValue()})
        EXPECT_TRUE(label->isHidden());
}

TEST_F(NavigationCellTest, RowColoursAroundTheCurrentLeg)
{
    // Two rows on either side of the selected leg 2, so that the colour is seen to depend on the
    // order and not on being next to it.
    struct Case {
        long row;
        double red, green, blue;
    } rows[] = {{0, 0.11, 0.56, 1.0}, {1, 0.11, 0.56, 1.0}, {2, 1, 0, 1}, {3, 1, 1, 1}, {7, 1, 1, 1}};
    for (const Case& c : rows) {
        cell->setLegIndex(c.row, 2);
        EXPECT_TRUE(sameColor(cell->name()->textColor(), c.red, c.green, c.blue)) << c.row;
        EXPECT_TRUE(sameColor(cell->ident()->textColor(), c.red, c.green, c.blue)) << c.row;
    }
}

TEST_F(NavigationCellTest, ThePlanSummaryLine)
{
    // The summary works out its time with the aircraft's speed. The same 50.9 as in the leg test
    // makes one leg 3:42 here as well.
    aircraft.useAircraft(50.9, 30);
    FlightSummaryCell summary(UITableViewCellStyleDefault, "summary");
    struct Case {
        const char* title;
        int records;
        const char* name;
        const char* legs;
        const char* ete;
    } cases[] = {
        {"Alps", 0, "Alps", "0", "-:--"},
        {"Alps", 1, "Alps (LSZB)", "0", "-:--"},
        {"Alps", 2, "Alps (LSZB-LSPL)", "1", "3:42"},
        {"Alps", 3, "Alps (LSZB-LSZG)", "2", "7:24"},
        // The title untranslated, as the tests read the keys.
        {"", 2, "kUntitled (LSZB-LSPL)", "1", "3:42"},
        {nullptr, 0, "kUntitled", "0", "-:--"},
    };
    for (const Case& c : cases) {
        Ref<NSMutableArray> legs = NSMutableArray::arrayWithCapacity(3);
        // The third waypoint lies another tenth of a degree north, so two equal legs take 444
        // seconds, which is 7:24.
        Ref<NSMutableDictionary> records[] = {from, to, waypointRecord("LSZG", 47.0, 7.5)};
        for (int i = 0; i < c.records; ++i)
            legs->addObject(records[i]);
        Ref<NSMutableDictionary> plan = NavPlanRecord::newPlan();
        // Puts the summary into its arrival state first, so the checks below show that
        // updateWithName switches the caption back from "ETA" to "ETE".
        summary.updateETA(100);
        // The temporary string lives until the end of this statement, so the pointer is valid
        // throughout the call. A null title and an empty one must give the same substitute.
        summary.updateWithName(c.title ? nsString(c.title).get() : nullptr, legs.get(), plan.get());
        EXPECT_EQ(textOf(summary.name()), c.name);
        EXPECT_EQ(textOf(summary.legsValue()), c.legs) << c.name;
        EXPECT_EQ(textOf(summary.eteLabel()), "ETE") << c.name;
        EXPECT_EQ(textOf(summary.eteValue()), c.ete) << c.name;
    }

    // With no time left the caption still changes to "ETA", and only the value falls back to the
    // dash.
    for (double none : {-1.0, 0.0}) {
        summary.updateETA(none);
        EXPECT_EQ(textOf(summary.eteLabel()), "ETA");
        EXPECT_EQ(textOf(summary.eteValue()), "-:-") << none;
    }
    expectClockTimeFromNow(500, [&] { summary.updateETA(500); }, summary.eteValue());
}

// build/snapshots/navplan-leg-cell-light.png, navplan-leg-cell-dark.png and
// navplan-summary-cell.png, as a person checks them.
TEST_F(NavigationCellTest, CellSnapshots)
{
    aircraft.useAircraft(50.9, 30);
    cell->setFrame(CGRectMake(0, 0, 320, 82));
    cell->updateWithWaypoint(to.get(), from.get(), 50.9, 10, 90);
    // Running time and distance are set after the leg, as updateWithWaypoint does not fill them;
    // the second line of the picture depends on these two calls.
    cell->updateACT(444);
    cell->updateACCDist(22244);
    std::unique_ptr<TestBitmap> light = SnapshotFolder::write(cell.get(), "navplan-leg-cell-light.png", 2);
    // Asserted, because the pixel count below would otherwise follow a null pointer.
    ASSERT_TRUE(light);
    // The values' colour has red 0 and blue about 128. The wide limits leave room for the paler
    // pixels at the edges of letters.
    const auto blueInk = [](Rgba q) { return q.r < 100 && q.b > 60 && q.b < 200; };
    // The leg's line and the running line both carry dark blue values.
    EXPECT_GT(light->pixels().count(90, 52, 640, 94, blueInk), 100);
    // Picture coordinates are twice the cell's: 230 to 520 and 104 to 146 are x 115 to 260 and y
    // 52 to 73, the area of the running figures. A label moved in the layout needs its area moved
    // here.
    EXPECT_GT(light->pixels().count(230, 104, 520, 146, blueInk), 100);

    Ref<NavigationCell> dark = NavigationCell::darkLegCell();
    dark->setFrame(CGRectMake(0, 0, 320, 82));
    dark->updateWithCachedValues(values({{"BRG", 275}, {"ACCDIST", 10000}, {"ETE", 200}}).get());
    // Row and selected leg are equal, which gives the magenta that the first count looks for.
    dark->setLegIndex(2, 2);
    std::unique_ptr<TestBitmap> picture = SnapshotFolder::write(dark.get(), "navplan-leg-cell-dark.png", 2);
    ASSERT_TRUE(picture);
    // Magenta names on black, white figures.
    EXPECT_GT(picture->pixels().count(90, 4, 640, 52, [](Rgba q) { return q.r > 200 && q.g < 80 && q.b > 200; }), 100);
    EXPECT_GT(picture->pixels().count(90, 52, 640, 94, [](Rgba q) { return q.r > 200 && q.g > 200 && q.b > 200; }),
              100);

    FlightSummaryCell summary(UITableViewCellStyleDefault, "summary");
    summary.setFrame(CGRectMake(0, 0, 320, 54));
    Ref<NSMutableArray> legs = NSMutableArray::arrayWithCapacity(3);
    // Two waypoints make one leg, enough to fill both lines of the summary.
    legs->addObject(from);
    legs->addObject(to);
    summary.updateWithName(nsString("Alps").get(), legs.get(), NavPlanRecord::newPlan().get());
    summary.makeLightStyle();
    std::unique_ptr<TestBitmap> line = SnapshotFolder::write(&summary, "navplan-summary-cell.png", 2);
    ASSERT_TRUE(line);
    // The first area covers the line with the title and the ends, the second the figures below it;
    // both are in doubled coordinates again.
    EXPECT_GT(line->pixels().count(90, 4, 600, 52, blueInk), 200);
    EXPECT_GT(line->pixels().count(160, 52, 580, 94, blueInk), 100);
}

}  // namespace
