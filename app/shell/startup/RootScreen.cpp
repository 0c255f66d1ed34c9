#include "app/shell/startup/RootScreen.h"

#include "app/map/GPSView.h"
#include "app/shell/ConfigurationController.h"
#include "app/shell/startup/VarnelAppDelegate.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITabBarController.h"

namespace {

// The tablet's screen: the map view over the whole window.
class MapRootViewController : public UIViewController {
public:
    void loadView() override
    {
        const CGRect bounds = UIScreen::mainScreen()->applicationFrame();
        auto view = makeRef<UIView>(bounds);
        GPSView* map = GPSView::sharedView();
        map->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height));
        view->addSubview(Ref<UIView>(map));
        setView(view);
    }
};

}  // namespace

Ref<UIViewController> RootScreen::make(VarnelAppDelegate* delegate)
{
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        return makeRef<MapRootViewController>();
    UITabBarController* tabs = delegate->tabBarController();
    tabs->setViewControllers({Ref<UIViewController>(ConfigurationController::createDocumentNavigationBrowser())});
    tabs->setCustomizableViewControllers({});
    return Ref<UIViewController>(tabs);
}
