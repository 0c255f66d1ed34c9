#include "app/aerodata/FrequencyController.h"

#include "app/aerodata/WaypointRecord.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/NSIndexPath.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

// Writes the text under the key, or removes the key for an empty one.
void take(NSMutableDictionary* record, const char* key, const std::string& text)
{
    if (text.empty())
        record->removeObjectForKey(nsString(key).get());
    else
        WaypointRecord::setText(record, key, text);
}

} // namespace

FrequencyController::FrequencyController() : AbstractListController(UITableViewStyleGrouped) {}

void FrequencyController::viewDidLoad()
{
    AbstractListController::viewDidLoad();
    setTitle(nsString(localized("kFrequency")));
    frequencyCell_ = makeRef<TextFieldCell>(localized("kFrequency"), this);
    channelCell_ = makeRef<TextFieldCell>(localized("kChannel"), this);
}

void FrequencyController::viewDidAppear(bool animated)
{
    frequencyCell_->setText(WaypointRecord::text(waypoint(), "waypoint_frequency"));
    channelCell_->setText(WaypointRecord::text(waypoint(), "waypoint_channel"));
    AbstractListController::viewDidAppear(animated);
}

void FrequencyController::viewWillDisappear(bool animated)
{
    AbstractListController::viewWillDisappear(animated);
    if (!waypoint() || !frequencyCell_)
        return;
    for (TextFieldCell* cell : {frequencyCell_.get(), channelCell_.get()})
        cell->field()->resignFirstResponder();
    take(waypoint(), "waypoint_frequency", frequencyCell_->text());
    take(waypoint(), "waypoint_channel", channelCell_->text());
    frequencyCell_->setText("");
    channelCell_->setText("");
}

void FrequencyController::viewDidUnload()
{
    frequencyCell_ = nullptr;
    channelCell_ = nullptr;
    AbstractListController::viewDidUnload();
}

Ref<UITableViewCell> FrequencyController::tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    return indexPath->row() == 0 ? frequencyCell_ : channelCell_;
}

void FrequencyController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
}
