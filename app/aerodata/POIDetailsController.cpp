/*
 * Shows one waypoint as a table of three sections: its identity, its frequencies and its runways,
 * above a toolbar with the actions. The owner passed at construction does the shared work: it
 * completes the record, supplies frequencies and symbols, holds the selection and closes the
 * selector. loadDetails() turns the record into the two lists and reloads the table; it runs when
 * the view loads and again at each appearance, so a record must be set before either for rows to
 * show. The row methods build a cell's labels once and refill them by tag each time.
 */
#include "app/aerodata/POIDetailsController.h"

#include <cstdio>

#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/RunwayVocabulary.h"
#include "app/aerodata/TaggedLabels.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/common/Units.h"
#include "pelindor/aerodata/CoordinatesManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"

namespace {

// Converts the record's feet to metres, the unit that the user's height factor is applied to.
constexpr double kFeetPerMetre = 3.2808399;

Ref<NSString> nsText(const std::string& text) { return NSString::stringWithUTF8String(text.c_str()); }

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// A row of three tagged texts (runways) or two (frequencies).
Ref<UITableViewCell> textsRow(UITableView* tableView, const char* identifier, int texts)
{
    // A reused cell comes back with its labels and the texts of another row, so callers must set
    // every text. The identifier has to stand for one layout, since the number of texts counts
    // only when the cell is built.
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (cell)
        return cell;
    cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, identifier);
    cell->setBackgroundColor(UIColor::clearColor());
    UIView* content = cell->contentView();
    // Both layouts fit a row 320 points wide: the last label ends at 310 for frequencies and at
    // 315 for runways.
    if (texts == 2) {
        taggedLabel(content, POIDetailsController::kFirstTag, CGRectMake(10, 11, 200, 22), UIFont::systemFontOfSize(17));
        taggedLabel(content, POIDetailsController::kSecondTag, CGRectMake(210, 11, 100, 22),
                    UIFont::boldSystemFontOfSize(17))
            ->setTextAlignment(NSTextAlignmentRight);
    } else {
        taggedLabel(content, POIDetailsController::kFirstTag, CGRectMake(10, 11, 90, 22), UIFont::boldSystemFontOfSize(17));
        taggedLabel(content, POIDetailsController::kSecondTag, CGRectMake(100, 11, 140, 22), UIFont::systemFontOfSize(14));
        taggedLabel(content, POIDetailsController::kThirdTag, CGRectMake(240, 11, 75, 22), UIFont::systemFontOfSize(14));
    }
    return cell;
}

} // namespace

// The owner is held by reference and must outlive this screen.
POIDetailsController::POIDetailsController(POISelectorPaneController& owner) : owner_(owner) {}

Ref<POIDetailsController> POIDetailsController::tempController(POISelectorPaneController& owner)
{
    return makeRef<POIDetailsController>(owner);
}

// The screen shares the caller's record instead of copying it, so what the owner fills in also
// appears in the list's record. The title needs just the identifier and is set before the record
// is completed.
Ref<POIDetailsController> POIDetailsController::detailsOf(POISelectorPaneController& owner, NSMutableDictionary* record)
{
    Ref<POIDetailsController> details = tempController(owner);
    details->setTitle(nsText(WaypointRecord::text(record, "waypoint_id")));
    owner.loadWaypointDetails(record);
    details->setWaypoint(Ref<NSMutableDictionary>(record));
    return details;
}

// Goes through the value's description, so a number and a numeric text are treated alike. A null
// value or text that is no number gives "0.000".
std::string POIDetailsController::formattedFrequency(const NSObject* value)
{
    const float megahertz = value ? static_cast<float>(std::strtod(value->description().c_str(), nullptr)) : 0.0f;
    char text[32];
    std::snprintf(text, sizeof text, "%.03f", static_cast<double>(megahertz));
    return text;
}

