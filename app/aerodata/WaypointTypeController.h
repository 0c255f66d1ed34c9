// WaypointTypeController: the picker of a user waypoint's type. It offers
// the codes a user waypoint may take, each with its name and symbol; a
// record whose type is not among them (an aerodrome kind only the built-in
// database holds) keeps it when the pilot leaves without a choice.
#pragma once

#include "app/aerodata/AbstractListController.h"

class WaypointTypeController : public AbstractListController {
public:
    WaypointTypeController();

    std::string nibName() const override { return "WaypointTypeController"; }
    Ref<UIImage> imageAtIndexPath(NSIndexPath* indexPath) override;
    void viewDidLoad() override;
    void viewDidUnload() override;

protected:
    // The type's name.
    Ref<NSString> textForItem(const NSObject* item) override;
};
