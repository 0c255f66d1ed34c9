// The running application driven as a person would, for tests that run it
// in a process of their own: tablet, the built-in waypoints, a fix at rest
// beside the aerodrome nearest the demo region; steps run in turn on the main
// run loop and pictures of the window are written for a person to look at.
#pragma once

#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/map/GPSView.h"
#include "app/map/MapState.h"
#include "app/shell/root/MainViewController.h"
#include "app/shell/startup/PelindorEnvironment.h"
#include "app/shell/startup/VarnelAppDelegate.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/location/CLLocation.h"
#include "platform/location/LocationSource.h"
#include "platform/location/LocationTrack.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIApplicationMain.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIViewSnapshot.h"
#include "platform/ui/UIWindow.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/testing/BaseStringText.h"

namespace application_run {

// The middle of the demo region; the fix goes beside the aerodrome nearest it.
constexpr double kRegionLatitude = 43.65, kRegionLongitude = 7.2;
constexpr double kMetresPerDegree = 1852 * 60;
constexpr std::string_view kArea = "app.shell.startup";

struct Place {
    std::string identifier;
    double latitude = NAN, longitude = NAN;
};

inline double metresBetween(double latitudeA, double longitudeA, double latitudeB, double longitudeB)
{
    const double dx = (longitudeB - longitudeA) * std::cos((latitudeA + latitudeB) / 2 * M_PI / 180);
    return std::hypot(dx, latitudeB - latitudeA) * kMetresPerDegree;
}

// The aerodrome of the built-in waypoints nearest the point, read straight
// from the database file.
inline Place nearestAerodrome(double latitude, double longitude)
{
    BaseAutoreleasePool pool;
    const std::string file = BuildFolders::resources() + "/waypoints.db";
    BaseRef<SQLWrapper> database =
        adoptRef(new SQLWrapper(baseString(file), 0x1 | SQLWrapper::kOpenAtConstruction, nullptr));
    BaseArray* rows = new (0) BaseArray();
    Place nearest;
    if (!database->exec("SELECT waypoint_id, waypoint_latitude, waypoint_longitude FROM waypoints "
                        "WHERE waypoint_type = 1",
                        &rows))
        return nearest;
    double best = INFINITY;
    for (uint32_t i = 0; i < rows->count(); ++i) {
        const auto* row = dynamic_cast<const BaseDictionary*>(rows->objectAtIndex(i));
        const auto text = [row](const char* key) {
            return textOf(BaseDictionary::stringForCStringKey(row, key, nullptr));
        };
        const Place place {text("waypoint_id"), std::strtod(text("waypoint_latitude").c_str(), nullptr),
                           std::strtod(text("waypoint_longitude").c_str(), nullptr)};
        const double distance = metresBetween(latitude, longitude, place.latitude, place.longitude);
        if (distance < best) {
            best = distance;
            nearest = place;
        }
    }
    return nearest;
}

// The screen as a person sees it: laid out, as drawing it would.
inline void layOutScreen()
{
    for (UIWindow* window : UIApplication::sharedApplication()->windows())
        window->layoutIfNeeded();
}

// One run of the application: the steps run in turn on the main run loop once
// it has loaded and the map has its nearby waypoints; a step that is not done
// yet is tried again at the next tick, within a bound.
class ApplicationRun {
public:
    // A step is done when it returns true; it notes what went wrong in `failures`.
    using Step = std::function<bool()>;

    // Pictures go to the snapshots' `pictureFolder`. At rest, or flying north
    // at `speed` (m/s) and `altitude` (m).
    explicit ApplicationRun(std::string pictureFolder, double speed = 0, double altitude = 400)
        : pictureFolder_(std::move(pictureFolder))
    {
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::tablet());
        aerodrome = nearestAerodrome(kRegionLatitude, kRegionLongitude);
        // The settings of a pilot who has been through the first start.
        Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
        for (const char* key : {"disableDisclaimer", "notamsOnMap"})
            defaults->setObject(NSNumber::numberWithBool(true), nsString(key));
        for (const char* key : {"showAdvertAgain", "3DActive", "enableWebsite", "terrainAwareness"})
            defaults->setObject(NSNumber::numberWithBool(false), nsString(key));
        defaults->setObject(NSNumber::numberWithLongLong(0), nsString("IPAD_DISPLAY_MODE"));
        defaults->synchronize();
        // From 8 km south of the aerodrome for ten minutes from now, its
        // symbol clear of the aircraft's.
        LocationTrack track;
        const double now = std::time(nullptr);
        for (int second = 0; second <= 600; ++second)
            track.fixes.push_back(CLLocation::locationWithCoordinate(
                {aerodrome.latitude + (speed * second - 8000) / kMetresPerDegree, aerodrome.longitude}, altitude, 5,
                5, 0, speed, now + second));
        LocationSource::setCurrent(LocationSource::track(std::move(track)));
    }