std::string POIDetailsController::elevationText(const NSDictionary* waypoint)
{
    // A missing elevation is kept apart from a stored zero, which shows as 0 with the unit.
    if (!WaypointRecord::has(waypoint, "waypoint_elevation"))
        return "-";
    const Units& units = Units::sharedUnits();
    // Feet become metres, then the user's unit. With a factor of 1 for metres, 1000 ft gives about
    // 304.8.
    const double shown = WaypointRecord::number(waypoint, "waypoint_elevation") * units.heightFactor() / kFeetPerMetre;
    // Feet to metres and back is not exact in binary: 1000 ft would be cut to 999.
    const double nudge = shown >= 0 ? 1e-6 : -1e-6;
    // The cast cuts towards zero, so 304.8 shows as 304 and -0.5 as 0. The nudge has the sign of
    // the value, which lets it repair a result just short of a whole number on both sides of zero.
    return std::to_string(static_cast<int>(shown + nudge)) + " " + units.heightUnit();
}

// Builds the view in code: the table takes the frame less the 44 points at the bottom that the
// toolbar fills. Both outlets exist before viewDidLoad() adds the buttons.
void POIDetailsController::loadView()
{
    const CGRect frame = defaultViewFrame();
    Ref<UIView> root = makeRef<UIView>(frame);
    detailTableView_ = makeRef<UITableView>(CGRectMake(0, 0, frame.size.width, frame.size.height - 44),
                                            UITableViewStylePlain);
    detailTableView_->setDataSource(this);
    detailTableView_->setDelegate(this);
    toolbar_ = makeRef<UIToolbar>(CGRectMake(0, frame.size.height - 44, frame.size.width, 44));
    // The toolbar stays at the bottom of whatever height the screen gets.
    detailTableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    root->addSubview(detailTableView_);
    root->addSubview(toolbar_);
    setView(root);
}

void POIDetailsController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // Makes a new spacer at each call, because every place in the toolbar needs an item of its
    // own. The three spacers share the free width and so spread the two buttons evenly.
    auto space = [] { return UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr); };
    // The button handlers hold a plain pointer to this controller and do not keep it alive.
    Ref<UIBarButtonItem> showOnMapItem = UIBarButtonItem::itemWithTitle(
        nsText("Show on map"), UIBarButtonItemStyleBordered, [this](UIBarButtonItem* item) { showOnMap(item); });
    showOnMapItem->setWidth(110);  // the whole title
    toolbar_->setItems({space(),
                        UIBarButtonItem::itemWithTitle(nsText("Select"), UIBarButtonItemStyleBordered,
                                                       [this](UIBarButtonItem* item) { selectWaypoint(item); }),
                        space(),
                        showOnMapItem,
                        space()});
    // Close leaves through the owner's cancel, without passing the waypoint on as chosen.
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithTitle(
        nsText("Close"), UIBarButtonItemStyleBordered, [this](UIBarButtonItem* item) { owner_.cancel(item); }));
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 480));
    // Comes last, so that the table exists and is reloaded with the lists.
    loadDetails();
}

// Loads again at each appearance, so that on return from another screen the rows are fresh and
// this waypoint is once more the owner's selection.
void POIDetailsController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    loadDetails();
}

// Drops what loadView() and viewDidLoad() made. The record and its lists stay, so the view can be
// loaded again for the same waypoint.
void POIDetailsController::viewDidUnload()
{
    navigationItem()->setRightBarButtonItem(nullptr);
    detailTableView_.reset();
    toolbar_.reset();
    UIViewController::viewDidUnload();
}

bool POIDetailsController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return isTablet() || orientation == UIInterfaceOrientationPortrait;
}

