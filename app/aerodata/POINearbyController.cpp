/*
 * Lists the waypoints around the aircraft in bands of ten distance units, limited to the kinds
 * switched on in a row of buttons. On appearing, the screen takes the map's cached waypoints and
 * the stored filter, then sortWaypoints() rebuilds everything; each tap on a button runs it again.
 * sections_ holds the first number of each band in ascending order, and filteredContent_ the
 * records of each band, nearest first. A loader completes copies of the records and returns them
 * by section and row, so it has to be stopped before these two change.
 */
#include "app/aerodata/POINearbyController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/aerodata/AircraftPosition.h"
#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/POIDetailsController.h"
#include "app/aerodata/TaggedLabels.h"
#include "app/aerodata/WaypointRecord.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"

namespace {

constexpr double kButtonBarHeight = 44;
// The distance under the elevation.
constexpr long kDistanceTag = 5;

// One entry per button, in the order of the Button values that index the table. In a filter, bit n
// stands for waypoint type n: AD is 0x2 and so type 1, while NAV is 0x1FC00 and covers types 10 to
// 16. Types 0, 6, 7 and 9 belong to no button and are not listed.
const struct {
    const char* title;
    long long bits;
    // The one bit that tells whether a stored filter has this button on. It must be among the
    // entry's bits, or the button would come back switched off.
    int stateBit;
} kButtons[POINearbyController::kButtonCount] = {
    {"AD", 0x2, 1}, {"REP", 0x4, 2}, {"USR", 0x8, 3}, {"HEL", 0x10, 4}, {"SEA", 0x20, 5}, {"IFR", 0x100, 8},
    {"NAV", 0x1FC00, 10},
};

Ref<NSString> nsText(const std::string& text) { return NSString::stringWithUTF8String(text.c_str()); }

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// A selected kind shows filled.
void setToggle(UIButton* button, bool selected)
{
    button->setSelected(selected);
    button->setBackgroundColor(selected ? UIColor::colorWithRed(0.62, 0.80, 1, 1) : UIColor::whiteColor());
}

} // namespace

POINearbyController::POINearbyController(POISelectorPaneController& owner, const Units& units)
    : owner_(owner), units_(units), loader_(*owner.databases())
{
}

Ref<POINearbyController> POINearbyController::tempController(POISelectorPaneController& owner)
{
    Ref<POINearbyController> screen = makeRef<POINearbyController>(owner);
    screen->setTitle(nsText("Nearby"));
    screen->tabBarItem()->setImage(UIImage::imageNamed("radar.png"));
    return screen;
}

long long POINearbyController::bitsOfButton(Button button) { return kButtons[button].bits; }

int POINearbyController::stateBitOfButton(Button button) { return kButtons[button].stateBit; }

// Gives the first number of the band a distance falls in. At 1852 metres to the unit, 46300 metres
// are 25 units; 2.5 is cut to 2, and the band is 20. The distance must be neither negative nor
// NaN, as the conversion to unsigned is undefined for those.
unsigned POINearbyController::bandOf(double metres, double distanceFactor)
{
    return static_cast<unsigned>(metres / distanceFactor / 10) * 10;
}

void POINearbyController::loadView()
{
    const CGRect frame = defaultViewFrame();
    Ref<UIView> root = makeRef<UIView>(frame);
    for (int i = 0; i < kButtonCount; ++i) {
        Ref<UIButton> toggle = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        toggle->setTitle(nsText(kButtons[i].title), UIControlStateNormal);
        // A bare pointer, because the button owns this handler and a counted reference to itself
        // would keep it alive for good.
        UIButton* held = toggle.get();
        toggle->addTarget(this, [this, held](UIControl*) { sortWaypoints(held); }, UIControlEventTouchUpInside);
        root->addSubview(toggle);
        buttons_[static_cast<std::size_t>(i)] = toggle;
    }
    listTableView_ = makeRef<UITableView>(
        CGRectMake(0, kButtonBarHeight, frame.size.width, frame.size.height - kButtonBarHeight), UITableViewStylePlain);
    listTableView_->setDataSource(this);
    listTableView_->setDelegate(this);
    listTableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(listTableView_);
    setView(root);
    // Reads the bounds of view(), so it may only run once the root view has been set.
    layOutButtons();
}

