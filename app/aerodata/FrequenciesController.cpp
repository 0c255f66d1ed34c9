#include "app/aerodata/FrequenciesController.h"

#include "app/aerodata/CustomWaypointsController.h"
#include "app/aerodata/EditableRecordList.h"
#include "app/aerodata/FrequencyEditor.h"
#include "app/aerodata/WaypointRecord.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

const char kFrequenciesKey[] = "Frequencies";

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

} // namespace

FrequenciesController::FrequenciesController(CustomWaypointsController& store) : store_(store) {}

void FrequenciesController::viewDidLoad()
{
    AbstractListController::viewDidLoad();
    setTitle(nsString(localized("kFrequencies")));
}

long FrequenciesController::frequencyCount() const
{
    return content() ? static_cast<long>(content()->count()) : 0;
}

void FrequenciesController::viewDidAppear(bool animated)
{
    setContent(EditableRecordList::listInRecord(waypoint(), kFrequenciesKey));
    // The platform's Edit button: it toggles editing as editFrequencies does.
    navigationItem()->setRightBarButtonItem(Ref<UIBarButtonItem>(editButtonItem()));
    AbstractListController::viewDidAppear(animated);
}

void FrequenciesController::viewDidUnload()
{
    navigationItem()->setRightBarButtonItem(nullptr);
    setContent(nullptr);
    AbstractListController::viewDidUnload();
}

void FrequenciesController::editFrequencies() { setEditing(!isEditing(), true); }

long FrequenciesController::tableView_numberOfRowsInSection(UITableView*, long) { return frequencyCount() + 1; }

Ref<UITableViewCell> FrequenciesController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                             NSIndexPath* indexPath)
{
    const long row = indexPath->row();
    if (row >= frequencyCount())
        return EditableRecordList::addCell(tableView, localized("kAddFreq").c_str());
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("freqCell");
    if (!cell) {
        cell = makeRef<UITableViewCell>(UITableViewCellStyleValue1, "freqCell");
        cell->textLabel()->setNumberOfLines(2);
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    }
    auto* frequency = dynamic_cast<NSDictionary*>(content()->peekObjectAtIndex(static_cast<std::size_t>(row)));
    cell->textLabel()->setText(
        nsString(WaypointRecord::text(frequency, "type") + "\n" + WaypointRecord::text(frequency, "description")));
    cell->detailTextLabel()->setText(nsString(WaypointRecord::text(frequency, "frequency_mhz")));
    return cell;
}

void FrequenciesController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    const long row = indexPath->row();
    if (row >= frequencyCount()) {
        tableView->deselectRowAtIndexPath(indexPath, true);
        addFrequency();
        return;
    }
    UINavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController() == this) {
        auto* frequency = dynamic_cast<NSMutableDictionary*>(content()->peekObjectAtIndex(static_cast<std::size_t>(row)));
        Ref<FrequencyEditor> editor = FrequencyEditor::tempController();
        editor->setFrequency(Ref<NSMutableDictionary>(frequency));
        navigation->pushViewController(editor, true);
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void FrequenciesController::addFrequency()
{
    auto* list = dynamic_cast<NSMutableArray*>(content());
    if (!list)
        return;
    Ref<NSMutableDictionary> frequency = NSMutableDictionary::dictionaryWithCapacity(3);
    WaypointRecord::setText(frequency.get(), "type", "AFIS");
    WaypointRecord::setText(frequency.get(), "description", "");
    WaypointRecord::setText(frequency.get(), "frequency_mhz", "");
    list->addObject(frequency);
    tableView()->reloadData();
    Ref<NSIndexPath> added = NSIndexPath::indexPathForRow(frequencyCount() - 1, 0);
    tableView()->selectRowAtIndexPath(added.get(), false);
    tableView_didSelectRowAtIndexPath(tableView(), added.get());
}

UITableViewCellEditingStyle FrequenciesController::tableView_editingStyleForRowAtIndexPath(UITableView*,
                                                                                           NSIndexPath* indexPath)
{
    return indexPath->row() < frequencyCount() ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone;
}

void FrequenciesController::tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                                         NSIndexPath* indexPath)
{
    const long row = indexPath->row();
    auto* list = dynamic_cast<NSMutableArray*>(content());
    if (style != UITableViewCellEditingStyleDelete || !list || row >= frequencyCount())
        return;
    auto* frequency = dynamic_cast<NSDictionary*>(list->peekObjectAtIndex(static_cast<std::size_t>(row)));
    // A frequency not saved yet has no row to delete.
    if (frequency && WaypointRecord::has(frequency, "id"))
        store_.deleteFrequency(WaypointRecord::text(frequency, "id"));
    list->removeObjectAtIndex(static_cast<std::size_t>(row));
    tableView->reloadData();
}
