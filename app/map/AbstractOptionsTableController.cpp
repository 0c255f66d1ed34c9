#include "app/map/AbstractOptionsTableController.h"

#include "app/common/AppContext.h"
#include "app/map/MapManager.h"
#include "app/map/MapState.h"
#include "kit/ui/UIViewControllerExtras.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableViewCell.h"

namespace {

bool tablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

}  // namespace

Ref<UIImage> AbstractOptionsTableController::imageForContent(const std::string& key)
{
    return UIImage::imageNamed(key + ".png");
}

AbstractOptionsTableController::AbstractOptionsTableController(const AppContext* context, MapManager* maps)
    : context_(context), maps_(maps)
{
}

void AbstractOptionsTableController::viewDidLoad()
{
    FormTableViewController::viewDidLoad();
    if (tablet()) {
        setContentSizeForViewInPopover(CGSizeMake(kPopoverWidth, kPopoverHeight));
        return;
    }
    navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemDone, [this](UIBarButtonItem*) { close(); }));
}

bool AbstractOptionsTableController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return orientation == UIInterfaceOrientationPortrait || tablet();
}

void AbstractOptionsTableController::tableView_willDisplayCell(UITableView*, UITableViewCell* cell,
                                                               NSIndexPath* indexPath)
{
    cell->setBackgroundColor(indexPath->row() % 2 ? UIColor::colorWithRed(0.8, 0.8, 1.0, 1.0)
                                                  : UIColor::whiteColor());
}

void AbstractOptionsTableController::close() { UIViewControllerExtras::fixedDismissModal(this); }

MapState& AbstractOptionsTableController::mapState() const
{
    return context_ ? context_->map : *MapState::sharedState();
}

MapManager& AbstractOptionsTableController::maps() const { return maps_ ? *maps_ : *MapManager::sharedManager(); }

void AbstractOptionsTableController::push(Ref<UIViewController> screen)
{
    UINavigationController* navigation = navigationController();
    if (screen && navigation && navigation->topViewController() == this)
        navigation->pushViewController(std::move(screen), true);
}
