#include "app/aerodata/WaypointRunways.h"

#include "app/aerodata/CustomWaypointsController.h"
#include "app/aerodata/EditableRecordList.h"
#include "app/aerodata/RunwayEditorController.h"
#include "app/aerodata/WaypointRecord.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"

namespace {

const char kRunwaysKey[] = "waypoint_runways";

Ref<NSString> nsText(const std::string& text) { return NSString::stringWithUTF8String(text.c_str()); }

} // namespace

WaypointRunways::WaypointRunways(CustomWaypointsController& store) : store_(store)
{
}

void WaypointRunways::viewDidLoad()
{
    AbstractListController::viewDidLoad();
    setTitle(nsText("Runways"));
}

NSMutableArray* WaypointRunways::runways() { return dynamic_cast<NSMutableArray*>(content()); }

long WaypointRunways::runwayCount() const { return content() ? static_cast<long>(content()->count()) : 0; }

void WaypointRunways::viewDidAppear(bool animated)
{
    Ref<NSMutableArray> list = EditableRecordList::listInRecord(waypoint(), kRunwaysKey);
    setContent(list);
    // The platform's Edit button: it toggles editing as editRunways does.
    navigationItem()->setRightBarButtonItem(Ref<UIBarButtonItem>(editButtonItem()));
    AbstractListController::viewDidAppear(animated);
}

void WaypointRunways::editRunways() { setEditing(!isEditing(), true); }

void WaypointRunways::viewWillDisappear(bool animated)
{
    AbstractListController::viewWillDisappear(animated);
    if (!waypoint())
        return;
    const NSDictionary* main = nullptr;
    long long longest = 0;
    for (long i = 0; i < runwayCount(); ++i) {
        auto* runway = dynamic_cast<NSDictionary*>(content()->peekObjectAtIndex(static_cast<std::size_t>(i)));
        const long long length = runway ? WaypointRecord::integer(runway, "len_ft") : 0;
        if (length > longest) {
            longest = length;
            main = runway;
        }
    }
    if (main)
        WaypointRecord::setInteger(waypoint(), "main_runway_orientation",
                                   WaypointRecord::integer(main, "rw_id") * 10);
    else
        waypoint()->removeObjectForKey(nsText("main_runway_orientation").get());
}

void WaypointRunways::viewDidUnload()
{
    navigationItem()->setRightBarButtonItem(nullptr);
    setContent(nullptr);
    AbstractListController::viewDidUnload();
}

long WaypointRunways::tableView_numberOfRowsInSection(UITableView*, long) { return runwayCount() + 1; }

Ref<UITableViewCell> WaypointRunways::tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    const long row = indexPath->row();
    if (row >= runwayCount())
        return EditableRecordList::addCell(tableView, "Add runway…");
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("rwCell");
    if (!cell) {
        cell = makeRef<UITableViewCell>(UITableViewCellStyleSubtitle, "rwCell");
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    }
    auto* runway = dynamic_cast<NSDictionary*>(content()->peekObjectAtIndex(static_cast<std::size_t>(row)));
    cell->textLabel()->setText(nsText(WaypointRecord::text(runway, "rw_id") + ", " +
                                      surfaceForSurfaceID(WaypointRecord::integer(runway, "sfc_ty"))));
    cell->detailTextLabel()->setText(nsText(formattedWithUnitRunwayLength(WaypointRecord::integer(runway, "len_ft"),
                                                                          WaypointRecord::integer(runway, "wid_ft"))));
    return cell;
}

void WaypointRunways::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    const long row = indexPath->row();
    if (row >= runwayCount()) {
        tableView->deselectRowAtIndexPath(indexPath, true);
        addRunway();
        return;
    }
    UINavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController() == this) {
        auto* runway = dynamic_cast<NSMutableDictionary*>(content()->peekObjectAtIndex(static_cast<std::size_t>(row)));
        Ref<RunwayEditorController> editor = RunwayEditorController::tempController();
        editor->setRunway(Ref<NSMutableDictionary>(runway));
        navigation->pushViewController(editor, true);
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void WaypointRunways::addRunway()
{
    NSMutableArray* list = runways();
    if (!list)
        return;
    // No preset size or surface: the editor shows what will be stored.
    Ref<NSMutableDictionary> runway = NSMutableDictionary::dictionaryWithCapacity(5);
    WaypointRecord::setText(runway.get(), "rw_id", "18/36");
    list->addObject(runway);
    tableView()->reloadData();
    Ref<NSIndexPath> added = NSIndexPath::indexPathForRow(runwayCount() - 1, 0);
    tableView()->selectRowAtIndexPath(added.get(), false);
    tableView_didSelectRowAtIndexPath(tableView(), added.get());
}

UITableViewCellEditingStyle WaypointRunways::tableView_editingStyleForRowAtIndexPath(UITableView*,
                                                                                      NSIndexPath* indexPath)
{
    return indexPath->row() < runwayCount() ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone;
}

void WaypointRunways::tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                                   NSIndexPath* indexPath)
{
    const long row = indexPath->row();
    NSMutableArray* list = runways();
    if (style != UITableViewCellEditingStyleDelete || !list || row >= runwayCount())
        return;
    auto* runway = dynamic_cast<NSDictionary*>(list->peekObjectAtIndex(static_cast<std::size_t>(row)));
    // A runway not saved yet has no row to delete.
    if (runway && WaypointRecord::has(runway, "id"))
        store_.deleteRunway(WaypointRecord::text(runway, "id"));
    list->removeObjectAtIndex(static_cast<std::size_t>(row));
    tableView->reloadData();
}
