// The `pelindor` program: the application on a simulated device, headless.
// It builds the environment and runs the application until the run time is
// up or it is interrupted (SIGINT, SIGTERM); both end through the
// application's normal termination, so the flight state and the settings
// are saved.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/documents/DataSharingController.h"
#include "app/documents/SyncServer.h"
#include "app/navplan/LogsController.h"
#include "app/shell/root/MainViewController.h"
#include "app/shell/startup/DemoPilot.h"
#include "app/shell/startup/LaunchOptions.h"
#include "app/shell/startup/PelindorEnvironment.h"
#include "app/shell/startup/VarnelAppDelegate.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSAutoreleasePool.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/location/LocationSource.h"
#include "platform/motion/MotionScript.h"
#include "platform/motion/MotionSource.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIApplicationMain.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIViewSnapshot.h"
#include "platform/ui/UIWindow.h"

namespace {

// Set by the signal handler, on whichever thread takes the signal, and read
// by a main-thread timer: a lock-free atomic is safe for both.
std::atomic<bool> interrupted {false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Set when the demo pilot fails a step, so the run ends with a failure; main thread.
bool pilotFailed = false;

void onSignal(int)
{
    interrupted.store(true, std::memory_order_relaxed);
}

void catchSignals()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void setPort(const char* key, int port)
{
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(port),
                                                       NSString::stringWithUTF8String(key));
}

[[nodiscard]] bool configureDevice(const LaunchOptions& options)
{
    if (!options.home.empty())
        DeviceHome::setPath(options.home);
    if (!options.resources.empty())
        NSBundle::setResourcePath(options.resources);
    UIDevice::currentDevice()->setProfile(options.device);
    Reachability::setDeviceNetworkStatus(options.network);
    if (!options.location.empty()) {
        std::optional<LocationSource> source = LocationSource::parse(options.location, options.timeFactor);
        if (!source) {
            std::fprintf(stderr, "pelindor: cannot read the location source \"%s\"\n", options.location.c_str());
            return false;
        }
        LocationSource::setCurrent(*source);
    }
    if (!options.motion.empty()) {
        std::ifstream file(options.motion);
        if (!file) {
            std::fprintf(stderr, "pelindor: cannot read the motion script \"%s\"\n", options.motion.c_str());
            return false;
        }
        std::stringstream text;
        text << file.rdbuf();
        MotionSource::setScript(std::make_shared<const MotionScript>(MotionScript::read(text.str())),
                                options.timeFactor);
    }
    setPort(SyncServer::kPortKey, options.syncPort);
    setPort(DataSharingController::kWebPortKey, options.webPort);
    setPort(DataSharingController::kWebDAVPortKey, options.webDAVPort);
    return true;
}

// The demo's pilot on the main screen; the run ends when it is done.
std::unique_ptr<DemoPilot> startPilot(const VarnelAppDelegate& delegate, const std::string& snapshots)
{
    auto pilot = std::make_unique<DemoPilot>(
        MainViewController::sharedMainViewController(), delegate.flightController(),
        LogsController::sharedController(), snapshots, [](const std::string& failure) {
            if (failure.empty()) {
                std::printf("pelindor: flight logged\n");
            } else {
                std::fprintf(stderr, "pelindor: the demo pilot failed at %s\n", failure.c_str());
                pilotFailed = true;
            }
            std::fflush(nullptr);
            UIApplication::sharedApplication()->terminate();
        });
    pilot->setVisitsMap(true);
    pilot->start(0.25);
    return pilot;
}

// The timers that end the run and picture the screen; they live as long as the run loop.
void scheduleRunTimers(const LaunchOptions& options)
{
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    // The pilot, once started, lives as long as this timer, that is the run loop.
    const bool demoPilot = options.demoPilot;
    const std::string snapshots = options.snapshots;
    std::shared_ptr<DemoPilot> pilot;
    loop->addTimer(NSTimer::timerWithTimeInterval(0.02, true, [announced = false, demoPilot, snapshots,
                                                              pilot](NSTimer*) mutable {
        UIApplication* application = UIApplication::sharedApplication();
        const auto* delegate = dynamic_cast<const VarnelAppDelegate*>(application->delegate());
        if (!announced && delegate && delegate->inited()) {
            announced = true;
            // The main screen's first frame is drawn before the start is announced.
            if (UIWindow* window = application->keyWindow())
                (void)UIViewSnapshot::imageOfView(window);
            std::printf("pelindor: running\n");
            std::fflush(stdout);
            if (demoPilot)
                pilot = startPilot(*delegate, snapshots);
        }
        if (interrupted.load(std::memory_order_relaxed))
            application->terminate();
    }));
    if (options.runTime > 0)
        loop->addTimer(NSTimer::timerWithTimeInterval(options.runTime, false, [](NSTimer*) {
            UIApplication::sharedApplication()->terminate();
        }));
    if (!options.snapshots.empty()) {
        const std::string folder = options.snapshots;
        auto count = std::make_shared<int>(0);
        loop->addTimer(NSTimer::timerWithTimeInterval(options.snapshotInterval, true, [folder, count](NSTimer*) {
            UIWindow* window = UIApplication::sharedApplication()->keyWindow();
            char name[32];
            std::snprintf(name, sizeof name, "/main-%04d.png", (*count)++);
            if (window && !UIViewSnapshot::writePNG(window, folder + name))
                std::fprintf(stderr, "pelindor: cannot write %s%s\n", folder.c_str(), name);
        }));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<LaunchOptions> options = LaunchOptions::parse(
        std::vector<std::string>(argv + 1, argv + argc),
        [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            return value ? std::optional<std::string>(value) : std::nullopt;
        },
        &error);
    if (!options) {
        std::fprintf(stderr, "pelindor: %s\n%s", error.c_str(), LaunchOptions::usage().c_str());
        return 2;
    }
    catchSignals();
    int result = 0;
    {
        [[maybe_unused]] NSAutoreleasePool pool;
        if (!configureDevice(*options))
            return 2;
        PelindorEnvironment::setOptions({options->syncOnLoopback});
        PelindorEnvironment::sharedEnvironment(options->online ? 1 : 0);
        scheduleRunTimers(*options);
        UIApplicationLaunch launch;
        launch.makeDelegate = [] { return Ref<UIApplicationDelegate>(makeRef<VarnelAppDelegate>()); };
        result = UIApplicationMain(argc, argv, launch);
        if (pilotFailed)
            result = 1;
    }
    // Worker threads (the sensors, the servers) may still run: the process
    // ends without destroying the statics they use.
    std::fflush(nullptr);
    ::_exit(result);
}
