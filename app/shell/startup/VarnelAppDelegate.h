// VarnelAppDelegate: the application delegate. It launches the application
// up to the splash screen, installs the root screen once loading is done,
// imports the documents and links handed to the application, and saves the
// flight state and the working data as the application leaves the foreground
// or ends. Main thread, except importItemsFromItunesFolder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/navplan/FlightController.h"
#include "app/navplan/FlightStateLifecycle.h"
#include "app/navplan/TimeLogServices.h"
#include "app/shell/startup/SplashViewController.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIAlertViewDelegate.h"
#include "platform/ui/UIApplicationDelegate.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"

class SensorsManager;
struct OpenedLink;

class VarnelAppDelegate : public UIApplicationDelegate, public UIAlertViewDelegate {
public:
    // The objects of other areas the delegate works with, so that each can
    // be replaced where the whole application is not wanted. The importers
    // of each kind of document: true on success; on failure the importer's
    // reason, or nothing (then the unsupported-file text shows).
    struct Services {
        std::function<bool(const std::string& path, std::string* failure)> chart;
        std::function<bool(const NSData* data, const std::string& name, std::string* failure)> route;
        std::function<bool(const NSData* data, const std::string& name, std::string* failure)> aircraft;
        // The waypoint databases' start-up load (on the loading thread).
        std::function<void()> loadDatabase;
        // The root screen once loading is done; null: the application's own.
        std::function<Ref<UIViewController>(VarnelAppDelegate*)> rootScreen;
        // The sensor hub and the current flight's controller, made at launch.
        std::function<SensorsManager*()> sensors;
        std::function<Ref<FlightController>()> makeFlightController;
        // The map's approach charts, made at launch.
        std::function<void()> approachCharts;
        // The modules' states: restored once the screens are up, the default
        // set's saved at resign and background, every module's at termination.
        struct ModuleStates {
            std::function<void()> restore;
            std::function<void()> saveDefaultSet;
            std::function<void()> saveAll;
        } moduleStates;
        // What the time log tells flight tracking; none: flights are not tracked.
        std::function<TimeLogServices()> flightTracking;
        // Ends the online services' background work as the application ends.
        std::function<void()> endOnlineServices;
    };
    // The application's own.
    static Services standardServices();

    VarnelAppDelegate() : VarnelAppDelegate(standardServices()) {}
    explicit VarnelAppDelegate(Services services);
    ~VarnelAppDelegate() override;

    bool application_didFinishLaunchingWithOptions(UIApplication* application, NSDictionary* options) override;
    bool application_handleOpenURL(UIApplication* application, NSURL* url) override;
    void applicationWillResignActive(UIApplication* application) override;
    void applicationDidEnterBackground(UIApplication* application) override;
    void applicationDidBecomeActive(UIApplication* application) override;
    void applicationWillTerminate(UIApplication* application) override;

    void loadControllers();
    void handleURL();
    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;
    void checkForPersistentState();
    void displayDocumentAtPath(const std::string& path, std::vector<std::string> otherDocumentsPaths);
    void dismissDocument();
    // The documents left in the file-sharing folder, imported by extension
    // and then deleted (on the loading thread).
    static void importItemsFromItunesFolder();
    static void importItemsFromItunesFolder(const Services& services);

    FlightController* flightController() const noexcept { return flightController_.get(); }
    NSURL* backupUrl() const noexcept { return backupUrl_.get(); }
    UIViewController* rootScreen() const noexcept { return root_.get(); }
    SplashViewController* splashviewController() const noexcept { return splashviewController_.get(); }
    bool inited() const noexcept { return inited_; }
    bool resigned() const noexcept { return resigned_; }
    // The link prepared at termination for the flight state (empty when none).
    const std::string& handOverURL() const noexcept { return handOverURL_; }

private:
    void importDocument(const std::string& path, const std::string& name, const std::string& extension,
                        Ref<NSData> data);
    void fetchAndImport(const OpenedLink& link);
    void reportImport(bool success, const std::string& name, const std::string& failure);
    void restoreNavigationPlan();
    void offerFlightState(NSURL* url);
    void showRestorationFailed();
    void saveWorkingData();
    // The flight state, the modules' states and the download queue; the
    // flight handed over to the checklist application when one was open.
    void saveAtTermination(UIApplication* application);
    void presentDocument(Ref<UIViewController> controller);

    const Services services_;
    Ref<FlightController> flightController_;
    std::unique_ptr<FlightStateLifecycle> lifecycle_;
    Ref<NSURL> backupUrl_;
    Ref<UIViewController> root_;
    Ref<SplashViewController> splashviewController_;
    Ref<UIViewController> documentPresenter_;
    Ref<UIAlertView> navPlanQuestion_, flightStateQuestion_;
    Ref<NSDictionary> offeredFlightState_;
    std::string handOverURL_;
    bool inited_ = false;
    bool resigned_ = false;
};
