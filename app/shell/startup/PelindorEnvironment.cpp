/*
 * Builds one process-wide object whose constructor performs the start-up sequence and then keeps
 * the desktop-sync server in step with the settings. sharedEnvironment goes through createInstance
 * to the constructor, which computes the storage paths early because later steps read them back
 * from StoragePaths. The options are kept outside the object, so setOptions can run before it
 * exists. After construction, control comes back through two callbacks that both end in
 * updateDesktopSync, which compares the wanted state with syncServer_ and acts on a difference.
 */
#include "app/shell/startup/PelindorEnvironment.h"

#include <atomic>
#include <mutex>

#include "app/documents/SyncServer.h"
#include "app/shell/startup/ShellServices.h"
#include "app/store/AddonsInstaller.h"
#include "pelindor/aerodata/ObstaclesCache.h"
#include "pelindor/store/AddonCatalog.h"
#include "pelindor/store/BaseInstalledAddon.h"
#include "pelindor/store/BaseStoreCatalog.h"
#include "pelindor/audio/AudioToolbox.h"
#include "pelindor/maprender/MapSettings.h"
#include "pelindor/maprender/WaypointsSymbols.h"
#include "pelindor/services/OnlineServicesDiscovery.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "qlx/client/BaseCurlDownloadQueue.h"
#include "qlx/client/BaseCurlHttpRequest.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/device/BaseConfiguration.h"
#include "qlx/device/BaseDeviceIdentifier.h"
#include "qlx/device/DeviceDescription.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/files/BaseFile.h"
#include "qlx/localisation/BaseLocalizationManager.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// The load-time check that the application and the base library were built
// with the same configuration (aborts the process on a mismatch).
void checkBuildSwitches()
{
    checkCompilationSwitches(expectedBuildConfiguration());
}

// The comma expression runs the check during static initialization and then yields true; the
// variable exists to trigger that call, not to be read.
[[maybe_unused]] const bool buildSwitchesChecked = (checkBuildSwitches(), true);

PelindorEnvironment::Options& options()
{
    // Allocated once and never deleted, so the reference stays valid even for code that runs
    // during process exit.
    static PelindorEnvironment::Options& shared = *new PelindorEnvironment::Options;
    return shared;
}

std::atomic<bool> onlineServicesStartedFlag {false};

}  // namespace

void PelindorEnvironment::setOptions(const Options& chosen)
{
    // Storing the options does not itself start or stop the server; updateDesktopSync reads them
    // on its next run, the first being in the constructor.
    options() = chosen;
}

PelindorEnvironment* PelindorEnvironment::sharedEnvironment(int start)
{
    static PelindorEnvironment* slot = nullptr;
    return createInstance(&slot, start);
}

PelindorEnvironment* PelindorEnvironment::createInstance(PelindorEnvironment** slot, int start)
{
    if (*slot)
        return *slot;
    std::lock_guard<std::recursive_mutex> guard(singletonMutex());
    if (!*slot) {
        *slot = new PelindorEnvironment(start);
        registerSingleton(slot);
    }
    return *slot;
}

