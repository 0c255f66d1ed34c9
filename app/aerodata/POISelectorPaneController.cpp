/*
 * Carries a waypoint choice from the opening of the selector to its closing, and finds the symbol
 * that stands for a waypoint. A list's record enters through chooseWaypoint, which stores it and
 * runs select; select hands a copy to the owner and ends in cancel, which clears the selection and
 * works out which screen to dismiss from. That depends on modalController_, which
 * presentPOISelectorPane records, and on the owner's answer. The runway symbols are drawn in the
 * constructor, so symbolForWaypoint only has to work out an index.
 */
#include "app/aerodata/POISelectorPaneController.h"

#include <cmath>
#include <cstdint>

#include "app/aerodata/ActiveCountriesController.h"
#include "app/aerodata/CustomWaypointsController.h"
#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/POINearbyController.h"
#include "app/aerodata/POISearchController.h"
#include "app/aerodata/WaypointCell.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/common/Memory.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

POISelectorPaneController* POISelectorPaneController::sharedPOIDatabase()
{
    // Never destroyed: the cells keep it as their symbol provider.
    static POISelectorPaneController* const shared = [] {
        auto* owner = new POISelectorPaneController(Ref<WaypointDatabases>(WaypointDatabases::sharedDatabases()));
        // This retain has no matching release, so a Ref taken and dropped elsewhere cannot bring
        // the count to zero.
        owner->retain();
        WaypointCell::setSymbolProvider(owner);
        return owner;
    }();
    return shared;
}

POISelectorPaneController* POISelectorPaneController::presentPOISelectorPane()
{
    POISelectorPaneController* shared = sharedPOIDatabase();
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    UIViewController* root = window ? window->rootViewController() : nullptr;
    // With no root there is nothing to present over: the caller still gets the controller, and
    // modalController_ keeps its earlier value.
    if (!root)
        return shared;
    const bool tablet = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
    UITabBarController* selector = POISelector();
    // One selector serves all openings, so its style is set again each time.
    selector->setModalPresentationStyle(tablet ? UIModalPresentationFormSheet : UIModalPresentationFullScreen);
    // cancel dismisses from this screen and then never asks the owner about the tab bar.
    shared->modalController_ = root;
    root->presentViewController(Ref<UIViewController>(selector), true);
    return shared;
}

UITabBarController* POISelectorPaneController::POISelector()
{
    // Never destroyed: every opener shares it.
    static UITabBarController* const selector = [] {
        POISelectorPaneController* owner = sharedPOIDatabase();
        auto nearby = makeRef<UINavigationController>(POINearbyController::tempController(*owner));
        auto search = makeRef<UINavigationController>(
            POISearchController::tempController(*owner, *ActiveCountriesController::sharedController()));
        for (UINavigationController* stack : {nearby.get(), search.get()})
            stack->navigationBar()->setBarStyle(UIBarStyleBlack);
        auto* tabs = new UITabBarController();
        tabs->retain();
        tabs->setViewControllers({nearby, search});
        tabs->setCustomizableViewControllers({});
        return tabs;
    }();
    return selector;
}

void POISelectorPaneController::chooseWaypoint(NSMutableDictionary* record, NSObject* sender)
{
    // select takes its record from selectedWaypoint_, so this must come first.
    setSelectedWaypoint(Ref<NSMutableDictionary>(record));
    select(sender);
}

void POISelectorPaneController::select(NSObject*)
{
    // The local Ref keeps the record alive even if the owner changes the selection while it takes
    // the copy.
    if (Ref<NSMutableDictionary> chosen = selectedWaypoint_) {
        // The details go into the record before it is copied, so the owner's copy has them too.
        databases_->loadWaypointDetails(chosen.get());
        Ref<NSMutableDictionary> copy = NSMutableDictionary::dictionaryWithDictionary(chosen.get());
        copy->removeObjectForKey(nsString("waypoint_symbol").get());
        if (owner_)
            owner_->takeSelectedWaypoint(copy, this);
    }
    // Reached with or without a selection, and last, because cancel drops the selection.
    cancel(this);
}

void POISelectorPaneController::cancel(NSObject*)
{
    selectedWaypoint_.reset();
    if (UIViewController* presenter = modalController_) {
        // Cleared before the dismissal, so a second cancel does not dismiss from the same
        // presenter again.
        modalController_ = nullptr;
        presenter->dismissViewControllerAnimated(true);
        return;
    }
    // With no recorded presenter, an owner that answers false keeps its selector open here; having
    // no owner at all leads on to the key window's root.
    if (owner_ && !owner_->closesFromTabBar())
        return;
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    if (UIViewController* root = window ? window->rootViewController() : nullptr)
        root->dismissViewControllerAnimated(true);
}

POISelectorPaneController::POISelectorPaneController() : POISelectorPaneController(makeRef<WaypointDatabases>()) {}

// The parameter is moved into databases_, so the body reads the member and must not use the
// parameter.
POISelectorPaneController::POISelectorPaneController(Ref<WaypointDatabases> databases) : databases_(std::move(databases))
{
    // GPX points are saved through the user waypoint store of the same
    // databases: the shared store (whose screen then shows them) for the
    // shared ones.
    Ref<CustomWaypointsController> store =
        databases_.get() == WaypointDatabases::sharedDatabases()
            ? Ref<CustomWaypointsController>(CustomWaypointsController::sharedController())
            : makeRef<CustomWaypointsController>(databases_.get());
    exchange_ = makeRef<WaypointExchange>(databases_.get(), store);
    setTitle(nsString("Waypoints Database"));
    createAirfieldSymbols();
}

