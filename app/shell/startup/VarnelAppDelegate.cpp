/*
 * Drives the application from launch to termination. Launch shows a splash screen whose loading
 * steps end in loadControllers, which puts up the root screen, handles a waiting link, restores
 * the saved states and only then sets inited_. A link waits in backupUrl_ until handleURL sorts it
 * into an import, a fetch or a question, and the answers to questions come back through
 * alertView_clickedButtonAtIndex. inited_ keeps unrestored states from being written over the
 * saved ones, while resigned_ marks the time between entering the background and becoming active
 * again.
 */
#include "app/shell/startup/VarnelAppDelegate.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "app/documents/DocumentsBrowser.h"
#include "app/documents/MailBackup.h"
#include "app/documents/WebViewController.h"
#include "app/map/GPSView.h"
#include "app/map/MapManager.h"
#include "app/navplan/NavplansController.h"
#include "app/navplan/TimeController.h"
#include "app/sensors/SensorsManager.h"
#include "app/shell/DamagedFileAlerts.h"
#include "app/shell/SettingsController.h"
#include "app/shell/root/ConfigurationController.h"
#include "app/shell/root/DisclaimerView.h"
#include "app/common/IdleTimerRefCount.h"
#include "app/common/OpenedLink.h"
#include "app/shell/root/MainViewController.h"
#include "app/shell/startup/RemoteDocumentFetch.h"
#include "app/shell/startup/RootScreen.h"
#include "app/shell/startup/ShellServices.h"
#include "app/store/InstallMaps.h"
#include "app/store/MapStore.h"
#include "app/store/MapStoreDownloadQueue.h"
#include "kit/communication/QueuedRequestsManager.h"
#include "kit/ui/UINoEventView.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UITabBarController.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/localisation/BaseLocalizationManager.h"
#include "qlx/storage/StoragePathsObjc.h"

