/*
 * Runs a table whose single choice travels between a record and the screen. Each appearance with a
 * key set turns the record's value into a row index; a tap moves that index, and leaving the
 * screen writes the item at the index back under the key. Check marks are drawn from the index
 * when cells are built, so a tap schedules a delayed reload to move the mark. Items, record and
 * key must be set before the screen appears, or the lookup finds nothing.
 */
#include "app/aerodata/AbstractListController.h"

#include "platform/foundation/NSBundle.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UITableViewCell.h"

AbstractListController::AbstractListController(UITableViewStyle style) : UITableViewController(style) {}

// The timer's block holds a plain this, so a pending reload must not outlive the object.
AbstractListController::~AbstractListController() { cancelReload(); }

bool AbstractListController::isTablet()
{
    return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
}

Ref<UIImage> AbstractListController::imageAtIndexPath(NSIndexPath*) { return nullptr; }

bool AbstractListController::textFieldShouldReturn(UITextField* textField)
{
    textField->resignFirstResponder();
    return true;
}

void AbstractListController::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 480));
}

void AbstractListController::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    if (theKey_.empty())
        return;
    // kNotFound lies past the end of the list, so unless a row is tapped, the range test in
    // viewWillDisappear fails and a value that is not offered stays in the record.
    selectedIndex_ = kNotFound;
    Ref<NSObject> value = waypoint_ ? waypoint_->objectForKey(NSString::stringWithUTF8String(theKey_.c_str()).get())
                                    : Ref<NSObject>();
    // A null value or missing content ends the loop before its first pass. With equal items the
    // first one is ticked.
    for (std::size_t i = 0; value && content_ && i < content_->count(); ++i) {
        if (content_->peekObjectAtIndex(i)->isEqual(value.get())) {
            selectedIndex_ = static_cast<long>(i);
            break;
        }
    }
}

void AbstractListController::viewDidAppear(bool animated)
{
    UITableViewController::viewDidAppear(animated);
    tableView()->reloadData();
}

void AbstractListController::viewWillDisappear(bool animated)
{
    UITableViewController::viewWillDisappear(animated);
    // Both "no row yet" (-1) and kNotFound fail this test, so the record is written only for a
    // real row.
    if (theKey_.empty() || !waypoint_ || !content_ || selectedIndex_ < 0 ||
        selectedIndex_ >= static_cast<long>(content_->count()))
        return;
    waypoint_->setObject(content_->objectAtIndex(static_cast<std::size_t>(selectedIndex_)),
                         NSString::stringWithUTF8String(theKey_.c_str()));
}

void AbstractListController::viewDidUnload()
{
    // Cancelled before the base class unloads the view that the reload would use.
    cancelReload();
    UITableViewController::viewDidUnload();
}

bool AbstractListController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return isTablet() || orientation == UIInterfaceOrientationPortrait;
}

long AbstractListController::tableView_numberOfRowsInSection(UITableView*, long)
{
    return content_ ? static_cast<long>(content_->count()) : 0;
}

Ref<NSString> AbstractListController::textForItem(const NSObject* item)
{
    // The item's description serves twice, as the key of the string table and as the text shown
    // when the table has no entry.
    Ref<NSString> own = NSString::stringWithUTF8String(item->description().c_str());
    return NSBundle::mainBundle()->localizedStringForKey(own.get(), own.get(), "");
}

Ref<UITableViewCell> AbstractListController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                              NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("plainCell");
    if (!cell) {
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "plainCell");
        cell->setBackgroundColor(UIColor::clearColor());
    }
    const long row = indexPath->row();
    if (content_ && row >= 0 && row < static_cast<long>(content_->count()))
        cell->textLabel()->setText(textForItem(content_->peekObjectAtIndex(static_cast<std::size_t>(row))));
    // Image and accessory are set for reused cells too, which otherwise keep those of the row they
    // showed before.
    cell->imageView()->setImage(imageAtIndexPath(indexPath));
    cell->setAccessoryType(row == selectedIndex_ ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
    return cell;
}

void AbstractListController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    selectedIndex_ = indexPath->row();
    tableView->deselectRowAtIndexPath(indexPath, true);
    reloadLater();
}

void AbstractListController::reloadLater()
{
    cancelReload();
    pendingReload_ = NSTimer::scheduledTimerWithTimeInterval(kReloadDelay, false, [this](NSTimer*) {
        pendingReload_.reset();
        // The view may have gone since the tap, and the timer must not ask for a table then.
        if (isViewLoaded())
            tableView()->reloadData();
    });
}

void AbstractListController::cancelReload()
{
    if (pendingReload_)
        pendingReload_->invalidate();
    pendingReload_.reset();
}
