#include "app/aircraft/ProfileUnitsViewController.h"

#include "app/aircraft/ProfileFuelViewController.h"
#include "app/aircraft/ProfileMassDistanceViewController.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "pelindor/aircraft/UnitsAircraftProfile.h"

namespace {

struct MenuRow {
    const char* text;
    const char* image;
};

constexpr MenuRow kRows[] = {{"Weight & Arm", "weight"}, {"Fuel", "2_fuel"}};

} // namespace

ProfileUnitsViewController::ProfileUnitsViewController() : UITableViewController(UITableViewStyleGrouped)
{
    setContentSizeForViewInPopover(CGSizeMake(320, 480));
}

ProfileUnitsViewController::~ProfileUnitsViewController() { BaseObject::release(profile_); }

void ProfileUnitsViewController::setProfile(UnitsAircraftProfile* profile) { BaseObject::setRetained(profile_, profile); }

bool ProfileUnitsViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return orientation == UIInterfaceOrientationPortrait;
}

Ref<UITableViewCell> ProfileUnitsViewController::tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    const MenuRow& row = kRows[indexPath->section() == 0 ? 0 : 1];
    auto cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "");
    cell->textLabel()->setText(NSString::stringWithUTF8String(row.text));
    cell->imageView()->setImage(UIImage::imageNamed(row.image));
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    return cell;
}

void ProfileUnitsViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    UINavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController() == this) {
        Ref<UIViewController> next;
        if (indexPath->section() == 0) {
            auto screen = makeRef<ProfileMassDistanceViewController>();
            screen->setProfile(profile_);
            next = screen;
        } else {
            auto screen = makeRef<ProfileFuelViewController>();
            screen->setProfile(profile_);
            next = screen;
        }
        next->setTitle(NSString::stringWithUTF8String(kRows[indexPath->section() == 0 ? 0 : 1].text));
        navigation->pushViewController(next, true);
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
}