void POINearbyController::layOutButtons()
{
    // The buttons share the width the screen has now (a form sheet's, say).
    const double width = view()->bounds().size.width / static_cast<double>(kButtonCount);
    // Leaves a gap of 2 points on both sides and 4 above and below. Seven buttons on 320 points
    // get about 45.7 each, so the second starts near 47.7 and is about 41.7 wide.
    for (int i = 0; i < kButtonCount; ++i)
        buttons_[static_cast<std::size_t>(i)]->setFrame(CGRectMake(i * width + 2, 4, width - 4, kButtonBarHeight - 8));
}

void POINearbyController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithTitle(
        nsText("Close"), UIBarButtonItemStyleBordered, [this](UIBarButtonItem* item) { owner_.cancel(item); }));
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 480));
}

void POINearbyController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    layOutButtons();
    // The list is held only while the screen is visible; viewWillDisappear() lets it go.
    inputContent_ = MovingMapWaypoints::shared()->cachedNearbyWaypoints();
    Ref<NSObject> stored = NSUserDefaults::standardUserDefaults()->objectForKey(nsText(kNearbyTypesKey).get());
    // A missing value, or one that is no number, falls back to the default filter.
    auto* number = dynamic_cast<NSNumber*>(stored.get());
    const long long filter = number ? number->longLongValue() : kDefaultFilter;
    // A stored 0x12 has bits 1 and 4 set, which switches on AD and HEL and leaves the others off.
    for (int i = 0; i < kButtonCount; ++i)
        setToggle(buttons_[static_cast<std::size_t>(i)].get(), (filter >> kButtons[i].stateBit) & 1);
    // Without a sender no button changes; the call just builds the list from the states set above.
    sortWaypoints(nullptr);
}

void POINearbyController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    // The loader is cancelled before the input is dropped. The filter itself was stored by
    // sortWaypoints(), so synchronize() only has to write it out.
    loader_.cancel();
    NSUserDefaults::standardUserDefaults()->synchronize();
    inputContent_.reset();
}

void POINearbyController::viewDidUnload()
{
    navigationItem()->setRightBarButtonItem(nullptr);
    listTableView_.reset();
    // Leaves null entries behind, which is why sortWaypoints() tests each button before asking for
    // its state.
    buttons_ = {};
    inputContent_.reset();
    UIViewController::viewDidUnload();
}

// A tablet may turn to any orientation, other devices stay in portrait.
bool POINearbyController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return isTablet() || orientation == UIInterfaceOrientationPortrait;
}