void POIDetailsController::loadDetails()
{
    // Without a record, neither the owner's selection nor the lists change.
    if (!waypoint_)
        return;
    // Read before the owner completes the record, so the type must already be in it.
    const long long type = WaypointRecord::integer(waypoint_.get(), "waypoint_type");
    owner_.loadWaypointDetails(waypoint_.get());
    // Showing the details already makes this the owner's selection; the Select button is what
    // hands it on.
    owner_.setSelectedWaypoint(waypoint_);
    // Types above 9 carry their frequency in the record itself. It is wrapped in an entry with the
    // same keys the owner's lists use, so frequencyRow() needs no special case. Without a
    // frequency the list is empty, not null, and these types have no runway rows.
    if (type > 9) {
        Ref<NSMutableArray> single = NSMutableArray::arrayWithCapacity(1);
        if (WaypointRecord::has(waypoint_.get(), "waypoint_frequency")) {
            Ref<NSMutableDictionary> entry = NSMutableDictionary::dictionaryWithCapacity(2);
            entry->setObject(waypoint_->objectForKey(nsText("waypoint_frequency").get()), nsText("frequency_mhz"));
            entry->setObject(nsText(WaypointRecord::text(waypoint_.get(), "waypoint_id")), nsText("description"));
            single->addObject(entry);
        }
        frequencies_ = single;
        runways_.reset();
    } else {
        // A missing value, or one that is not an array, casts to null and leaves the runway
        // section without rows. The new reference is taken before the temporary one from the
        // lookup ends.
        if (type == 1)
            runways_ = Ref<NSArray>(dynamic_cast<NSArray*>(waypoint_->objectForKey(nsText("waypoint_runways").get()).get()));
        frequencies_ = owner_.getFrequenciesForWaypoint(waypoint_.get());
    }
    // The table is null before the view loads and after it unloads; the lists are still updated
    // then.
    if (detailTableView_)
        detailTableView_->reloadData();
}

// The row counts guard the row methods: a null list gives 0 rows, so frequencyRow() and
// runwayRow() are asked only for rows of a list that exists.
long POIDetailsController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    switch (section) {
    case 0:
        return waypoint_ ? 1 : 0;
    case 1:
        return frequencies_ ? static_cast<long>(frequencies_->count()) : 0;
    default:
        return runways_ ? static_cast<long>(runways_->count()) : 0;
    }
}

double POIDetailsController::tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    // The identity row holds three lines of text, the last ending at 42 + 18 = 60 points; other
    // rows have one line and the usual height.
    return indexPath->section() == 0 ? 64 : 44;
}

Ref<UITableViewCell> POIDetailsController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                            NSIndexPath* indexPath)
{
    switch (indexPath->section()) {
    case 0:
        return waypointRow(tableView);
    case 1:
        return frequencyRow(tableView, indexPath->row());
    default:
        return runwayRow(tableView, indexPath->row());
    }
}

// Subviews are made once per cell, and everything below the creation block runs for a reused cell
// too, so no text or symbol of an earlier waypoint remains.
Ref<UITableViewCell> POIDetailsController::waypointRow(UITableView* tableView)
{
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("wpcell");
    if (!cell) {
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "wpcell");
        cell->setBackgroundColor(UIColor::clearColor());
        UIView* content = cell->contentView();
        Ref<UIImageView> symbol = makeRef<UIImageView>(CGRectMake(6, 12, 40, 40));
        symbol->setTag(kSymbolTag);
        symbol->setContentMode(UIViewContentModeCenter);
        content->addSubview(symbol);
        taggedLabel(content, kIdentifierTag, CGRectMake(54, 4, 110, 22), UIFont::boldSystemFontOfSize(18));
        taggedLabel(content, kElevationTag, CGRectMake(170, 4, 140, 22), UIFont::systemFontOfSize(14))
            ->setTextAlignment(NSTextAlignmentRight);
        taggedLabel(content, kNameTag, CGRectMake(54, 24, 256, 18), UIFont::systemFontOfSize(14));
        taggedLabel(content, kPositionTag, CGRectMake(54, 42, 256, 18), UIFont::systemFontOfSize(12));
    }
    NSMutableDictionary* record = waypoint_.get();
    setTagText(cell.get(), kIdentifierTag, WaypointRecord::text(record, "waypoint_id"));
    setTagText(cell.get(), kNameTag, WaypointRecord::text(record, "waypoint_name"));
    if (auto* symbol = dynamic_cast<UIImageView*>(cell->contentView()->viewWithTag(kSymbolTag)))
        symbol->setImage(owner_.symbolForWaypoint(record));
    setTagText(cell.get(), kElevationTag, elevationText(record));
    // Opened before the position and separator strings are made and kept until the return, so the
    // text is still valid when it goes to the label.
    BaseAutoreleasePool pool;
    BaseString* position = CoordinatesManager::sharedManager()->formattedCoordinate(
        WaypointRecord::number(record, "waypoint_latitude"), WaypointRecord::number(record, "waypoint_longitude"),
        BaseString::stringWithCString(" "), BaseString::stringWithCString("   "));
    // A null result means the position cannot be written in the current coordinate mode.
    setTagText(cell.get(), kPositionTag, position ? position->cString() : "n/a");
    return cell;
}