PelindorEnvironment::PelindorEnvironment(int start)
{
    BaseAutoreleasePool pool;
    {
        BaseAutoreleasePool first;
        BaseEventLoop::mainLoop();
        BaseUserDefaults* settings = BaseUserDefaults::standardUserDefaults(1);
        // Must come before the second block: createAllFolders, the certificate lookup, the
        // download queue and the add-on records use the paths set here.
        setupStorageLayout();
        BaseLocalizationManager* localisation = BaseLocalizationManager::sharedManager();
        // The cast gives null both for a missing entry and for a value that is not a string, so
        // either case falls back to "en"; a stored string such as "fr" is passed on as it is,
        // without a check that the language exists.
        auto* code = dynamic_cast<BaseString*>(settings->objectForKey(BaseString::stringWithCString("user_language")));
        localisation->setLanguage(code ? code : BaseString::stringWithCString("en"));
    }

    {
    BaseAutoreleasePool second;
    (void)StoragePaths::createAllFolders();  // stops at its first failure; nothing to do about it here
    BaseString* trustFile = StoragePaths::resourcePathForName(BaseString::stringWithCString("cacert.pem"));
    // A null path and a path with no file behind it take the same branch: the certificate file
    // stays unset, a message is reported and start-up continues.
    if (trustFile && BaseFile::existsAtPath(trustFile)) {
        BaseCurlHttpRequest::setCertificateFile(trustFile);
    } else {
        Diagnostics::report(Diagnostics::Level::info, "app.shell.startup",
                            "HTTPS certificate file not found in this bundle.");
    }
    AudioToolbox::sharedToolbox();
    AddonsInstaller::sharedInstaller();
    // The add-on records ask the store catalogue, which calls nobody until
    // its host is configured.
    AddonCatalog::setShared(BaseStoreCatalog::sharedCatalog());
    BaseCurlDownloadQueue::sharedQueue()->setPath(StoragePaths::installedDownloadsQueuePath());
    BaseDeviceIdentifier::sharedIdentifier()->setAppId(BaseString::stringWithCString(kApplicationId));
    setupInstalledAddonRecords();
    }

    MapSettings::sharedInstance();
    WaypointsSymbols::sharedInstance();
    ObstaclesCache::sharedCache();
    // The test is for exactly 1: with 0 or 2 the client is not started here and
    // onlineServicesStarted keeps returning false.
    if (start == 1) {
        OnlineServicesDiscovery::sharedInstance();
        onlineServicesStartedFlag.store(true);
    }
    BaseDeviceIdentifier::sharedIdentifier();

    updateDesktopSync();
    // The bool argument is ignored because updateDesktopSync reads the current setting and options
    // itself. Capturing this relies on the environment never being destroyed.
    ShellServices::install([this](bool) { updateDesktopSync(); });
    // The environment lives for the process: the observer is never removed.
    // Settings may change on any thread; the server starts and stops on the main one.
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](NSNotification*) { NSRunLoop::performOnMainThread([this] { updateDesktopSync(); }, false); },
        NSString::stringWithUTF8String(NSUserDefaultsDidChangeNotification).get(), nullptr);
}

bool PelindorEnvironment::onlineServicesStarted()
{
    return onlineServicesStartedFlag.load();
}

void PelindorEnvironment::setupInstalledAddonRecords()
{
    BaseAutoreleasePool pool;
    BaseInstalledAddon::setStorageFolder(StoragePaths::installedResourcesPath());
}

void PelindorEnvironment::updateDesktopSync()
{
    BaseAutoreleasePool pool;
    BaseUserDefaults* settings = BaseUserDefaults::standardUserDefaults(0);
    // With syncOnLoopback set, the setting is not even read, so switching desktop sync off in the
    // settings does not stop the server.
    const bool wanted = options().syncOnLoopback ||
                        settings->boolForKey(BaseString::stringWithCString(kEnableDesktopSyncKey));
    // Acts on a change of state only, so repeated notifications are harmless: wanted with a server
    // running, or unwanted with none, does nothing. If startAtLaunch returns null, the next call
    // tries again.
    if (wanted && !syncServer_) {
        syncServer_ = SyncServer::startAtLaunch(settings, getDeviceName(),
                                                options().syncOnLoopback ? "127.0.0.1" : nullptr);
    } else if (!wanted && syncServer_) {
        // Stop first, then give up the reference, then clear the pointer: syncServer() reports
        // null again and a later switch-on creates a new server.
        syncServer_->stop();
        BaseObject::release(syncServer_);
        syncServer_ = nullptr;
    }
}

