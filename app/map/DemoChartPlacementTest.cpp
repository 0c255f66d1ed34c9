// The demo charts as the application meets them: the calibrated chart of the
// main aerodrome on the map in its ".cac" box, and its chart PDF imported.
#include "app/map/ApproachChartsManager.h"
#include "app/map/ApproachChartsView.h"
#include "app/map/GPSView.h"
#include "app/map/MapManager.h"
#include "app/map/MapManagerTestSupport.h"
#include "app/map/MapViewTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSNumber.h"
#include "platform/graphics/CGPDFDocument.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/LayerCompositor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImage.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "tools/charts/CalibratedChartWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// Chart tiles show their picture at once.
class PictureTileServices : public RecordingTileServices {
public:
    Ref<MapManagerTile> startTile(const Request& request, CALayer* parent, CGRect rect, bool inBackground,
                                  app::MapSourceList* sources) override
    {
        Ref<MapManagerTile> tile = RecordingTileServices::startTile(request, parent, rect, inBackground, sources);
        if (!inBackground)
            tile->layer()->setContents(UIImage::imageWithContentsOfFile(request.key));
        return tile;
    }
};

class NoView : public ApproachChartsView {
public:
    void setAltApproachCharts(const std::vector<std::string>&, const std::string&) override {}
    void updateDisplay() override {}
};

class DemoChartPlacementTest : public MapViewTest {
protected:
    DemoChartPlacementTest()
    {
        (void)writer_.writeCalibrated(folders_.vfr);
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(3),
                                                          NSString::stringWithUTF8String("autoAppCharts"));
    }
    ~DemoChartPlacementTest() override
    {
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
    }
    Ref<NSMutableDictionary> aerodrome() const
    {
        return waypointRecord(writer_.aerodrome().identifier, 1, writer_.aerodrome().latitude,
                              writer_.aerodrome().longitude);
    }
    ApproachChartsManager::Airports airports() const
    {
        return {[this] { return aerodrome(); },
                [this](const std::string& identifier) {
                    return identifier == writer_.aerodrome().identifier ? aerodrome() : Ref<NSMutableDictionary>();
                }};
    }
    // The map's terrain layer drawn as the screen shows it.
    static void render(FakeMapView& view, TestBitmap& bitmap)
    {
        CGContextTranslateCTM(bitmap.context(), 0, view.rect.size.height);
        CGContextScaleCTM(bitmap.context(), 1, -1);
        LayerCompositor::renderContents(view.terrain.get(), bitmap.context());
    }

    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
    PictureTileServices tiles_;
    TemporaryFolder root_ {"demo-charts"};
    ApproachChartsManager::Folders folders_ {root_.path() + "/app_charts", root_.path() + "/app_charts_ifr",
                                             root_.path() + "/Airport charts"};
    const CalibratedChartWriter writer_;
    MapManager map_ {{root_.path() + "/map", root_.path() + "/addon_maps", root_.path() + "/MapPackages"}};
};

