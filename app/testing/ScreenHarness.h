// A screen under test on a simulated device, as a person would see and touch
// it (header only): a device of a chosen kind (phone, tall phone or tablet)
// with a temporary home of its own, a key window at the device's size, the
// English texts, the AppContext a screen is handed, and named snapshots of the
// window or any view written into the build's snapshot folder and read back
// as pixels. The screen is driven through UIDriver, as every test drives the
// interface.
//
// When it goes, the device, the application, the alerts and the texts are as
// a fresh run finds them; a fixture keeps it alive for the whole test.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/EnglishTexts.h"
#include "app/testing/SnapshotFolder.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "qlx/core/BaseAutoreleasePool.h"

// Known here by name only, so that the screens' tests that hand out no
// context include and link none of the areas whose services it holds.
struct AppContext;
class ServicesContext;

class ScreenHarness {
public:
    // A device of this kind with a home of its own, or, for a fixture that
    // already keeps one, in that device's home.
    explicit ScreenHarness(const UIDeviceProfile& profile = UIDeviceProfile::phone(), TemporaryDevice* home = nullptr)
    {
        if (!home)
            home = &ownDevice_.emplace();
        device_ = home;
        useDevice(profile);
    }
    ~ScreenHarness()
    {
        clearWindow();
        AlertPresenter::sharedPresenter()->reset();
        UIApplication::sharedApplication()->reset();
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    }
    ScreenHarness(const ScreenHarness&) = delete;
    ScreenHarness& operator=(const ScreenHarness&) = delete;

    // The device turns into one of another kind, as a fresh launch finds it:
    // the application and the alerts start again, and an empty key window at
    // the new screen's size replaces the one before.
    void useDevice(const UIDeviceProfile& profile)
    {
        clearWindow();
        UIDevice::currentDevice()->setProfile(profile);
        UIApplication::sharedApplication()->reset();
        AlertPresenter::sharedPresenter()->reset();
        useWindow<UIWindow>();
    }

    // A key window of the screen's own kind (the tablet's main window, say)
    // in place of the one before, empty, at the screen's size.
    template <class Window>
    Window* useWindow()
    {
        clearWindow();
        Ref<Window> window = makeRef<Window>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        window_ = window;
        return window.get();
    }

    // The context the screens are handed: the one the test gave (over fakes,
    // say), kept by the test for as long as the harness hands it out; else
    // one over the application's own services, made on first use. A test
    // that asks for it includes app/testing/ServicesContext.h, and its area
    // links the areas of those services, as any context needs.
    void useContext(const AppContext& context) { context_ = &context; }
    template <class Services = ServicesContext>
    const AppContext& context()
    {
        if (!context_) {
            services_ = std::make_shared<const AppContext>(Services::context());
            context_ = services_.get();
        }
        return *context_;
    }

    // The screen as the window's root, on screen.
    void show(Ref<UIViewController> screen) { window_->setRootViewController(std::move(screen)); }
    // The screen at the root of a navigation controller that is the window's
    // root, as a screen reached from a menu shows; the controller is returned.
    UINavigationController* showInNavigation(Ref<UIViewController> screen)
    {
        navigation_ = makeRef<UINavigationController>(std::move(screen));
        show(navigation_);
        return navigation_.get();
    }

    // The screens shown leave the window, dismissing what they presented,
    // and the harness lets go of them, for a fixture whose screens stand on
    // something that goes before the harness does; the window stays, empty.
    void leave()
    {
        if (UIViewController* root = window_->rootViewController())
            dismissPresented(root);
        window_->setRootViewController(nullptr);
        navigation_.reset();
    }

    // The window (or the view) drawn into the snapshot folder's file of that
    // name ("aircraft-fuel.png") at `scale` pixels a point (0: the screen's),
    // and read back; null, with the test failed, when nothing was written.
    std::unique_ptr<TestBitmap> snapshot(const std::string& fileName, UIView* view = nullptr, double scale = 0)
    {
        return SnapshotFolder::write(view ? view : window_.get(), fileName, scale);
    }

    TemporaryDevice& device() const { return *device_; }
    // The device home's path.
    std::string home() const { return device_->home(); }
    UIWindow* window() const { return window_.get(); }
    UINavigationController* navigation() const { return navigation_.get(); }

private:
    // What the screen and the screens it holds (a navigation stack, say) presented.
    static void dismissPresented(UIViewController* screen)
    {
        const std::vector<Ref<UIViewController>> children = screen->childViewControllers();
        for (const Ref<UIViewController>& child : children)
            dismissPresented(child.get());
        if (screen->presentedViewController())
            screen->dismissViewControllerAnimated(false);
    }

    // The screens shown leave the window before it goes, so that a shared
    // screen never stays in a window of a test that ended.
    void clearWindow()
    {
        if (!window_)
            return;
        leave();
        window_.reset();
    }

    // What the screens hand back for the moment (texts, titles) stays until
    // the test ends: outside a pool it would never be released.
    BaseAutoreleasePool pool_;
    std::optional<TemporaryDevice> ownDevice_;
    TemporaryDevice* device_ = nullptr;
    EnglishTexts texts_;
    Ref<UIWindow> window_;
    Ref<UINavigationController> navigation_;
    // Shared, not unique: the harness's end needs no complete AppContext.
    std::shared_ptr<const AppContext> services_;
    const AppContext* context_ = nullptr;
};