namespace {

std::string localized(const char* key)
{
    return localizedNSString(nsString(key).get())->text();
}

// The localised text of `key` with each "%@" replaced by the next value.
std::string localizedFormat(const char* key, std::initializer_list<std::string> values)
{
    std::string text = localized(key);
    std::size_t at = 0;
    for (const std::string& value : values) {
        at = text.find("%@", at);
        // Values beyond the last placeholder are dropped; placeholders beyond the last value stay
        // in the text.
        if (at == std::string::npos)
            break;
        text.replace(at, 2, value);
        // The search goes on behind the inserted value, so a "%@" inside a file name is not filled
        // in. With "%@: %@" and the values "a.gpx" and "bad", `at` moves from 0 to 5 and the next
        // match is at 7.
        at += value.size();
    }
    return text;
}

// The alert has no delegate, so closing it calls nothing back here.
void showAlert(const std::string& title, const std::string& message)
{
    auto alert = makeRef<UIAlertView>(nsString(title), nsString(message), nullptr, nsString(localized("ok")),
                                      std::vector<Ref<NSString>>{});
    alert->show();
}

bool isTablet()
{
    return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
}

bool settingIsOn(const char* key)
{
    return NSUserDefaults::standardUserDefaults()->boolForKey(key);
}

std::string lowered(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can give for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The error's details are dropped; callers test the result for null instead.
Ref<NSData> contentsOfFile(const std::string& path)
{
    Ref<NSError> error;
    return NSData::dataWithContentsOfFile(path, &error);
}

std::string fileNameOf(const std::string& path)
{
    // "/in/a.gpx" gives "a.gpx", and a path without a slash comes back whole.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The archive a link of the application carries, read with the mail backup's codec.
Ref<NSData> linkPayload(const NSURL* url)
{
    Ref<MailBackup> backup = MailBackup::tempDataFromRestorationURL(url->absoluteString()->text());
    // The result holds its own reference, so the data outlives the temporary backup object.
    return Ref<NSData>(backup->getRestoredData());
}

// Runs `block` on the main thread and waits (the services are main-thread objects).
void onMainThread(const std::function<void()>& block)
{
    // The wait is needed by the callers below: their blocks write to local variables by reference
    // and the results are read straight afterwards.
    NSRunLoop::performOnMainThread(block, true);
}

}  // namespace

VarnelAppDelegate::Services VarnelAppDelegate::standardServices()
{
    return ShellServices::delegateServices();
}

VarnelAppDelegate::VarnelAppDelegate(Services services) : services_(std::move(services)) {}

VarnelAppDelegate::~VarnelAppDelegate()
{
    // A question still on screen must not call back a delegate that is gone.
    for (UIAlertView* question : {navPlanQuestion_.get(), flightStateQuestion_.get()})
        if (question)
            AlertPresenter::sharedPresenter()->dismiss(question);
    // The splash screen's last loading step holds a plain `this`, so loading has to end before the
    // members are destroyed.
    if (splashviewController_)
        splashviewController_->waitUntilLoaded();
}

// Sets up what the loading steps and later events rely on, shows the splash screen, and then makes
// the flight controller and its lifecycle. loadControllers uses lifecycle_, so it must not run
// before this method has made it.
bool VarnelAppDelegate::application_didFinishLaunchingWithOptions(UIApplication* application, NSDictionary* options)
{
    DamagedFileAlerts::install();
    Ref<NSObject> launchURL =
        options ? options->objectForKey(nsString(UIApplicationLaunchOptionsURLKey).get()) : nullptr;
    StoragePathsObjc::cleanupOldFiles();
    if (services_.approachCharts)
        services_.approachCharts();
    // The cast gives null when there is no launch link or the option holds another type. A link
    // found here waits until loadControllers calls handleURL.
    backupUrl_ = Ref<NSURL>(dynamic_cast<NSURL*>(launchURL.get()));
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(nsString("nightMode").get());
    defaults->synchronize();
    application->setStatusBarStyle(UIStatusBarStyleBlackOpaque);
    IdleTimerRefCount::setAllowSleep(false);
    TimeController* timeLog = TimeController::currentFlightSharedTimerController();
    timeLog->setServices(services_.flightTracking ? services_.flightTracking() : TimeLogServices {});
    // The settings screen is made at launch: from then on the base library's
    // settings store follows every change of the platform defaults.
    SettingsController::sharedController();
    // The sensor hub and the request manager are called for here only so that they exist from
    // launch on; the results are not used.
    services_.sensors();
    QueuedRequestsManager::sharedManager();

    SplashViewController::Loading loading;
    loading.loadDatabase = services_.loadDatabase;
    // The import step gets its own copy of the services, so on the loading thread it does not
    // reach into the delegate.
    const Services services = services_;
    loading.importItems = [services] { importItemsFromItunesFolder(services); };
    loading.loadControllers = [this] { loadControllers(); };
    splashviewController_ = SplashViewController::createController(std::move(loading));
    window()->setRootViewController(splashviewController_);
    window()->makeKeyAndVisible();

    flightController_ = services_.makeFlightController();
    // The lifecycle works on a plain pointer to the flight controller. The controller's member is
    // declared first, so it is destroyed after the lifecycle.
    lifecycle_ = std::make_unique<FlightStateLifecycle>(flightController_.get());
    lifecycle_->handle(FlightStateLifecycle::Moment::launch);
    return true;
}

// Last step of loading, replacing the splash screen with the root screen. The order matters: the
// root screen is in the window before a link can raise an alert, and the states are restored
// before inited_ allows them to be saved.
void VarnelAppDelegate::loadControllers()
{
    ConfigurationController::documentsBrowser();
    root_ = services_.rootScreen ? services_.rootScreen(this) : RootScreen::make(this);
    // A null splashviewController_ also tells applicationDidBecomeActive that loading is over, so
    // it is cleared here and not merely hidden.
    if (splashviewController_) {
        splashviewController_->view()->removeFromSuperview();
        splashviewController_ = nullptr;
    }
    window()->setRootViewController(root_);
    UINoEventView::applyBrightness();
    window()->makeKeyAndVisible();
    handleURL();
    checkForPersistentState();
    if (services_.moduleStates.restore)
        services_.moduleStates.restore();
    DisclaimerView::displayWhatIsNeededForController(root_.get());
    // Set last: from here on links are handled as they arrive, and resigning or terminating saves
    // the states.
    inited_ = true;
}

// Tells the lifecycle that the screens are up; lifecycle_ must exist, so launch has to come first.
void VarnelAppDelegate::checkForPersistentState()
{
    lifecycle_->handle(FlightStateLifecycle::Moment::screensLoaded);
}

// Keeps the link and accepts it whatever its kind; sorting is left to handleURL. Before inited_
// nothing is scheduled, because loadControllers handles the waiting link itself.
bool VarnelAppDelegate::application_handleOpenURL(UIApplication*, NSURL* url)
{
    backupUrl_ = Ref<NSURL>(url);
    if (inited_) {
        // The block holds a reference so that the delegate is still there when the two seconds are
        // over.
        Ref<VarnelAppDelegate> keep(this);
        NSRunLoop::mainRunLoop()->performAfterDelay([keep] { keep->handleURL(); }, 2.0);
    }
    return true;
}

// Sorts the waiting link by kind. Documents are imported or fetched at once, while a navigation
// plan or a flight state is put to the user first. A link of another kind is dropped without a
// message.
void VarnelAppDelegate::handleURL()
{
    if (!backupUrl_)
        return;
    // This reference keeps the URL alive once backupUrl_ is cleared below, as offerFlightState
    // receives only a plain pointer.
    Ref<NSURL> url = backupUrl_;
    const OpenedLink link = OpenedLink::classify(url.get());
    // This branch returns with backupUrl_ still set, because restoreNavigationPlan decodes the
    // link only after the user agrees.
    if (link.kind == OpenedLink::Kind::navigationPlan) {
        if (navPlanQuestion_)
            return;  // already asked; the answer takes the newest link
        navPlanQuestion_ = makeRef<UIAlertView>(nsString(localized("kRestoreNavPlan")),
                                                nsString(localized("kRestoreNavPlanQuery")), this,
                                                nsString(localized("cancel")),
                                                std::vector<Ref<NSString>>{nsString(localized("ok"))});
        navPlanQuestion_->show();
        return;
    }
    backupUrl_ = nullptr;
    if (link.kind == OpenedLink::Kind::document) {
        // An empty source means that the document is already a local file at link.path; otherwise
        // it has to be fetched first.
        if (link.source.empty())
            importDocument(link.path, link.name, link.extension, nullptr);
        else
            fetchAndImport(link);
    } else if (link.kind == OpenedLink::Kind::flightState) {
        offerFlightState(url.get());
    }
}

void VarnelAppDelegate::fetchAndImport(const OpenedLink& link)
{
    // Read in the background; the answer comes back on the main run loop.
    Ref<VarnelAppDelegate> keep(this);
    // Copies, because `link` belongs to the caller and may be gone when the answer arrives.
    const std::string name = link.name, extension = link.extension;
    RemoteDocumentFetch::fetch(link.source, [keep, name, extension](Ref<NSData> data, const std::string& failure) {
        if (!data) {
            keep->reportImport(false, name, failure);
            return;
        }
        // The path is empty because the bytes are at hand; importDocument reads a path only when
        // it gets no data.
        keep->importDocument({}, name, extension, data);
    });
}

// Picks the importer by extension and reports the outcome in an alert. Either `path` names a local
// file or `data` holds the fetched bytes. An extension without an importer, such as "txt", leaves
// success false and the reason empty, which reportImport shows as an unsupported file.
void VarnelAppDelegate::importDocument(const std::string& path, const std::string& name,
                                       const std::string& extension, Ref<NSData> data)
{
    std::string failure;
    bool success = false;
    // The chart importer takes a path while the other two take bytes, so fetched charts are
    // written out first and local routes and aircraft are read in.
    if (extension == "pdf" || extension == "PDF") {
        std::string chartPath = path;
        if (data) {
            // A fetched chart is filed from a file of its own name.
            Ref<NSString> folder = StoragePathsObjc::temporaryFilesPath();
            chartPath = folder->text() + "/" + name;
            Ref<NSError> error;
            // Mode 0600 lets only the owner read and write the file. Clearing the path after a
            // failed write makes the test below skip the importer.
            if (!data->writeToFile(chartPath, 0600, &error))
                chartPath.clear();
        }
        success = !chartPath.empty() && services_.chart(chartPath, &failure);
    } else if (extension == "gpx" || extension == "GPX" || lowered(extension) == "pld") {
        if (!data)
            data = contentsOfFile(path);
        // "pld" in upper or lower case goes to the aircraft importer; what remains in this branch
        // is gpx, which goes to the route importer.
        auto& importer = lowered(extension) == "pld" ? services_.aircraft : services_.route;
        success = data && importer(data.get(), name, &failure);
    }
    reportImport(success, name, failure);
}

void VarnelAppDelegate::reportImport(bool success, const std::string& name, const std::string& failure)
{
    if (success) {
        showAlert(localized("kDocumentSaved"), localizedFormat("kDocumentImported", {name}));
        return;
    }
    // The values fill the placeholders in order, the document's name first and then the reason.
    showAlert(localized("error"),
              localizedFormat("kImportError", {name, failure.empty() ? localized("kUnsupportedFile") : failure}));
}

void VarnelAppDelegate::offerFlightState(NSURL* url)
{
    // The link is decoded before the question is asked, so an unreadable one is reported at once
    // and never offered.
    Ref<NSDictionary> state = OpenedLink::dictionaryOfLink(url, linkPayload);
    if (!state) {
        showRestorationFailed();
        return;
    }
    // Held until the question is answered, since the link itself has already been given up by
    // handleURL.
    offeredFlightState_ = state;
    flightStateQuestion_ =
        makeRef<UIAlertView>(nsString(localized("kRestoreFlightState")), nsString(localized("kRestoreFlightStateQuery")), this,
                             nsString(localized("cancel")), std::vector<Ref<NSString>>{nsString(localized("ok"))});
    flightStateQuestion_->show();
}

void VarnelAppDelegate::showRestorationFailed()
{
    auto alert = makeRef<UIAlertView>(nsString(localized("kRestorationFailed")),
                                      nsString(localized("kResporationFailure")), nullptr,
                                      nsString(localized("cancel")), std::vector<Ref<NSString>>{});
    alert->show();
}

// Tells the two questions apart by the alert object. Index 0 is the cancel button and 1 the "ok"
// after it. Alerts shown without a delegate do not arrive here.
void VarnelAppDelegate::alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex)
{
    if (alertView == navPlanQuestion_.get()) {
        // Cleared first, so that a later navigation plan link can raise a new question.
        navPlanQuestion_ = nullptr;
        if (buttonIndex == 1)
            restoreNavigationPlan();
        // The link is dropped for either answer, but only after restoreNavigationPlan has read it.
        backupUrl_ = nullptr;
    } else if (alertView == flightStateQuestion_.get()) {
        flightStateQuestion_ = nullptr;
        // Moving the state out empties the member, so a refused state is not kept.
        Ref<NSDictionary> state = std::move(offeredFlightState_);
        if (buttonIndex == 1 && state)
            flightController_->setPersistentState(state.get());
    }
}

// Stores the plan carried by the link in backupUrl_ as a new file in the plans folder. It needs
// backupUrl_ as it was when the question was answered.
void VarnelAppDelegate::restoreNavigationPlan()
{
    Ref<NSDictionary> link = OpenedLink::dictionaryOfLink(backupUrl_.get(), linkPayload);
    Ref<NSObject> entry = link ? link->objectForKey(nsString("navigationPlan").get()) : nullptr;
    // An undecodable link, a missing entry and an entry of another type all end as null here and
    // share one failure message.
    const auto* plan = dynamic_cast<const NSDictionary*>(entry.get());
    if (!plan) {
        showRestorationFailed();
        return;
    }
    Ref<NSMutableDictionary> copy = NSMutableDictionary::dictionaryWithDictionary(plan);
    // A fresh name goes into both the plan and its file name, so the two agree whatever name the
    // link's plan carried. A name "X" gives "X.nav".
    Ref<NSString> saveName = NavplansController::freshSaveName();
    copy->setObject(saveName, nsString("saveName"));
    const std::string file = NavplansController::savePath()->text() + "/" + saveName->text() + ".nav";
    if (!NavplansController::writePlan(copy.get(), nsString(file).get()))
        NSLog("The restored navigation plan could not be written");
}

// Shared by resigning and entering the background, which can follow each other, so it may run
// twice in a row. It also quiets the application: map events and the configuration services stay
// off until applicationDidBecomeActive turns them on again.
void VarnelAppDelegate::saveWorkingData()
{
    // Not before the states were restored: the defaults would replace the saved ones.
    if (inited_ && services_.moduleStates.saveDefaultSet)
        services_.moduleStates.saveDefaultSet();
    // Asks only for a map that already exists, so that saving does not create one.
    if (GPSView* map = GPSView::sharedViewIfMade()) {
        map->setDisableEvents(true);
        MapManager::sharedManager()->_flushCachedTiles();
    }
    ConfigurationController::sharedController()->stopServices();
}

void VarnelAppDelegate::applicationWillResignActive(UIApplication*)
{
    // resigned_ is set on entering the background, not here. A second resign before the
    // application becomes active therefore saves nothing more.
    if (resigned_ || !inited_)
        return;
    saveWorkingData();
    lifecycle_->handle(FlightStateLifecycle::Moment::resignActive);
    MapStoreDownloadQueue::sharedController()->saveQueue();
    NSUserDefaults::standardUserDefaults()->synchronize();
}

void VarnelAppDelegate::applicationDidEnterBackground(UIApplication* application)
{
    // Also read by saveAtTermination, which then leaves out handing over the flight.
    resigned_ = true;
    saveWorkingData();
    lifecycle_->handle(FlightStateLifecycle::Moment::enterBackground);
    MapStoreDownloadQueue::sharedController()->saveQueue();
    NSUserDefaults::standardUserDefaults()->synchronize();
    // Everything is saved and synchronised by now, since the process ends here unless the user
    // lets the application run in the background. The return keeps the sensors from being switched
    // to background mode should the exit call come back.
    if (!settingIsOn("runInBackground")) {
        application->exitProcess(0);
        return;
    }
    services_.sensors()->setBackground();
}

// Undoes what saveWorkingData and entering the background switched off. While the splash screen is
// up, or before launch has made the lifecycle, there is nothing to undo and it returns at once.
void VarnelAppDelegate::applicationDidBecomeActive(UIApplication*)
{
    if (splashviewController_ || !lifecycle_)
        return;
    resigned_ = false;
    IdleTimerRefCount::setAllowSleep(false);
    if (GPSView* map = GPSView::sharedViewIfMade()) {
        map->setDisableEvents(false);
        map->updateDisplay(nullptr);
    }
    services_.sensors()->setActive();
    ConfigurationController::sharedController()->startServices();
    lifecycle_->handle(FlightStateLifecycle::Moment::becomeActive);
}

void VarnelAppDelegate::applicationWillTerminate(UIApplication* application)
{
    // Ending before the screens are up leaves the saved flight state and the
    // modules' states as they are: the flight it holds was never handed to
    // the controller, the states never restored.
    if (lifecycle_ && inited_)
        saveAtTermination(application);
    // Runs even when the screens never came up, as it does not depend on the restored states.
    if (services_.endOnlineServices)
        services_.endOnlineServices();
}

void VarnelAppDelegate::saveAtTermination(UIApplication* application)
{
    // Emptied first, so that handOverURL() gives an empty text whenever no link is made below.
    handOverURL_.clear();
    if (!resigned_ && flightController_->clps()) {
        Ref<NSMutableDictionary> state = flightController_->persistentState();
        Ref<NSError> error;
        Ref<NSData> archive = NSKeyedArchiver::archivedDataWithRootObject(state.get(), &error);
        // A flight that cannot be archived leaves the link empty, and the rest of the saving goes
        // on.
        if (archive)
            handOverURL_ =
                MailBackup::tempMailBackupFromData(archive.get())->getURLEncodedDataWithURLScheme("stavrelo", "restoreState");
    }
    lifecycle_->handle(FlightStateLifecycle::Moment::termination);
    if (services_.moduleStates.saveAll)
        services_.moduleStates.saveAll();
    MapStoreDownloadQueue::sharedController()->saveQueue();
    NSUserDefaults::standardUserDefaults()->synchronize();
    // Opened last, after the states, the queue and the defaults have been stored, because opening
    // the link hands control to another application.
    if (!handOverURL_.empty())
        application->openURL(NSURL::URLWithString(nsString(handOverURL_).get()));
}

// Quiets the map while a document covers it, then presents the document over the root screen on a
// tablet or over the tab bar controller elsewhere. The presenter is remembered so that
// dismissDocument can close the document from the same controller.
void VarnelAppDelegate::displayDocumentAtPath(const std::string& path, std::vector<std::string> otherDocumentsPaths)
{
    if (GPSView* map = GPSView::sharedViewIfMade()) {
        map->setDisableEvents(true);
        MapManager::sharedManager()->_flushCachedTiles();
    }
    documentPresenter_ = isTablet() ? root_ : Ref<UIViewController>(tabBarController());
    if (!documentPresenter_)
        return;
    if (isTablet()) {
        if (GPSView* map = GPSView::sharedViewIfMade(); map && map->waypointPopOver())
            map->waypointPopOver()->dismissPopoverAnimated(true);
        // The root screen may come from the services and be of another class; the cast then gives
        // null and this step is skipped.
        if (auto* main = dynamic_cast<MainViewController*>(documentPresenter_.get()))
            main->dismissAllPopovers();
    }
    WebViewController::displayDocumentAtPath(documentPresenter_.get(), path, std::move(otherDocumentsPaths));
}

// Counterpart of displayDocumentAtPath: it closes the document, forgets the presenter and turns
// map events back on. With no presenter it still wakes the map.
void VarnelAppDelegate::dismissDocument()
{
    if (documentPresenter_)
        documentPresenter_->dismissViewControllerAnimated(true);
    documentPresenter_ = nullptr;
    if (GPSView* map = GPSView::sharedViewIfMade()) {
        map->setDisableEvents(false);
        map->setNeedsLayout();
    }
}

void VarnelAppDelegate::importItemsFromItunesFolder()
{
    importItemsFromItunesFolder(standardServices());
}

// Works through the folder one extension at a time: terrain and elevation packages, routes,
// charts, and finally maps. It runs on the loading thread and passes to the main thread only the
// steps that need it. A failed import is logged and does not stop the others.
void VarnelAppDelegate::importItemsFromItunesFolder(const Services& services)
{
    Ref<NSString> folder = StoragePathsObjc::persistentFilesPath();
    const auto each = [&folder](const char* extension, const std::function<void(const std::string&)>& handle) {
        Ref<NSArray> files = StoragePathsObjc::filesAtPath(folder.get(), nsString(extension).get());
        // The list was taken before the loop, so deleting files on the way does not shift the
        // entries. A null list counts as empty.
        for (std::size_t i = 0; files && i < files->count(); ++i) {
            const auto* file = dynamic_cast<const NSString*>(files->objectAtIndex(i).get());
            if (!file)
                continue;
            // The file is deleted once its handler returns, whatever the outcome, so the handler
            // must have finished with it by then.
            handle(file->text());
            ::unlink(file->text().c_str());
        }
    };
    // A package goes in only when its header names it what its extension says.
    const auto terrain = [](const std::string& path, const char* key, const char* expected, bool prefix,
                            bool (*install)(BaseString*)) {
        BaseAutoreleasePool pool;
        BaseString* file = BaseString::stringWithCString(path.c_str());
        const auto* value = dynamic_cast<const BaseString*>(
            BaseDictionary::objectForCStringKey(InstallMaps::getMetaInformationForPackageAtPath(file), key));
        // A missing header entry becomes an empty text, which matches neither test, so such a
        // package is refused.
        const std::string_view text = value ? value->view() : std::string_view();
        // Terrain packages need only begin with the expected text, while elevation packages must
        // match it exactly: "Elevation" passes and "Elevation 2" does not.
        const bool named = prefix ? text.starts_with(expected) : text == expected;
        if (!named || !install(file))
            NSLog("Unable to import item %s", fileNameOf(path).c_str());
    };
    each("3pk", [&terrain](const std::string& path) {
        terrain(path, "package_unique_id", "ch.quorvik.3d", true, InstallMaps::install3DAtPath);
    });
    each("epk", [&terrain](const std::string& path) {
        terrain(path, "main_package", "Elevation", false, InstallMaps::installDEMAtPath);
    });
    each("gpx", [&services](const std::string& path) {
        std::string failure;
        Ref<NSData> data = contentsOfFile(path);
        bool done = false;
        // The file is read on the loading thread and only the import itself runs on the main one.
        // An unreadable file gives null data and the importer is not called.
        onMainThread([&] { done = data && services.route(data.get(), fileNameOf(path), &failure); });
        if (!done)
            NSLog("Unable to import item %s (%s)", fileNameOf(path).c_str(), failure.c_str());
    });
    each("pdf", [&services](const std::string& path) {
        std::string failure;
        bool done = false;
        // The chart importer reads the file itself, so only the path is passed.
        onMainThread([&] { done = services.chart(path, &failure); });
        if (!done)
            NSLog("Unable to import item %s (%s)", fileNameOf(path).c_str(), failure.c_str());
    });
    // The map manager, made at launch, has listed its packages already: it lists them again.
    if (!MapStore::importMapsFromITunesFolder().empty())
        onMainThread([] {
            // Observers run on the thread that posts, so the notification is posted from the main
            // thread.
            NSNotificationCenter::defaultCenter()->postNotificationName(nsString(MapManager::kReloadMapsNotification),
                                                                       nullptr, nullptr);
        });
}
