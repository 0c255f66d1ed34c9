#include "platform/ui/UIApplicationMain.h"

#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"

int UIApplicationMain(int, char**, const UIApplicationLaunch& launch)
{
    UIApplication* application = UIApplication::sharedApplication();
    Ref<UIApplicationDelegate> delegate = launch.makeDelegate();
    delegate->setWindow(makeRef<UIWindow>(UIScreen::mainScreen()->bounds()));
    delegate->setTabBarController(makeRef<UITabBarController>());
    application->setDelegate(delegate.get());

    Ref<NSMutableDictionary> options = NSMutableDictionary::dictionaryWithCapacity(1);
    if (launch.launchURL)
        options->setObject(launch.launchURL, NSString::stringWithUTF8String(UIApplicationLaunchOptionsURLKey));
    delegate->application_didFinishLaunchingWithOptions(application, options.get());
    application->becomeActive();
    NSRunLoop::mainRunLoop()->run();
    application->setDelegate(nullptr);
    return 0;
}