Ref<UIImage> POISelectorPaneController::symbolForWaypoint(const NSDictionary* waypoint)
{
    if (!waypoint)
        return Ref<UIImage>();
    // The cast gives null both for a missing entry and for one that is not an image; the type then
    // decides.
    if (auto* own = dynamic_cast<UIImage*>(waypoint->objectForKey(nsString("waypoint_symbol").get()).get()))
        return Ref<UIImage>(own);
    const long long type = WaypointRecord::integer(waypoint, "waypoint_type");
    if (type == 1)
        return airfieldsSymbols_[static_cast<std::size_t>(makeRunwayOrientation(waypoint))];
    return WaypointCell::imageForType(type);
}

int POISelectorPaneController::makeRunwayOrientation(const NSDictionary* waypoint)
{
    // Zero or a negative number means no known direction, and the declination is not looked up.
    const auto orientation = static_cast<std::int16_t>(WaypointRecord::integer(waypoint, "main_runway_orientation"));
    if (orientation <= 0)
        return 0;
    Ref<MagneticDeclination> model = databases_->magneticModel();
    const double declination = model ? model->declinationAtLon(WaypointRecord::number(waypoint, "waypoint_longitude"),
                                                               WaypointRecord::number(waypoint, "waypoint_latitude"))
                                      : 0;
    return runwaySymbolIndex(orientation, declination);
}

int POISelectorPaneController::runwaySymbolIndex(int orientation, double declination)
{
    const auto orientation16 = static_cast<std::int16_t>(orientation);
    if (orientation16 <= 0)
        return 0;
    const double turned = orientation16 + declination;
    // No known declination leaves no direction: the unturned symbol.
    int t = std::isfinite(turned) ? static_cast<int>(turned) : 0;
    // Opposite runway directions share a symbol, so half a turn brings the angle into range: 273
    // with 2 east is 275, then 95, which gives index 10.
    if (t < 0)
        t += 180;
    else if (t >= 181)
        t -= 180;
    const auto t16 = static_cast<std::int16_t>(t);
    // 180 passes the range check above unchanged; its 18 tens wrap to 0, so it shares index 1 with
    // 0 degrees. 179 has 17 full tens and gets index 18.
    return t16 / 10 % 18 + 1;
}

void POISelectorPaneController::createAirfieldSymbols()
{
    const auto symbolOf = [](const UIImage* image, double size, double angle) {
        // A transparent square at scale 1, so the symbol is as many pixels wide as its source
        // picture.
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(size, size), false, 1);
        drawImage(image, CGPointMake(size / 2, size / 2), angle);
        Ref<UIImage> symbol = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        return symbol;
    };
    if (Ref<UIImage> runway = UIImage::imageNamed("airport.png")) {
        const double size = static_cast<double>(CGImageGetWidth(runway->CGImage()));
        // Index 1 is drawn at 0 degrees and index 18 at 170. If the picture is not found, these
        // entries stay null.
        for (int i = kAirfieldSymbolCount - 1; i >= 1; --i)
            airfieldsSymbols_[static_cast<std::size_t>(i)] = symbolOf(runway.get(), size, (i - 1) * 10.0);
    }
    if (Ref<UIImage> noRunway = UIImage::imageNamed("airport_no_rw.png"))
        airfieldsSymbols_[0] =
            symbolOf(noRunway.get(), static_cast<double>(CGImageGetWidth(noRunway->CGImage())), 0);
}

void POISelectorPaneController::drawImage(const UIImage* image, CGPoint position, double angle)
{
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context || !image || !image->CGImage())
        return;
    const auto width = static_cast<double>(CGImageGetWidth(image->CGImage()));
    const auto height = static_cast<double>(CGImageGetHeight(image->CGImage()));
    // Saved here and restored at the end, so the turn does not carry over to later drawing in the
    // same context.
    CGContextSaveGState(context);
    // The origin moves to the point, the context turns, and the origin moves back: the picture
    // turns about its own centre and not about the context's corner.
    CGContextTranslateCTM(context, position.x, position.y);
    CGContextRotateCTM(context, static_cast<float>(angle) * 0.0174532f);
    CGContextTranslateCTM(context, -position.x, -position.y);
    image->drawInRect(CGRectMake(position.x - width / 2, position.y - height / 2, width, height));
    CGContextRestoreGState(context);
}

void POISelectorPaneController::didReceiveMemoryWarning()
{
    Memory::report_memory();
    UIViewController::didReceiveMemoryWarning();
    const double now = PlatformClock::current().monotonicSeconds();
    // A warning exactly 60 seconds after the last flush is still skipped. The empty optional lets
    // the first warning through whatever the clock reads.
    if (lastTilesFlush_ && now - *lastTilesFlush_ <= kTilesFlushInterval)
        return;
    MovingMapWaypoints::shared()->_flushCachedTiles();
    // Only a real flush moves the time, so a run of close warnings cannot put off the next flush
    // for ever.
    lastTilesFlush_ = now;
}