// Rebuilds filter, bands and table. A sender is the button just tapped and is flipped first; null
// keeps the buttons as they are.
void POINearbyController::sortWaypoints(UIButton* sender)
{
    const double distanceFactor = units_.distanceFactor();
    // Comes before any change to the bands, because the loader's callback uses their indexes.
    loader_.stop();
    if (sender)
        setToggle(sender, !sender->isSelected());
    long long filter = 0;
    for (int i = 0; i < kButtonCount; ++i) {
        if (buttons_[static_cast<std::size_t>(i)] && buttons_[static_cast<std::size_t>(i)]->isSelected())
            filter |= kButtons[i].bits;
    }
    // The filter is put together from the buttons alone, so stored bits that belong to no button
    // vanish here.
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(filter), nsText(kNearbyTypesKey));

    filteredContent_.clear();
    sections_.clear();
    double latitude = 0, longitude = 0, accuracy = 0;
    AircraftPosition::getLatitude(latitude, longitude, accuracy);
    for (std::size_t i = 0; inputContent_ && i < inputContent_->count(); ++i) {
        auto* record = dynamic_cast<NSDictionary*>(inputContent_->peekObjectAtIndex(i));
        if (!record)
            continue;
        // Only the low byte counts as the type: 268 is 0x10C and is treated as type 12. A value of
        // -1 becomes 255 and is dropped by the check below, which also keeps the shift within the
        // filter's bits.
        const unsigned type = static_cast<unsigned>(WaypointRecord::integer(record, "waypoint_type")) & 0xFF;
        if (type >= 32 || !((filter >> type) & 1))
            continue;
        const double distance =
            GeoUtilities::distanceBetween(latitude, longitude, WaypointRecord::number(record, "waypoint_latitude"),
                                          WaypointRecord::number(record, "waypoint_longitude"));
        // Written as a negation so that NaN is dropped too; a plain "greater than" would let it
        // through to bandOf().
        if (!(distance <= kMaximumDistance))
            continue;
        // The distance goes into this list's own copy: the map holds the record too.
        Ref<NSMutableDictionary> listed = NSMutableDictionary::dictionaryWithDictionary(record);
        WaypointRecord::setDouble(listed.get(), "current_distance", distance);
        const unsigned bandNumber = bandOf(distance, distanceFactor);
        // Creates the band at its first record, so its number enters sections_ once.
        auto [entry, isNew] = filteredContent_.try_emplace(bandNumber);
        if (isNew)
            sections_.push_back(bandNumber);
        entry->second.push_back(listed);
    }
    // The order must be final before the work list is built, since its items store positions in
    // it.
    std::sort(sections_.begin(), sections_.end());
    std::vector<DetailsLoader::Item> work;
    for (std::size_t section = 0; section < sections_.size(); ++section) {
        auto& records = filteredContent_[sections_[section]];
        // Nearest first within the band; records at equal distance keep the order of the map's
        // list.
        std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
            return WaypointRecord::number(a.get(), "current_distance") <
                   WaypointRecord::number(b.get(), "current_distance");
        });
        // The loader gets a second copy, so the table can go on reading the listed one. It is made
        // after the distance was set and therefore carries it along.
        for (std::size_t row = 0; row < records.size(); ++row)
            work.push_back({section, row, NSMutableDictionary::dictionaryWithDictionary(records[row].get())});
    }
    loader_.start(std::move(work), Ref<NSObject>(this), [this](const std::vector<DetailsLoader::Item>& completed) {
        for (const DetailsLoader::Item& item : completed) {
            auto& records = filteredContent_[sections_[item.section]];
            // Only a row that exists is replaced.
            if (item.row < records.size())
                records[item.row] = item.copy;
        }
        if (listTableView_)
            listTableView_->reloadData();
    });
    // Shows the records at once, before the loader has completed them.
    if (listTableView_)
        listTableView_->reloadData();
}

// Null for a section out of range. The pointer leads into filteredContent_ and is good only until
// the next sortWaypoints(). Every number in sections_ has its entry there, so at() finds it.
const std::vector<Ref<NSMutableDictionary>>* POINearbyController::band(long section) const
{
    if (section < 0 || section >= static_cast<long>(sections_.size()))
        return nullptr;
    return &filteredContent_.at(sections_[static_cast<std::size_t>(section)]);
}

// The record stays owned by the list, and a completed copy may take its place later, so the
// pointer is for immediate use.
NSMutableDictionary* POINearbyController::recordAt(const NSIndexPath* indexPath) const
{
    const auto* records = band(indexPath->section());
    const long row = indexPath->row();
    return records && row >= 0 && row < static_cast<long>(records->size()) ? (*records)[static_cast<std::size_t>(row)].get()
                                                                           : nullptr;
}

long POINearbyController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    const auto* records = band(section);
    return records ? static_cast<long>(records->size()) : 0;
}

Ref<NSString> POINearbyController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    if (!band(section))
        return nullptr;
    // Band 20 is titled "20 - 29" and the unit; a waypoint at 29.9 belongs to it as well.
    const unsigned first = sections_[static_cast<std::size_t>(section)];
    return nsText(std::to_string(first) + " - " + std::to_string(first + 9) + " " + units_.distanceUnit());
}

