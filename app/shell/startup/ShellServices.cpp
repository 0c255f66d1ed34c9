#include "app/shell/startup/ShellServices.h"

#include <optional>
#include <utility>

#include "app/aerodata/AirportsDatabase.h"
#include "app/aerodata/POISelectorPaneController.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/aircraft/Aircraft.h"
#include "app/aircraft/AircraftInterfaceFiles.h"
#include "app/aircraft/AtcFormFieldValidator.h"
#include "app/common/IdleTimerRefCount.h"
#include "app/common/Memory.h"
#include "app/navplan/ActiveNavPlan.h"
#include "app/navplan/ActiveRoute.h"
#include "app/navplan/NavplansController.h"
#include "platform/foundation/NSStringFromText.h"
#include "app/navplan/NavigationValues.h"
#include "app/documents/DataSharingController.h"
#include "app/documents/DocumentsBrowser.h"
#include "app/instruments/ADFView.h"
#include "app/instruments/HSIView.h"
#include "app/instruments/VORView.h"
#include "app/map/ApproachChartsManager.h"
#include "app/map/BigInstrumentViewController.h"
#include "app/map/GPSView.h"
#include "app/map/BitmapSet.h"
#include "app/map/ElevationCompositionView.h"
#include "app/map/MapCommands.h"
#include "app/map/MapState.h"
#include "app/map/MapManager.h"
#include "app/map/MapPopups.h"
#include "app/map/WaypointOverlayController.h"
#include "app/map/WaypointsOptionsController.h"
#include "app/sensors/AccelerationManager.h"
#include "app/sensors/AudioSettingsViewController.h"
#include "app/sensors/RecordedFlightsViewController.h"
#include "app/sensors/ReplayToolbar.h"
#include "app/sensors/SensorsManager.h"
#include "app/services/WeatherDetails.h"
#include "app/shell/RunwayFilterController.h"
#include "app/shell/SettingsController.h"
#include "app/shell/root/ConfigurationController.h"
#include "app/shell/root/DisclaimerView.h"
#include "app/shell/startup/PelindorEnvironment.h"
#include "app/shell/startup/UserWaypointEditors.h"
#include "app/shell/startup/WaypointSelectorHook.h"
#include "app/store/DeviceDiagnostic.h"
#include "kit/communication/QueuedRequestsManager.h"
#include "pelindor/flights/FlightTracking.h"
#include "pelindor/services/OnlineServicesDiscovery.h"
#include "pelindor/weather/WeatherSource.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UITabBarController.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/storage/StoragePaths.h"