TEST_F(DemoChartPlacementTest, TheChartShowsInItsBoxNearTheAerodromeAndGoesBeyondItsReach)
{
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::tablet());
    ApproachChartsManager charts(map_, folders_, airports());
    charts.updateNearest();
    const Aerodrome& aerodrome = writer_.aerodrome();
    const CGRect aircraft = CGRectMake(aerodrome.longitude - 0.01, aerodrome.latitude - 0.01, 0.02, 0.02);
    NoView noView;
    charts.checkForVTCInVicinity(aircraft, &noView);
    ASSERT_TRUE(map_.cachedApproachChart());

    // 1 NM south-west of the aerodrome, 10 points per arc-minute.
    FakeMapView view;
    const double latitude = aerodrome.latitude - 1.0 / 60, longitude = aerodrome.longitude - 0.02;
    map_.drawMapInCurrentContext(&view, longitude, latitude, 10, 300, 0);
    ASSERT_TRUE(map_.approachChartTile());
    TestBitmap bitmap(768, 1024);
    render(view, bitmap);
    const PixelProbe pixels = bitmap.pixels();
    const CalibratedChartWriter::Box box = writer_.box();
    const double P = 600, cosS = std::cos(box.startLatitude * M_PI / 180);
    auto screen = [&](double lat, double lon) {
        return std::pair<int, int> {int(384 + (lon - longitude) * P * cosS), int(512 + (latitude - lat) * P)};
    };
    const Rgba paper {CalibratedChartWriter::kPaper[0], CalibratedChartWriter::kPaper[1], CalibratedChartWriter::kPaper[2],
                      255};
    // Inside the box, a little in from its south-west corner and clear of
    // the grid, paper; just outside it, nothing.
    const double inset = 0.01;
    const auto [ix, iy] = screen(box.startLatitude + inset, box.startLongitude + inset);
    EXPECT_TRUE(nearly(pixels.at(ix, iy), paper, 3)) << ix << "," << iy;
    const auto [ox, oy] = screen(box.startLatitude - inset, box.startLongitude - inset);
    EXPECT_EQ(pixels.at(ox, oy).a, 0) << ox << "," << oy;
    // The runway's threshold lies where the aerodrome is.
    const auto [tx, ty] = screen(aerodrome.latitude, aerodrome.longitude);
    EXPECT_TRUE(pixels.contains(tx - 3, ty - 3, tx + 4, ty + 4, Rgba {51, 51, 51, 255}, 40));

    // 100 NM east the chart is out of reach and out of sight: it goes.
    const double east = aerodrome.longitude + 100.0 / 60 / std::cos(aerodrome.latitude * M_PI / 180);
    map_.drawMapInCurrentContext(&view, east, aerodrome.latitude, 10, 300, 0);
    charts.checkForVTCInVicinity(CGRectMake(east - 0.01, aerodrome.latitude - 0.01, 0.02, 0.02), &noView);
    EXPECT_FALSE(map_.cachedApproachChart());
    EXPECT_FALSE(map_.approachChartTile());
    EXPECT_EQ(view.terrain->sublayers().size(), map_.placedTiles().size());
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
}

TEST_F(DemoChartPlacementTest, TheMovingMapBringsTheChartUpNearTheAerodrome)
{
    ApproachChartsManager charts(map_, folders_, airports());
    charts.updateNearest();
    ApproachChartsManager::setSharedManager(&charts);
    auto moving = makeRef<GPSView>(CGRectMake(0, 0, 768, 1024), manager(), &map_);
    moving->layoutSubviews();
    const Aerodrome& aerodrome = writer_.aerodrome();
    struct Case {
        double northOf;  // nautical miles
        bool shown;
    };
    for (const Case& c : {Case {100, false}, Case {1, true}}) {
        SCOPED_TRACE(c.northOf);
        fly({.latitude = aerodrome.latitude + c.northOf / 60, .longitude = aerodrome.longitude,
             .horizontalAccuracy = 5, .verticalAccuracy = 7, .course = 180, .speed = 50, .altitude = 600});
        moving->updateDisplay(nullptr);
        EXPECT_EQ(static_cast<bool>(map_.cachedApproachChart()), c.shown);
    }
    ApproachChartsManager::setSharedManager(nullptr);
}

TEST_F(DemoChartPlacementTest, TheDemoPdfImportsUnderItsAerodromeAndOpensAsOnePage)
{
    ApproachChartsManager charts(map_, folders_, airports());
    const std::string pdf = writer_.writePdf(root_.path());
    ASSERT_FALSE(pdf.empty());
    std::string message;
    ASSERT_TRUE(charts.importItem(pdf, &message)) << message;
    const std::vector<std::string> documents = charts.documentsForIdentifier(writer_.aerodrome().identifier);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0], folders_.user + "/" + writer_.aerodrome().identifier + "/lfmn_vac.pdf");
    CGPDFDocumentRef document = CGPDFDocumentCreateWithPath(documents[0]);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(CGPDFDocumentGetNumberOfPages(document), 1u);
    CGPDFDocumentRelease(document);
}

} // namespace
