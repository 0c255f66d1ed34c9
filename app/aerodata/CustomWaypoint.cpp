/*
 * Shows one waypoint record as a table of fields and hands it to the store. The record's type
 * picks a layout of row keys, and a key then gives its row the label, the value through
 * valueForKey() and the field screen through editorForKey(). Field screens work on the very record
 * the editor holds, so nothing has to be copied back. The record reaches the store through save(),
 * called by closeModal() for a presented editor and by viewDidDisappear() for a pushed one. The
 * identifier comes first: without it, rows other than the name open nothing and save() writes
 * nothing.
 */
#include "app/aerodata/CustomWaypoint.h"

#include "app/aerodata/CountryController.h"
#include "app/aerodata/CustomWaypointsController.h"
#include "app/aerodata/FrequenciesController.h"
#include "app/aerodata/FrequencyController.h"
#include "app/aerodata/POINameIDController.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/aerodata/WaypointRunways.h"
#include "app/aerodata/WaypointTypeController.h"
#include "app/aerodata/WaypointVocabulary.h"
#include "pelindor/aerodata/CoordinatesManager.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

Ref<NSString> localizedText(const char* key) { return localizedNSString(nsString(key).get()); }
std::string localized(const std::string& key) { return localizedNSString(nsString(key).get())->text(); }

// The format's "%@" in turn replaced by the values.
std::string formatted(std::string format, std::initializer_list<std::string> values)
{
    // The search resumes behind each inserted value, so a "%@" inside a value is not taken for a
    // placeholder. With "%@ (%@)" and the values "116.60" and "-", the first goes in at 0, the
    // search goes on from 6, and the result is "116.60 (-)". Values beyond the last placeholder
    // are dropped.
    std::size_t at = 0;
    for (const std::string& value : values) {
        at = format.find("%@", at);
        if (at == std::string::npos)
            break;
        format.replace(at, 2, value);
        at += value.size();
    }
    return format;
}

// Null when the key is missing or holds something other than an array. The pointer is borrowed:
// the local reference ends with the function, and the record's own entry keeps the list alive, so
// don't hold it across a change of that key.
const NSArray* listOf(const NSDictionary* record, const char* key)
{
    Ref<NSObject> value = record->objectForKey(nsString(key).get());
    return dynamic_cast<const NSArray*>(value.get());
}

// The only runway, else the first of the greatest length.
const NSDictionary* mainRunway(const NSArray* runways)
{
    const NSDictionary* main = nullptr;
    for (std::size_t i = 0; runways && i < runways->count(); ++i) {
        auto* runway = dynamic_cast<const NSDictionary*>(runways->peekObjectAtIndex(i));
        // The strict comparison keeps the earlier of two equal lengths: 800, 1200, 1200 gives the
        // second runway. Testing for no runway yet comes first, so a single runway of length 0 is
        // still chosen.
        if (runway && (!main || WaypointRecord::integer(runway, "len_ft") > WaypointRecord::integer(main, "len_ft")))
            main = runway;
    }
    return main;
}

// Both arguments are localisation keys, not texts. The alert has "ok" as its one button and no
// handler, so callers go on without waiting for an answer.
void tell(const char* title, const char* message)
{
    makeRef<UIAlertView>(localizedText(title), localizedText(message), nullptr, localizedText("ok"),
                         std::vector<Ref<NSString>> {})
        ->show();
}

constexpr double kRowHeight = 54;

}  // namespace

CustomWaypoint::CustomWaypoint(Services services) : services_(std::move(services)) {}

Ref<CustomWaypoint> CustomWaypoint::tempController(Services services)
{
    Ref<CustomWaypoint> editor = makeRef<CustomWaypoint>(std::move(services));
    editor->setTitle(localizedText("kWaypointEditor"));
    return editor;
}

// The modal flag is set before anything can load the view, because viewDidLoad() reads it once to
// decide on the Cancel and Done buttons. The caller still has to give the editor its record, and a
// saved handler if it wants the row id.
Ref<UINavigationController> CustomWaypoint::tempNavigationController(Ref<CustomWaypoint>& editor, Services services)
{
    editor = tempController(std::move(services));
    editor->setModal(true);
    Ref<UINavigationController> navigation = makeRef<UINavigationController>(editor);
    navigation->navigationBar()->setBarStyle(UIBarStyleBlack);
    navigation->setTitle(localizedText("kCustomWaypoint"));
    return navigation;
}

