#include "platform/ui/UIApplication.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/MainThreadCheck.h"
#include "platform/ui/UIApplicationDelegate.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

namespace {

void post(const char* name)
{
    NSNotificationCenter::defaultCenter()->postNotificationName(NSString::stringWithUTF8String(name), nullptr,
                                                                nullptr);
}

}  // namespace

UIApplication* UIApplication::sharedApplication()
{
    assertMainThread();
    static UIApplication* const application = keptForever(new UIApplication);
    return application;
}

std::vector<UIWindow*> UIApplication::windows() const
{
    std::vector<UIWindow*> all;
    for (UIWindow* window : windows_)
        if (window != keyboardWindow_.get())
            all.push_back(window);
    if (keyboardWindow_)
        all.push_back(keyboardWindow_.get());
    return all;
}

void UIApplication::setStatusBarOrientation(UIInterfaceOrientation orientation)
{
    if (orientation == orientation_)
        return;
    orientation_ = orientation;
    for (UIWindow* window : windows())
        window->screenDidRotate();
    if (keyboardWindow_) {
        CGRect screen = UIScreen::mainScreen()->bounds();
        keyboardWindow_->setFrame(
            {{0, screen.size.height - keyboardHeight}, {screen.size.width, keyboardHeight}});
    }
}

bool UIApplication::openURL(Ref<NSURL> url)
{
    if (!url)
        return false;
    openedURLs_.push_back(std::move(url));
    return true;
}

void UIApplication::terminate()
{
    if (terminating_)
        return;
    terminating_ = true;
    if (delegate_)
        delegate_->applicationWillTerminate(this);
    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::stringWithUTF8String(UIApplicationWillTerminateNotification), Ref<NSObject>(this), nullptr);
    NSRunLoop::mainRunLoop()->stop();
    terminating_ = false;
}

bool UIApplication::openURLFromSystem(Ref<NSURL> url)
{
    return delegate_ && url && delegate_->application_handleOpenURL(this, url.get());
}

void UIApplication::enterBackground()
{
    if (delegate_)
        delegate_->applicationWillResignActive(this);
    post(UIApplicationWillResignActiveNotification);
    if (delegate_)
        delegate_->applicationDidEnterBackground(this);
}

void UIApplication::becomeActive()
{
    if (delegate_)
        delegate_->applicationDidBecomeActive(this);
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::exitProcess(int status)
{
    if (exitHandler_) {
        exitHandler_(status);
        return;
    }
    std::fflush(nullptr);
    ::_exit(status);
}

void UIApplication::reset()
{
    openedURLs_.clear();
    delegate_ = nullptr;
    exitHandler_ = nullptr;
    statusBarStyle_ = UIStatusBarStyleDefault;
    statusBarHidden_ = false;
    idleTimerDisabled_ = false;
    networkActivity_ = false;
    setStatusBarOrientation(UIInterfaceOrientationPortrait);
    if (keyboardWindow_)
        keyboardWindow_->setHidden(true);
}

void UIApplication::registerWindow(UIWindow* window) { windows_.push_back(window); }

void UIApplication::unregisterWindow(UIWindow* window)
{
    std::erase(windows_, window);
    if (keyWindow_ == window)
        keyWindow_ = nullptr;
}

void UIApplication::keyboardDidChange(bool shown)
{
    if (!keyboardWindow_ && !shown)
        return;
    if (!keyboardWindow_) {
        keyboardWindow_ = makeRef<UIWindow>();
        keyboardWindow_->setBackgroundColor(UIColor::colorWithWhite(0.82, 1));
    }
    if (keyboardWindow_->isHidden() != shown)
        return;
    CGRect screen = UIScreen::mainScreen()->bounds();
    keyboardWindow_->setFrame({{0, screen.size.height - keyboardHeight}, {screen.size.width, keyboardHeight}});
    post(shown ? UIKeyboardWillShowNotification : UIKeyboardWillHideNotification);
    keyboardWindow_->setHidden(!shown);
    post(shown ? UIKeyboardDidShowNotification : UIKeyboardDidHideNotification);
}