Ref<UITableViewCell> POIDetailsController::frequencyRow(UITableView* tableView, long row)
{
    Ref<UITableViewCell> cell = textsRow(tableView, "freqCell", 2);
    // An entry that is not a dictionary casts to null; its frequency then reads "0.000".
    auto* entry = dynamic_cast<NSDictionary*>(frequencies_->peekObjectAtIndex(static_cast<std::size_t>(row)));
    const std::string description = WaypointRecord::text(entry, "description");
    // The description is preferred, and the type stands in when it is empty.
    setTagText(cell.get(), kFirstTag, description.empty() ? WaypointRecord::text(entry, "type") : description);
    setTagText(cell.get(), kSecondTag,
               formattedFrequency(entry ? entry->objectForKey(nsText("frequency_mhz").get()).get() : nullptr));
    return cell;
}

// Runway entries come in two shapes with different keys. The waypoint, not the entry, tells which:
// with a main runway index the size and surface are texts, otherwise they are numbers to be
// formatted or looked up.
Ref<UITableViewCell> POIDetailsController::runwayRow(UITableView* tableView, long row)
{
    Ref<UITableViewCell> cell = textsRow(tableView, "RunwayCell", 3);
    std::string designator, size = "n/a", surface;
    auto* entry = dynamic_cast<NSDictionary*>(runways_->peekObjectAtIndex(static_cast<std::size_t>(row)));
    // A malformed entry still gets its row, with "n/a" as the size and the other two texts empty,
    // so the row count stays equal to the list's.
    if (!entry) {
        NSLog("Warning, wrong information in runway entry");
    } else if (WaypointRecord::has(waypoint_.get(), "waypoint_main_runway_index")) {
        designator = WaypointRecord::text(entry, "id");
        size = RunwayVocabulary::formattedWithUnitRunwaySize(WaypointRecord::text(entry, "len"));
        surface = WaypointRecord::text(entry, "sfc");
    } else {
        designator = WaypointRecord::text(entry, "rw_id");
        surface = RunwayVocabulary::surfaceForSurfaceID(WaypointRecord::integer(entry, "sfc_ty"));
        // Both length and width are needed for a size; if either is missing, "n/a" stays.
        if (WaypointRecord::has(entry, "len_ft") && WaypointRecord::has(entry, "wid_ft"))
            size = RunwayVocabulary::formattedWithUnitRunwayLength(WaypointRecord::integer(entry, "len_ft"),
                                                                  WaypointRecord::integer(entry, "wid_ft"));
    }
    setTagText(cell.get(), kFirstTag, designator);
    setTagText(cell.get(), kSecondTag, size);
    setTagText(cell.get(), kThirdTag, surface);
    return cell;
}

void POIDetailsController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    // Rows have no action, so the highlight fades at once.
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void POIDetailsController::selectWaypoint(NSObject* sender)
{
    // Popping can release the last other reference to this controller, while the owner is still
    // called through a member afterwards; this reference keeps it alive to the end of the method.
    Ref<POIDetailsController> keep(this);
    // The selection is set before the owner's select call, which passes it to whoever opened the
    // selector. The pop between them is not animated, so this screen is already off the stack by
    // then.
    owner_.setSelectedWaypoint(waypoint_);
    if (UINavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(false);
    owner_.select(sender);
}

void POIDetailsController::showOnMap(NSObject* sender)
{
    // The longitude comes first here, the reverse of formattedCoordinate() above; both are
    // doubles, so swapped arguments would still compile.
    MovingMapWaypoints::shared()->panToLon(WaypointRecord::number(waypoint_.get(), "waypoint_longitude"),
                                           WaypointRecord::number(waypoint_.get(), "waypoint_latitude"));
    // Closes the selector so that the map is visible, and does not deliver the waypoint as a
    // choice.
    owner_.cancel(sender);
}