// Types 1, 4 and 5 get the airfield rows, 10 and above the navaid rows, and the rest, such as 3 or
// 9, the plain fix rows, as does a record without a type. The lists are static, so a returned
// reference, or a key taken from it, stays valid when the record's type changes.
const std::vector<std::string>& CustomWaypoint::waypointLayout() const
{
    static const std::vector<std::string> airfield = {"name",         "waypoint_type",    "waypoint_country",
                                                      "kCoordinates", "waypoint_runways", "kFrequencies"};
    static const std::vector<std::string> navaid = {"name", "waypoint_type", "waypoint_country", "kCoordinates",
                                                    "kFrequency"};
    static const std::vector<std::string> fix = {"name", "waypoint_type", "waypoint_country", "kCoordinates"};
    const NSDictionary* record = waypoint();
    if (!record || !WaypointRecord::has(record, "waypoint_type"))
        return fix;
    const long long type = WaypointRecord::integer(record, "waypoint_type");
    if (type == 1 || type == 4 || type == 5)
        return airfield;
    return type >= 10 ? navaid : fix;
}

// Looks the row up by key instead of by a fixed number, so it keeps working if a layout puts the
// coordinates elsewhere.
bool CustomWaypoint::isWaypointRow(long row) const
{
    const auto& layout = waypointLayout();
    return row >= 0 && row < static_cast<long>(layout.size()) && layout[static_cast<std::size_t>(row)] == "kCoordinates";
}

// Works from the key alone and does not check that the type's layout contains it. The empty string
// stands for "not set", which the cell turns into the localised "kNotSet"; an unknown key gives it
// too.
std::string CustomWaypoint::valueForKey(const std::string& key) const
{
    const NSDictionary* record = waypoint();
    if (!record)
        return {};
    if (key == "name") {
        const std::string identifier = WaypointRecord::text(record, "waypoint_id");
        const std::string name = WaypointRecord::text(record, "waypoint_name");
        if (!identifier.empty() && !name.empty())
            return identifier + "\n" + name;
        return identifier.empty() ? name : identifier;
    }
    if (key == "waypoint_type") {
        if (!WaypointRecord::has(record, "waypoint_type"))
            return {};
        // The vocabulary is keyed by number objects, so the type code is wrapped for the lookup. A
        // code it does not list yields the empty string, and the row then reads as not set.
        Ref<NSObject> name = WaypointVocabulary::types()->objectForKey(
            NSNumber::numberWithLongLong(WaypointRecord::integer(record, "waypoint_type")).get());
        auto* text = dynamic_cast<NSString*>(name.get());
        return text ? text->text() : std::string();
    }
    if (key == "waypoint_country")
        return WaypointRecord::text(record, "waypoint_country");
    if (key == "kCoordinates") {
        if (!WaypointRecord::has(record, "waypoint_latitude") || !WaypointRecord::has(record, "waypoint_longitude"))
            return {};
        // The formatted text and the separators are autoreleased, so they get a pool of their own.
        // The return value is copied into a std::string before the pool goes out of scope.
        BaseAutoreleasePool pool;
        BaseString* text = CoordinatesManager::sharedManager()->formattedCoordinate(
            WaypointRecord::number(record, "waypoint_latitude"), WaypointRecord::number(record, "waypoint_longitude"),
            BaseString::stringWithCString(" "), BaseString::stringWithCString("\n"));
        return text ? text->cString() : std::string();
    }
    if (key == "waypoint_runways") {
        const NSDictionary* runway = mainRunway(listOf(record, "waypoint_runways"));
        if (!runway)
            return {};
        return WaypointRecord::text(runway, "rw_id") + "\n" +
               WaypointRunways::formattedWithUnitRunwayLength(WaypointRecord::integer(runway, "len_ft"),
                                                              WaypointRecord::integer(runway, "wid_ft"));
    }
    if (key == "kFrequency") {
        // A missing key and an empty text differ here: if either key is absent the row counts as
        // not set, but an empty text that is present shows as "-" beside the other value.
        if (!WaypointRecord::has(record, "waypoint_frequency") || !WaypointRecord::has(record, "waypoint_channel"))
            return {};
        std::string frequency = WaypointRecord::text(record, "waypoint_frequency");
        std::string channel = WaypointRecord::text(record, "waypoint_channel");
        return formatted(localized("kFrequencyChannel"),
                         {frequency.empty() ? "-" : frequency, channel.empty() ? "-" : channel});
    }
    if (key == "kFrequencies") {
        const NSArray* frequencies = listOf(record, "Frequencies");
        return frequencies && frequencies->count() > 0 ? std::to_string(frequencies->count()) : std::string();
    }
    return {};
}

