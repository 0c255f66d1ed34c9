#pragma once

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWindow.h"

class UIApplication;

// The options key of the URL the application was launched to open.
inline constexpr char UIApplicationLaunchOptionsURLKey[] = "UIApplicationLaunchOptionsURLKey";

// What the application tells its delegate: launch, URLs handed to it and the
// moments of its lifecycle. The window and the tab bar controller are set by
// the application runner before the launch method runs.
class UIApplicationDelegate : public NSObject {
public:
    virtual bool application_didFinishLaunchingWithOptions(UIApplication* application, NSDictionary* options) = 0;
    virtual bool application_handleOpenURL(UIApplication*, NSURL*) { return false; }
    virtual void applicationWillResignActive(UIApplication*) {}
    virtual void applicationDidEnterBackground(UIApplication*) {}
    virtual void applicationDidBecomeActive(UIApplication*) {}
    virtual void applicationWillTerminate(UIApplication*) {}

    UIWindow* window() const noexcept { return window_.get(); }
    void setWindow(Ref<UIWindow> window) { window_ = std::move(window); }
    UITabBarController* tabBarController() const noexcept { return tabBarController_.get(); }
    void setTabBarController(Ref<UITabBarController> controller) { tabBarController_ = std::move(controller); }

private:
    Ref<UIWindow> window_;
    Ref<UITabBarController> tabBarController_;
};