namespace {

AppCommands commands(std::function<void(bool enabled)> desktopSync)
{
    AppCommands commands;
    commands.updateUnits = [] { SensorsManager::sharedManager()->updateUnits(); };
    commands.calibrateSlipball = [] { AccelerationManager::sharedManager()->calibrate(); };
    commands.sensorsReport = [] { return SensorsManager::sharedManager()->sensorsToJSON(); };
    // Only a map already made searches again; the filter alone never makes one.
    commands.findNearbyWaypoints = [] {
        if (GPSView* map = GPSView::sharedViewIfMade())
            map->findNearbyWaypoints();
    };
    commands.presentWaypointSelector = [](POISelectorOwner& owner, UIViewController& presenter) {
        POISelectorPaneController* selector = POISelectorPaneController::sharedPOIDatabase();
        selector->setOwner(&owner);
        selector->setModalController(&presenter);
        UITabBarController* tabs = POISelectorPaneController::POISelector();
        const bool tablet = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
        tabs->setModalPresentationStyle(tablet ? UIModalPresentationFormSheet : UIModalPresentationFullScreen);
        presenter.presentViewController(Ref<UIViewController>(tabs), true);
    };
    commands.startWebServer = [] { DataSharingController::sharedController()->startWebServer(); };
    commands.stopServer = [] { DataSharingController::sharedController()->stopServer(); };
    commands.serverAddress = [] { return DataSharingController::sharedController()->serverAddress(); };
    commands.DAVAddress = [] { return DataSharingController::sharedController()->DAVAddress(); };
    commands.setDesktopSyncEnabled = std::move(desktopSync);
    commands.resetDocumentsDatabase = [] { ConfigurationController::documentsBrowser()->resetDatabase(); };
    // Through the application, so that the run's own exit handling counts.
    commands.exitProcess = [](int status) { UIApplication::sharedApplication()->exitProcess(status); };
    commands.audioSettingsController = [] { return Ref<UIViewController>(makeRef<AudioSettingsViewController>()); };
    commands.recordedFlightsController = [] {
        return Ref<UIViewController>(RecordedFlightsViewController::sharedController());
    };
    commands.runwayFilterController = [] { return Ref<UIViewController>(RunwayFilterController::sharedController()); };
    commands.weatherDetailsController = [](const std::string& stationId) {
        BaseAutoreleasePool pool;
        return Ref<UIViewController>(
            WeatherDetails::createControllerWIthStationID(baseString(stationId), WeatherSource::sharedSource()));
    };
    commands.displayDocument = [](const std::string& path, std::vector<std::string> otherPaths) {
        if (auto* delegate = dynamic_cast<VarnelAppDelegate*>(UIApplication::sharedApplication()->delegate()))
            delegate->displayDocumentAtPath(path, std::move(otherPaths));
    };
    return commands;
}

// The approach charts of the map, made once for the run over the shared map,
// the standard chart folders and the waypoint database.
void installApproachCharts()
{
    if (ApproachChartsManager::sharedManager())
        return;
    ApproachChartsManager::Airports airports {
        [] { return AirportsDatabase::sharedDatabase()->findNearestLandingArea(); },
        [](const std::string& identifier) { return AirportsDatabase::sharedDatabase()->findAirportWithIdent(identifier); }};
    ApproachChartsManager::setSharedManager(new ApproachChartsManager(
        *MapManager::sharedManager(), ApproachChartsManager::Folders::standard(DocumentsBrowser::userApproachChartsPath()),
        std::move(airports)));
}

// The map draws the default aircraft's symbol in its colour; none chosen, its
// own fallback.
void installAircraftSymbol()
{
    // The aircraft folders are those of the storage layout's profiles folder;
    // without it no default aircraft is ever found.
    if (BaseString* profiles = StoragePaths::profilesPath())
        Aircraft::setAircraftListPath(nsStringFromBaseString(profiles, true));
    BitmapSet::setDefaultSymbolSource([]() -> BitmapSet::Symbol {
        Ref<Aircraft> aircraft = Aircraft::getDefaultAircraft();
        if (!aircraft)
            return {};
        Ref<NSString> set = aircraft->widgetSymbol();
        Ref<NSString> color = aircraft->widgetColor();
        return {set ? set->text() : "", color ? color->text() : ""};
    });
}

// What the map's commands hand to the other areas' screens: a picked
// waypoint to the shared instruments, the replay bar over the map, the
// terrain profile under it in the map's screen, a point to store to the
// user waypoint editor.
void installMapCommands(const AppContext& context)
{
    MapCommands::Outside outside;
    outside.hsi = [] { return static_cast<AbstractInstrumentView*>(HSIView::sharedHSIView()); };
    outside.vor = [] { return static_cast<AbstractInstrumentView*>(VORView::primaryVOR()); };
    outside.adf = [] { return static_cast<AbstractInstrumentView*>(ADFView::primaryADF()); };
    // Asked when the target changes, never here: the map restores its target
    // while the module registry is still being made.
    outside.navigation = [] { return ConfigurationController::sharedController()->nav1(); };
    outside.nextWaypoint = [](NSDictionary* waypoint) {
        NavigationValues::sharedController()->setNextWaypoint(Ref<NSDictionary>(waypoint));
    };
    outside.replayToolbar = [] {
        ReplayToolbar* toolbar = ReplayToolbar::sharedToolbar();
        toolbar->refresh();
        return toolbar->view();
    };
    outside.displayViewBelow = [](UIView* below) {
        if (auto* screen = dynamic_cast<BigInstrumentViewController*>(ConfigurationController::map()))
            screen->displayViewBelow(below);
    };
    outside.waypointEditor = [&context](NSDictionary* waypoint) { return UserWaypointEditors::mapEditor(context, waypoint); };
    // The plan chosen in the list becomes the route being flown.
    outside.planSelection = [] { return Ref<UIViewController>(ActiveNavPlan::sharedController()->planSelection()); };
    MapCommands::install(std::move(outside));
}

// What the route screen asks of the map and the instruments: the map's
// editing mode, which the screen follows, its view and its drawing; a
// waypoint for an instrument.
void installRouteScreen(const AppContext& context)
{
    ActiveNavPlan* route = ActiveNavPlan::sharedController();
    route->useContext(context);
    ActiveNavPlan::Hooks hooks;
    hooks.clearAll = [] { GPSView::sharedView()->commands()._clearAll(); };
    hooks.toggleEditMode = [] {
        GPSView* map = GPSView::sharedView();
        map->enterEditMode(!map->editMode());
        ActiveNavPlan::sharedController()->layoutForEditMode(map->editMode());
    };
    hooks.panTo = [](double longitude, double latitude) { GPSView::sharedView()->panToLon(longitude, latitude); };
    hooks.redrawMap = [] { GPSView::sharedView()->mySetNeedsDisplay(); };
    hooks.affectToInstrument = [](const std::string& instrument, const Ref<NSMutableDictionary>& waypoint) {
        const MapCommands::Outside& outside = MapCommands::outside();
        const auto& shared = instrument == "HSI" ? outside.hsi : instrument == "VOR" ? outside.vor : outside.adf;
        if (AbstractInstrumentView* view = shared ? shared() : nullptr)
            view->setWaypoint(Ref<NSDictionary>(waypoint));
    };
    route->setHooks(std::move(hooks));
}

}  // namespace