void CustomWaypoint::viewDidLoad()
{
    AbstractListController::viewDidLoad();
    // Two lines of value (identifier and name, runway and size) per row.
    theTableView()->setRowHeight(kRowHeight);
    if (!modal_)
        return;
    navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemDone, [this](UIBarButtonItem*) { closeModal(); }));
    navigationItem()->setLeftBarButtonItem(
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemCancel, [this](UIBarButtonItem*) { cancelModal(); }));
}

void CustomWaypoint::viewWillAppear(bool animated)
{
    // The list's own choice does not apply: every row opens a field screen.
    UITableViewController::viewWillAppear(animated);
}

void CustomWaypoint::viewDidAppear(bool animated)
{
    AbstractListController::viewDidAppear(animated);
    // The flag is set before the row is selected because coming back from the name screen runs
    // this method again; without it, a pilot who left the identifier empty would be sent straight
    // back there. Going through the normal row selection gives the name screen its record and key
    // like any other.
    if (waypoint() && WaypointRecord::text(waypoint(), "waypoint_id").empty() && !once_) {
        once_ = true;
        Ref<NSIndexPath> first = NSIndexPath::indexPathForRow(0, 0);
        theTableView()->selectRowAtIndexPath(first.get(), false);
        tableView_didSelectRowAtIndexPath(theTableView(), first.get());
    }
    if (UIResponder* editing = UIResponder::currentFirstResponder())
        editing->resignFirstResponder();
}

// Having no navigation controller any more is the sign that the editor was popped and not just
// covered. If the save fails, the deletions still waiting in the store are dropped, so that a
// later save of another waypoint does not carry them out.
void CustomWaypoint::viewDidDisappear(bool animated)
{
    AbstractListController::viewDidDisappear(animated);
    // A field screen pushed over the editor leaves it on the stack.
    if (modal_ || navigationController())
        return;
    std::string rowId;
    if (!save(rowId))
        services_.store.discardPendingDeletions();
}

// A record without an identifier is turned away without an alert here; closeModal() asks for one
// itself before it gets this far. `rowId` is set only when the store accepts the record.
bool CustomWaypoint::save(std::string& rowId)
{
    NSMutableDictionary* record = waypoint();
    if (!record || WaypointRecord::text(record, "waypoint_id").empty())
        return false;
    if (Ref<NSString> stored = services_.store.addWaypoint(record)) {
        rowId = stored->text();
        return true;
    }
    // The store gives no reason for a refusal, so the record is looked at again: without both
    // latitude and longitude the message asks for coordinates, otherwise it is the general failure
    // text.
    const bool placed = WaypointRecord::has(record, "waypoint_latitude") && WaypointRecord::has(record, "waypoint_longitude");
    tell("kWaypointNotSaved", placed ? "kWaypointSaveFailed" : "kWaypointNeedsCoordinates");
    return false;
}

void CustomWaypoint::closeModal()
{
    if (!waypoint() || WaypointRecord::text(waypoint(), "waypoint_id").empty()) {
        tell("kMissingIdentifier", "kIdentifierRequest");
        return;
    }
    std::string rowId;
    if (!save(rowId))
        return;
    // The handler runs while the editor is still presented, and only after a save that gave a row
    // id.
    if (saved_)
        saved_(rowId);
    dismissEditor();
}

void CustomWaypoint::cancelModal()
{
    // Deletions made in the field screens wait in the store, which outlives this editor, so they
    // have to be dropped here or the next save would carry them out.
    services_.store.discardPendingDeletions();
    dismissEditor();
}

void CustomWaypoint::dismissEditor()
{
    // The stack the editor is the root of is what was presented.
    UIViewController* presented = navigationController() ? static_cast<UIViewController*>(navigationController()) : this;
    if (UIViewController* presenter = presented->presentingViewController())
        presenter->dismissViewControllerAnimated(true);
}

