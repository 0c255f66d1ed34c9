/*
 * Edits a waypoint's identifier and name in two fixed text cells. The cells are made when the view
 * loads, filled from the record when it appears and written back when it disappears, so leaving
 * the screen is what saves.
 */
#include "app/aerodata/POINameIDController.h"

#include "app/aerodata/CustomWaypointsController.h"
#include "app/aerodata/WaypointRecord.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIAlertView.h"

POINameIDController::POINameIDController(CustomWaypointsController& store)
    : AbstractListController(UITableViewStyleGrouped), store_(store)
{
}

void POINameIDController::viewDidLoad()
{
    AbstractListController::viewDidLoad();
    setTitle(nsString("Name editor"));
    identCell_ = makeRef<TextFieldCell>("Identifier", this);
    nameCell_ = makeRef<TextFieldCell>("Name", this);
}

void POINameIDController::viewDidAppear(bool animated)
{
    identCell_->setText(WaypointRecord::text(waypoint(), "waypoint_id"));
    nameCell_->setText(WaypointRecord::text(waypoint(), "waypoint_name"));
    AbstractListController::viewDidAppear(animated);
}

void POINameIDController::viewWillDisappear(bool animated)
{
    AbstractListController::viewWillDisappear(animated);
    // Without a record there is nothing to save to, and without cells nothing to read.
    if (!waypoint() || !identCell_)
        return;
    // Ends the editing in both fields before their texts are read.
    identCell_->field()->resignFirstResponder();
    nameCell_->field()->resignFirstResponder();
    // Taken as typed: no trimming, no change of case.
    const std::string identifier = identCell_->text();
    // An empty identifier is stored without asking the store; any other must pass its check
    // against this record.
    if (identifier.empty() || store_.validateWaypoint(waypoint(), identifier)) {
        WaypointRecord::setText(waypoint(), "waypoint_id", identifier);
    } else {
        makeRef<UIAlertView>(nsString("Duplicate identifier"),
                             nsString("This waypoint identifier already exists in database. Please enter another "
                                      "waypoint identifier or delete the other waypoint first."),
                             nullptr, nsString("OK"), std::vector<Ref<NSString>>{})
            ->show();
    }
    // The name is saved even if the identifier was refused.
    WaypointRecord::setText(waypoint(), "waypoint_name", nameCell_->text());
    // The fields are refilled from the record at the next appearance, so after a refusal the old
    // identifier is shown again.
    identCell_->setText("");
    nameCell_->setText("");
}

void POINameIDController::viewDidUnload()
{
    identCell_ = nullptr;
    nameCell_ = nullptr;
    AbstractListController::viewDidUnload();
}

Ref<UITableViewCell> POINameIDController::tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    return indexPath->row() == 0 ? identCell_ : nameCell_;
}

Ref<NSString> POINameIDController::tableView_titleForHeaderInSection(UITableView*, long)
{
    return nsString("Waypoint identifier and name");
}