    // Runs the application through the steps; true when every step was
    // done and nothing went wrong, else the failures are reported as errors
    // (on the standard error output, which the test shows).
    bool run(std::vector<std::pair<std::string, Step>> steps)
    {
        if (aerodrome.identifier.empty()) {
            Diagnostics::report(Diagnostics::Level::error, kArea, "no aerodrome in the built-in waypoints");
            return false;
        }
        steps_ = std::move(steps);
        PelindorEnvironment::sharedEnvironment(0);
        NSRunLoop::mainRunLoop()->addTimer(NSTimer::timerWithTimeInterval(0.05, true, [this](NSTimer* timer) {
            if (!tick()) {
                timer->invalidate();
                UIApplication::sharedApplication()->terminate();
            }
        }));
        UIApplicationLaunch launch;
        launch.makeDelegate = [] { return Ref<UIApplicationDelegate>(makeRef<VarnelAppDelegate>()); };
        char name[] = "pelindor";
        char* arguments[] = {name, nullptr};
        UIApplicationMain(1, arguments, launch);
        for (const std::string& failure : failures)
            Diagnostics::report(Diagnostics::Level::error, kArea, failure);
        return failures.empty() && next_ == steps_.size();
    }

    GPSView* map() const { return GPSView::sharedView(); }
    MainViewController* screen() const { return MainViewController::sharedMainViewController(); }
    UIWindow* window() const { return UIApplication::sharedApplication()->keyWindow(); }

    // The window's picture, written for a person to look at under its name.
    std::unique_ptr<TestBitmap> picture(const std::string& name)
    {
        layOutScreen();
        const std::string folder = BuildFolders::snapshots() + "/" + pictureFolder_;
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + name + ".png";
        if (!UIViewSnapshot::writePNG(window(), path)) {
            failures.push_back("cannot write " + path);
            return std::make_unique<TestBitmap>(1, 1);
        }
        return TestBitmap::readPNG(path);
    }
    // The window's point where the map draws the place.
    CGPoint windowPointOf(double latitude, double longitude)
    {
        GPSView* view = map();
        const CGPoint goal = view->pointForLon(longitude, latitude);
        // The inverse of the map's turn and offset from its view into its drawn layers, which is affine.
        const CGPoint o = view->pointForTouchInOverlayLayer({0, 0});
        const CGPoint ex = view->pointForTouchInOverlayLayer({1, 0}), ey = view->pointForTouchInOverlayLayer({0, 1});
        const double a = ex.x - o.x, b = ey.x - o.x, c = ex.y - o.y, d = ey.y - o.y;
        const double det = a * d - b * c, dx = goal.x - o.x, dy = goal.y - o.y;
        return view->convertPointToView({(d * dx - b * dy) / det, (a * dy - c * dx) / det}, window());
    }
    CGPoint windowPointOfAircraft()
    {
        return windowPointOf(map()->state()->latestValidLatitude(), map()->state()->latestValidLongitude());
    }
    CGPoint mapPoint(CGPoint inWindow) { return map()->convertPointFromView(inWindow, window()); }
    Place aerodrome;
    std::vector<std::string> failures;

private:
    bool tick()
    {
        const auto* delegate = dynamic_cast<const VarnelAppDelegate*>(UIApplication::sharedApplication()->delegate());
        if (!delegate || !delegate->inited() || !GPSView::sharedViewIfMade() || !map()->cachedNearbyWaypoints() ||
            map()->cachedNearbyWaypoints()->count() == 0) {
            return ++waited_ < kTicks || (failures.push_back("the map found no nearby waypoints"), false);
        }
        if (next_ >= steps_.size() || !failures.empty())
            return false;
        layOutScreen();
        if (steps_[next_].second()) {
            ++next_;
            tries_ = 0;
        } else if (++tries_ >= kTicks) {
            failures.push_back("step \"" + steps_[next_].first + "\" never completed");
        }
        return next_ < steps_.size() && failures.empty();
    }

    const std::string pictureFolder_;
    static constexpr int kTicks = 1200;  // a minute of ticks: a guard against a hang, not a timing
    std::vector<std::pair<std::string, Step>> steps_;
    std::size_t next_ = 0;
    int waited_ = 0, tries_ = 0;
};

}  // namespace application_run