const AppContext& ShellServices::install(std::function<void(bool enabled)> desktopSync)
{
    // Never destroyed: the screens made from it keep it until the process ends.
    static std::optional<AppContext>& context = *new std::optional<AppContext>();
    context.emplace(AppContext{Units::sharedUnits(), *WaypointDatabases::sharedDatabases(), *MapState::sharedState(),
                               *ActiveRoute::sharedRoute(), *SensorsManager::sharedManager(),
                               commands(std::move(desktopSync))});
    const AppCommands& wired = context->commands;
    installAircraftSymbol();
    installMapCommands(*context);
    installRouteScreen(*context);
    UserWaypointEditors::install(*context);
    // An instrument's (and the map's) waypoint button opens the shared selector.
    WaypointSelectorHook::install();

    // The screens that take the context's commands through hooks of their own.
    SettingsController::setServices(wired);
    DisclaimerView::setExitHandler(wired.exitProcess);
    RunwayFilterController::setFilterChanged(wired.findNearbyWaypoints);
    WaypointsOptionsController::setRunwayFilterController(wired.runwayFilterController);
    MapPopups::setWeatherScreens(wired.weatherDetailsController);
    // The map's one waypoint card.
    WaypointOverlayController::setSharedController(makeRef<WaypointOverlayController>(*context));
    // The profile strip under the map, drawn from the context's sensors.
    ElevationCompositionView::setSharedView(makeRef<ElevationCompositionView>(*context));
    // The issue report's memory figures and sensor values.
    DeviceDiagnostic::setMemoryReport(&Memory::memoryReport);
    DeviceDiagnostic::setSensorsReport(wired.sensorsReport);
    // The screen stays awake while queued downloads run.
    QueuedRequestsManager::setKeepAwake({IdleTimerRefCount::addCoffeine, IdleTimerRefCount::addPills});
    // The form cells check flight-plan fields through the flight-plan document's own rules.
    static const AtcFormFieldValidator& fieldValidator = *new AtcFormFieldValidator();
    FormFieldValidator::setShared(&fieldValidator);
    // Every cell layout the screens load by name.
    AircraftInterfaceFiles::registerInterfaceFiles();
    return *context;
}

VarnelAppDelegate::Services ShellServices::delegateServices()
{
    VarnelAppDelegate::Services services;
    services.approachCharts = installApproachCharts;
    services.chart = [](const std::string& path, std::string* failure) {
        return ApproachChartsManager::sharedManager()->importItem(path, failure);
    };
    // Routes come in through the navigation-plan list, as GPX or ".nav" documents.
    services.route = [](const NSData* data, const std::string& name, std::string* failure) {
        Ref<NSString> message;
        const bool imported = NavplansController::sharedController()->importItem(data, nsString(name).get(), &message);
        if (!imported && failure && message)
            *failure = message->text();
        return imported;
    };
    services.aircraft = [](const NSData* data, const std::string&, std::string*) {
        return static_cast<bool>(Aircraft::importFromData(data));
    };
    services.loadDatabase = [] { POISelectorPaneController::sharedPOIDatabase()->loadDatabase(); };
    services.sensors = [] { return SensorsManager::sharedManager(); };
    services.makeFlightController = [] { return FlightController::createFlightController(); };
    services.moduleStates = {[] { ConfigurationController::sharedController()->restoreAllInstruments(); },
                             [] { ConfigurationController::sharedController()->saveAllInstruments(); },
                             [] { ConfigurationController::sharedController()->saveInstrumentStates(); }};
    // Without the online services (started by the environment or not at
    // all) there is nothing to track with, and nothing to end.
    services.flightTracking = [] {
        return PelindorEnvironment::onlineServicesStarted() ? flightTracking(FlightTracking::sharedInstance())
                                                            : TimeLogServices{};
    };
    services.endOnlineServices = [] {
        if (PelindorEnvironment::onlineServicesStarted())
            OnlineServicesDiscovery::sharedInstance()->shutdown();
    };
    return services;
}

TimeLogServices ShellServices::flightTracking(FlightTracking* tracker)
{
    TimeLogServices services;
    services.setTrackedAircraft = [tracker](const std::string& identifier, const std::string& manufacturer,
                                            const std::string& model, const std::string& type) {
        BaseAutoreleasePool pool;
        tracker->setAircraft(baseString(identifier), baseString(manufacturer), baseString(model), baseString(type));
    };
    services.startTrackedFlight = [tracker](const std::string& flightID) {
        BaseAutoreleasePool pool;
        return tracker->startFlight(baseString(flightID));
    };
    services.closeTrackedFlight = [tracker] { tracker->closeFlight(); };
    services.isTrackingEnabled = [tracker] { return tracker->isTrackingEnabled(); };
    return services;
}