void PelindorEnvironment::setupStorageLayout()
{
    BaseAutoreleasePool pool;
    const std::string homeText = DeviceHome::path();
    // A home path of 1024 bytes or more is dropped, not truncated: 1023 bytes are accepted, 1024
    // give null. The resources path below has the same limit but is judged separately, so one can
    // be null while the other is set.
    BaseString* home = homeText.size() < 1024 ? baseString(homeText) : nullptr;
    StoragePaths::setHomePath(home);
    const std::string resourcesText = NSBundle::mainBundle()->resourcePath()->text();
    BaseString* resources = resourcesText.size() < 1024 ? baseString(resourcesText) : nullptr;
    StoragePaths::setResourcesPath(resources);
    StoragePaths::setImagesPath(resources);

    // Passes null through, so a missing base makes each path derived from it null instead of a
    // relative path. With a null home, privateFolder is null and therefore the maps path is too.
    const auto in = [](BaseString* base, const char* component) -> BaseString* {
        return base ? base->stringByAppendingPathComponent(component) : nullptr;
    };
    BaseString* privateFolder = in(home, "Library/Private Documents/");
    BaseString* userDocuments = in(home, "Documents");
    StoragePaths::setPrivatePath(privateFolder);
    StoragePaths::setUserDocumentsPath(userDocuments);
    StoragePaths::setTempPath(BaseFile::temporaryDirectory());
    StoragePaths::setPrivateDocumentsPath(privateFolder);
    // Needs to run before anything creates "Databases", because the move fails when both names
    // exist. The user database paths below point into the renamed folder.
    if (userDocuments)
        (void)BaseFile::moveItem(in(userDocuments, "databases"), in(userDocuments, "Databases"));  // a failure is ignored

    // This is a second "Documents" inside the user's folder, giving home/Documents/Documents;
    // missions, crew and profiles live under it, while routes sit directly in the outer one.
    BaseString* documents = in(userDocuments, "Documents");
    StoragePaths::setMapsPath(in(privateFolder, "MapPackages"));
    StoragePaths::setAirspacesPath(in(privateFolder, "Databases/Airspaces"));
    StoragePaths::setWaypointsPath(in(privateFolder, "Databases/Waypoints"));
    StoragePaths::setObstaclesPath(in(privateFolder, "Databases/Obstacles"));
    // User airspaces and user waypoints share one database file; user obstacles have their own.
    StoragePaths::setUserAirspacesPath(in(userDocuments, "Databases/UserDatabase.sql"));
    StoragePaths::setUserWaypointsPath(in(userDocuments, "Databases/UserDatabase.sql"));
    StoragePaths::setUserObstaclesPath(in(userDocuments, "Databases/UserObstacles.sql"));
    StoragePaths::setDocumentsPath(documents);
    StoragePaths::setElevationPath(in(privateFolder, "Elevation"));
    StoragePaths::setPackages3DPath(in(privateFolder, "3D packages"));
    StoragePaths::setVisualApproachDocumentsPath(in(privateFolder, "app_charts"));
    StoragePaths::setInstrumentApproachDocumentsPath(in(privateFolder, "app_charts_ifr"));
    StoragePaths::setBriefingsPath(in(privateFolder, "Briefings"));
    StoragePaths::setFlightPlansPath(in(privateFolder, "FlightPlans"));
    StoragePaths::setRoutesPath(in(userDocuments, "navplans"));
    StoragePaths::setMissionsPath(in(documents, "Missions"));
    StoragePaths::setCrewPath(in(documents, "Persons"));
    StoragePaths::setProfilesPath(in(documents, "Aircraft"));
    StoragePaths::setInstalledResourcesPath(in(privateFolder, "Installed Resources"));
    StoragePaths::setInstalledDownloadsQueuePath(in(privateFolder, "DownloadQueue.json"));

    BaseArray* excluded = new (0) BaseArray();  // pool-owned
    // The paths are read back through the getters, so this loop has to follow the setters above.
    // Null ones, as after an overlong home path, are left out of the array. Briefings, flight
    // plans and the user's documents are not listed.
    for (BaseString* folder : {StoragePaths::mapsPath(), StoragePaths::airspacesPath(), StoragePaths::waypointsPath(),
                               StoragePaths::elevationPath(), StoragePaths::packages3DPath(),
                               StoragePaths::visualApproachDocumentsPath(),
                               StoragePaths::instrumentApproachDocumentsPath(), StoragePaths::installedResourcesPath()})
        if (folder)
            excluded->addObject(folder);
    StoragePaths::excludeFromBackup(excluded);
}

const char* PelindorEnvironment::className() const
{
    return "PelindorEnvironment";
}
