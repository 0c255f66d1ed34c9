#pragma once

#include <functional>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"

class UIWindow;
class UIApplicationDelegate;

enum UIInterfaceOrientation : int {
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeLeft = 4,
    UIInterfaceOrientationLandscapeRight = 3,
};

inline bool UIInterfaceOrientationIsLandscape(UIInterfaceOrientation orientation)
{
    return orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight;
}

enum UIStatusBarStyle : int {
    UIStatusBarStyleDefault = 0,
    UIStatusBarStyleLightContent = 1,
    UIStatusBarStyleBlackOpaque = 2,
};

// Posted (with the application as object) as the application ends through its
// normal path, so that state and recordings are saved.
inline constexpr char UIApplicationWillTerminateNotification[] = "UIApplicationWillTerminateNotification";
// Posted as the application leaves the foreground and as it comes back.
inline constexpr char UIApplicationWillResignActiveNotification[] = "UIApplicationWillResignActiveNotification";
inline constexpr char UIApplicationDidBecomeActiveNotification[] = "UIApplicationDidBecomeActiveNotification";
inline constexpr char UIKeyboardWillShowNotification[] = "UIKeyboardWillShowNotification";
inline constexpr char UIKeyboardDidShowNotification[] = "UIKeyboardDidShowNotification";
inline constexpr char UIKeyboardWillHideNotification[] = "UIKeyboardWillHideNotification";
inline constexpr char UIKeyboardDidHideNotification[] = "UIKeyboardDidHideNotification";

// The running application: its windows, status bar and the URLs it asked the
// system to open. Main thread only.
class UIApplication : public NSObject {
public:
    static constexpr CGFloat statusBarHeight = 20;
    static constexpr CGFloat keyboardHeight = 216;

    static UIApplication* sharedApplication();

    // Every window from back to front; the keyboard's window, while it exists, is last.
    std::vector<UIWindow*> windows() const;
    UIWindow* keyWindow() const noexcept { return keyWindow_; }
    // The window of the on-screen keyboard; hidden while no text input has the focus.
    UIWindow* keyboardWindow() const noexcept { return keyboardWindow_.get(); }

    UIStatusBarStyle statusBarStyle() const noexcept { return statusBarStyle_; }
    void setStatusBarStyle(UIStatusBarStyle style) noexcept { statusBarStyle_ = style; }
    bool isStatusBarHidden() const noexcept { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) noexcept { statusBarHidden_ = hidden; }
    UIInterfaceOrientation statusBarOrientation() const noexcept { return orientation_; }
    // Turns the interface: the screen's bounds follow and every window lays out again.
    void setStatusBarOrientation(UIInterfaceOrientation orientation);
    bool isIdleTimerDisabled() const noexcept { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) noexcept { idleTimerDisabled_ = disabled; }
    bool isNetworkActivityIndicatorVisible() const noexcept { return networkActivity_; }
    void setNetworkActivityIndicatorVisible(bool visible) noexcept { networkActivity_ = visible; }

    // The system would hand the URL to another application; here it is recorded.
    bool openURL(Ref<NSURL> url);
    const std::vector<Ref<NSURL>>& openedURLs() const noexcept { return openedURLs_; }

    // Ends the application the normal way: the delegate's
    // applicationWillTerminate, then UIApplicationWillTerminateNotification to
    // its observers, then the main run loop stops. Never exits the process
    // itself; a second call while ending does nothing.
    void terminate();

    // The delegate the application runner set (not retained: the runner keeps it).
    UIApplicationDelegate* delegate() const noexcept { return delegate_; }
    void setDelegate(UIApplicationDelegate* delegate) noexcept { delegate_ = delegate; }

    // What the system does to a running application: hands it a URL (to the
    // delegate's application_handleOpenURL), sends it to the background
    // (resign active, then enter background) and brings it back (become
    // active). Each tells the delegate and posts its notification.
    bool openURLFromSystem(Ref<NSURL> url);
    void enterBackground();
    void becomeActive();

    // Ends the process at once with `status` (what an application does when it
    // will not stay suspended). By default the standard streams are flushed
    // and the process ends without running the destructors of statics, which
    // worker threads may still use; tests put a handler of their own.
    void exitProcess(int status);
    void setExitHandler(std::function<void(int)> handler) { exitHandler_ = std::move(handler); }

    // Back to the state of a fresh launch, keeping the windows (tests).
    void reset();

    // For UIWindow and UIResponder.
    void registerWindow(UIWindow* window);
    void unregisterWindow(UIWindow* window);
    void setKeyWindow(UIWindow* window) noexcept { keyWindow_ = window; }
    void keyboardDidChange(bool shown);

private:
    UIApplication() = default;

    std::vector<UIWindow*> windows_;
    UIWindow* keyWindow_ = nullptr;
    Ref<UIWindow> keyboardWindow_;
    std::vector<Ref<NSURL>> openedURLs_;
    UIApplicationDelegate* delegate_ = nullptr;
    std::function<void(int)> exitHandler_;
    bool terminating_ = false;
    UIStatusBarStyle statusBarStyle_ = UIStatusBarStyleDefault;
    UIInterfaceOrientation orientation_ = UIInterfaceOrientationPortrait;
    bool statusBarHidden_ = false;
    bool idleTimerDisabled_ = false;
    bool networkActivity_ = false;
};
