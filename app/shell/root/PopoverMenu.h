// The main screen's menus: a navigation controller with a black bar over a
// root screen, and for the popover menus one titled menu and one such
// controller for the process, never released.
#pragma once

#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UINavigationController.h"
#include "qlx/localisation/BaseLocalizationManager.h"

inline Ref<UINavigationController> blackNavigation(UIViewController* root)
{
    auto navigation = makeRef<UINavigationController>(Ref<UIViewController>(root));
    navigation->navigationBar()->setBarStyle(UIBarStyleBlack);
    navigation->view();
    return navigation;
}

template <class Menu>
class PopoverMenu {
public:
    // The menu, titled with the localised text of its section key.
    static Menu* shared()
    {
        static Menu* const menu = [] {
            auto* made = new Menu();
            made->retain();
            made->setTitle(localizedNSString(NSString::stringWithUTF8String(Menu::kSection).get()));
            return made;
        }();
        return menu;
    }
    static UINavigationController* sharedNavigation()
    {
        static UINavigationController* const navigation = [] {
            Ref<UINavigationController> made = blackNavigation(shared());
            made->retain();
            return made.get();
        }();
        return navigation;
    }
};