// One title per section in the same order, so the position of a title is also its section number.
std::vector<std::string> POINearbyController::sectionIndexTitlesForTableView(UITableView*)
{
    std::vector<std::string> titles;
    for (unsigned first : sections_)
        titles.push_back(std::to_string(first));
    return titles;
}

// Layout is done once per cell, contents on every call, because a reused cell still carries the
// texts and symbol of its former row.
Ref<UITableViewCell> POINearbyController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                           NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("wpcell");
    if (!cell) {
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "wpcell");
        cell->setBackgroundColor(UIColor::clearColor());
        UIView* content = cell->contentView();
        Ref<UIImageView> symbol = makeRef<UIImageView>(CGRectMake(4, 7, 40, 40));
        symbol->setTag(POIDetailsController::kSymbolTag);
        symbol->setContentMode(UIViewContentModeCenter);
        content->addSubview(symbol);
        taggedLabel(content, POIDetailsController::kIdentifierTag, CGRectMake(50, 4, 110, 24),
                    UIFont::boldSystemFontOfSize(18));
        taggedLabel(content, kDistanceTag, CGRectMake(160, 4, 110, 24), UIFont::boldSystemFontOfSize(14))
            ->setTextAlignment(NSTextAlignmentRight);
        taggedLabel(content, POIDetailsController::kNameTag, CGRectMake(50, 28, 150, 22), UIFont::systemFontOfSize(14));
        taggedLabel(content, POIDetailsController::kElevationTag, CGRectMake(200, 28, 70, 22),
                    UIFont::systemFontOfSize(12))
            ->setTextAlignment(NSTextAlignmentRight);
        Ref<UIButton> detail = UIButton::buttonWithType(UIButtonTypeDetailDisclosure);
        // The cell owns the button with this handler, so it is captured without a count to avoid a
        // cycle; its row is looked up only when tapped.
        UITableViewCell* held = cell.get();
        detail->addTarget(
            this,
            [this, held](UIControl*) {
                if (Ref<NSIndexPath> path = listTableView_->indexPathForCell(held))
                    showDetails(path.get());
            },
            UIControlEventTouchUpInside);
        cell->setAccessoryView(detail);
    }
    NSMutableDictionary* record = recordAt(indexPath);
    setTagText(cell.get(), POIDetailsController::kIdentifierTag, WaypointRecord::text(record, "waypoint_id"));
    setTagText(cell.get(), POIDetailsController::kNameTag, WaypointRecord::text(record, "waypoint_name"));
    if (auto* symbol = dynamic_cast<UIImageView*>(cell->contentView()->viewWithTag(POIDetailsController::kSymbolTag)))
        symbol->setImage(owner_.symbolForWaypoint(record));
    setTagText(cell.get(), POIDetailsController::kElevationTag, POIDetailsController::elevationText(record));
    char distance[48];
    // The stored distance is in metres and is converted for display with one decimal: 46300 metres
    // at 1852 to the unit show as 25.0. Text too long for the buffer is cut, not written past its
    // end.
    std::snprintf(distance, sizeof distance, "%.01f %s",
                  WaypointRecord::number(record, "current_distance") / units_.distanceFactor(),
                  units_.distanceUnit().c_str());
    setTagText(cell.get(), kDistanceTag, distance);
    return cell;
}

void POINearbyController::tableView_didSelectRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    NSMutableDictionary* record = recordAt(indexPath);
    if (!record)
        return;
    owner_.chooseWaypoint(record, this);
}

void POINearbyController::showDetails(const NSIndexPath* indexPath)
{
    NSMutableDictionary* record = recordAt(indexPath);
    UINavigationController* navigation = navigationController();
    // Pushes only while this list is on top, so a second tap during the transition does not open
    // the details twice.
    if (!record || !navigation || navigation->topViewController() != this)
        return;
    navigation->pushViewController(POIDetailsController::detailsOf(owner_, record), true);
    listTableView_->deselectRowAtIndexPath(indexPath, true);
}