long CustomWaypoint::tableView_numberOfRowsInSection(UITableView*, long)
{
    return static_cast<long>(waypointLayout().size());
}

Ref<UITableViewCell> CustomWaypoint::tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    // Fonts, colours and the arrow are set once, when a cell is made. Label and value depend on
    // the row, so they are set again on each pass, also for a reused cell.
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("wpeditorCell");
    if (!cell) {
        cell = makeRef<UITableViewCell>(UITableViewCellStyleValue1, "wpeditorCell");
        cell->textLabel()->setTextColor(UIColor::colorWithWhite(0.33, 1));
        // Smaller than the phone's bold 18 and 20: the stand-in cell gives
        // the value under half the width, and a value has up to three lines.
        cell->textLabel()->setFont(UIFont::boldSystemFontOfSize(16));
        cell->textLabel()->setNumberOfLines(3);
        cell->detailTextLabel()->setFont(UIFont::boldSystemFontOfSize(14));
        cell->detailTextLabel()->setTextColor(UIColor::colorWithRed(0, 0.25, 0.5, 1));
        cell->detailTextLabel()->setOpaque(true);
        cell->detailTextLabel()->setNumberOfLines(3);
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    }
    const auto& layout = waypointLayout();
    const long row = indexPath->row();
    if (row < 0 || row >= static_cast<long>(layout.size()))
        return cell;
    const std::string& key = layout[static_cast<std::size_t>(row)];
    std::string label = localized(key);
    // With three coordinate fields the value takes more lines, and the leading line break moves
    // the label down beside them.
    if (key == "kCoordinates") {
        BaseAutoreleasePool pool;
        if (CoordinatesManager::sharedManager()->fieldCount() == 3)
            label = "\n" + label;
    }
    cell->textLabel()->setText(nsString(label));
    const std::string value = valueForKey(key);
    cell->detailTextLabel()->setText(value.empty() ? localizedText("kNotSet") : nsString(value));
    return cell;
}

double CustomWaypoint::tableView_heightForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    // With the row height of 54 set in viewDidLoad(), the coordinates row comes to 81.
    return tableView->rowHeight() * (isWaypointRow(indexPath->row()) ? 1.5 : 1);
}

// Each key of the layouts in waypointLayout() needs a case here. A key without one gives null, and
// tapping its row then just deselects it.
Ref<AbstractListController> CustomWaypoint::editorForKey(const std::string& key)
{
    if (key == "waypoint_type")
        return AbstractListController::tempController<WaypointTypeController>();
    if (key == "waypoint_country")
        return AbstractListController::tempController<CountryController>(services_.countries);
    if (key == "name")
        return AbstractListController::tempController<POINameIDController>(services_.store);
    if (key == "kCoordinates")
        return AbstractListController::tempController<POICoordinateController>(services_.units, services_.currentPosition);
    if (key == "waypoint_runways")
        return AbstractListController::tempController<WaypointRunways>(services_.store);
    if (key == "kFrequency")
        return AbstractListController::tempController<FrequencyController>();
    if (key == "kFrequencies")
        return AbstractListController::tempController<FrequenciesController>(services_.store);
    return nullptr;
}

void CustomWaypoint::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    const auto& layout = waypointLayout();
    const long row = indexPath->row();
    if (row < 0 || row >= static_cast<long>(layout.size()))
        return;
    const std::string& key = layout[static_cast<std::size_t>(row)];
    // The name row is exempt, since it is the one where the identifier is entered; viewDidAppear()
    // relies on that for a new waypoint.
    if (key != "name" && WaypointRecord::text(waypoint(), "waypoint_id").empty()) {
        tell("kMissingIdentifier", "kIdentifierRequest");
        tableView->deselectRowAtIndexPath(indexPath, false);
        return;
    }
    UINavigationController* navigation = navigationController();
    // A second tap while a screen is being pushed opens nothing.
    if (!navigation || navigation->topViewController() != this)
        return;
    if (Ref<AbstractListController> editor = editorForKey(key)) {
        // The field screen gets the same record object, not a copy, so its edits are what
        // valueForKey() shows and save() stores. Record and key are set before the push, so the
        // screen has them when its view loads.
        editor->setWaypoint(Ref<NSMutableDictionary>(waypoint()));
        editor->setTheKey(key);
        navigation->pushViewController(editor, true);
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
}
