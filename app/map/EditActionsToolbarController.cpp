#include "app/map/EditActionsToolbarController.h"

#include <functional>
#include <utility>

#include "app/map/GPSView.h"
#include "app/map/MapCommands.h"
#include "app/map/MapOptionsController.h"
#include "kit/ui/VectorStripedView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

EditActionsToolbarController* EditActionsToolbarController::sharedController()
{
    return GPSView::sharedView()->editToolbar();
}

EditActionsToolbarController::EditActionsToolbarController(GPSView& map) : map_(map) {}

void EditActionsToolbarController::loadView()
{
    const struct {
        const char* image;
        void (EditActionsToolbarController::*action)(NSObject*);
    } buttons[] = {
        {"waypoint_sq.png", &EditActionsToolbarController::waypoints},
        {"navplan.png", &EditActionsToolbarController::route},
        {"map_settings_sq.png", &EditActionsToolbarController::mapOptions},
        {"fullscreen_sq.png", &EditActionsToolbarController::toggleNavBar},
        {"edit.png", &EditActionsToolbarController::toggleEdit},
        {"nearby_sq.png", &EditActionsToolbarController::nearest},
        {"delete.png", &EditActionsToolbarController::clear},
    };
    const std::size_t count = sizeof buttons / sizeof buttons[0];
    auto bar = makeRef<UIView>(CGRectMake(0, 0, kButtonSize * count, kButtonSize));
    bar->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.6));
    for (std::size_t i = 0; i < count; ++i) {
        const CGRect frame = CGRectMake(kButtonSize * i, 0, kButtonSize, kButtonSize);
        if (buttons[i].action == &EditActionsToolbarController::toggleEdit) {
            editModeView_ = makeRef<VectorStripedView>(frame);
            bar->addSubview(editModeView_);
        }
        Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(frame);
        button->setImage(UIImage::imageNamed(buttons[i].image), UIControlStateNormal);
        button->addTarget(this, [this, action = buttons[i].action](UIControl* sender) { (this->*action)(sender); },
                          UIControlEventTouchUpInside);
        bar->addSubview(button);
    }
    setView(bar);
}

UIView* EditActionsToolbarController::getEditView()
{
    view();
    return editModeView_.get();
}

void EditActionsToolbarController::presentFromRoot(Ref<UIViewController> screen)
{
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    UIViewController* root = window ? window->rootViewController() : nullptr;
    if (root && screen)
        root->presentViewController(std::move(screen), true);
}

void EditActionsToolbarController::waypoints(NSObject*) { map_.AbstractInstrumentView::selectPOI(); }

void EditActionsToolbarController::route(NSObject*)
{
    if (const auto& selection = MapCommands::outside().planSelection)
        presentFromRoot(selection());
}

void EditActionsToolbarController::mapOptions(NSObject*)
{
    presentFromRoot(MapOptionsController::tempController());
}

void EditActionsToolbarController::toggleNavBar(NSObject*) { map_.toggle(nullptr); }

void EditActionsToolbarController::toggleEdit(NSObject*) { map_.enterEditMode(!map_.editMode()); }

void EditActionsToolbarController::nearest(NSObject*) { map_.selectNearestAirfield(); }

void EditActionsToolbarController::clear(NSObject*) { map_.clearAll(); }
