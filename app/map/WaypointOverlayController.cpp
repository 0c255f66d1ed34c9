/*
 * Shows the details of one map pick in a table and passes the user's choice on to the owner.
 * updateWithWaypoint clears the last pick, sorts the new one into a waypoint, a zone list or a
 * NOTAM list, and reloads the table, whose callbacks then read only the stored fields. Twilight is
 * worked out on another queue and comes back through the main queue, where the pick_ counter
 * rejects late answers. Taps end in act, which leaves its code in editMode_, closes the card and
 * calls the owner.
 */
#include "app/map/WaypointOverlayController.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/aerodata/WaypointDatabases.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/aerodata/RunwayVocabulary.h"
#include "app/aerodata/WaypointVocabulary.h"
#include "app/map/ApproachChartsManager.h"
#include "app/map/WaypointOverlay.h"
#include "app/sensors/SensorsManager.h"
#include "pelindor/aerodata/CoordinatesManager.h"
#include "pelindor/aerodata/SunTimes.h"
#include "pelindor/briefing/NotamPeriodsText.h"
#include "pelindor/briefing/NotamsDatabase.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

// Row heights have to cover the label frames laid out further down: the summary's lowest label
// ends at 46 + 54 = 100 of 104, a NOTAM's at 54 + 104 = 158 of 160, a zone's at 42 + 18 = 60 of
// 64. Change a frame and its height together.
constexpr double kSummaryHeight = 104;
constexpr double kEditRowHeight = 44;
constexpr double kDetailRowHeight = 48;
constexpr double kNotamRowHeight = 160;
constexpr double kZoneRowHeight = 64;
constexpr double kCardSize = 320;
constexpr double kFeetPerMetre = 3.2808399;

Ref<WaypointOverlayController>& shared()
{
    // The holder is allocated once and never deleted, so no destructor runs for the card during
    // program exit.
    static Ref<WaypointOverlayController>& controller = *new Ref<WaypointOverlayController>();
    return controller;
}

NSObject* entry(const NSDictionary* dictionary, const char* name)
{
    // The pointer is borrowed: no reference is held for the caller, so it is good only while the
    // dictionary keeps the entry.
    return dictionary ? dictionary->objectForKey(nsString(name).get()).get() : nullptr;
}

std::string textFor(const NSDictionary* dictionary, const char* name)
{
    // Text is returned as it stands and a number in its printed form; a missing entry or another
    // kind of object gives an empty string, which callers take as "not there".
    NSObject* value = entry(dictionary, name);
    if (auto* text = dynamic_cast<NSString*>(value))
        return text->text();
    if (auto* number = dynamic_cast<NSNumber*>(value))
        return number->description();
    return {};
}

NSNumber* numberEntry(const NSDictionary* dictionary, const char* name)
{
    return dynamic_cast<NSNumber*>(entry(dictionary, name));
}

double numberFor(const NSDictionary* dictionary, const char* name, double fallback)
{
    // A number stored as text does not pass the cast and yields the fallback, just like a missing
    // entry.
    NSNumber* number = numberEntry(dictionary, name);
    return number ? number->doubleValue() : fallback;
}

std::string format(const char* pattern, auto... values)
{
    char buffer[256];
    // Output is cut at 255 characters to fit the buffer. The values go through C varargs, so
    // strings must be passed as c_str().
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}

Ref<UILabel> makeLabel(CGRect frame, double size, long lines, bool bold = false)
{
    auto label = makeRef<UILabel>(frame);
    label->setFont(bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size));
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setNumberOfLines(lines);
    return label;
}

void setText(UILabel* label, const std::string& text)
{
    if (label)
        label->setText(NSString::stringWithUTF8String(text.c_str()));
}

void setTaggedText(UITableViewCell* cell, long tag, const std::string& text)
{
    // If no label carries the tag, the cast gives null and setText does nothing.
    setText(dynamic_cast<UILabel*>(cell->contentView()->viewWithTag(tag)), text);
}

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

}  // namespace

// Null until setSharedController has been called, so callers have to check.
WaypointOverlayController* WaypointOverlayController::sharedController() { return shared().get(); }

void WaypointOverlayController::setSharedController(Ref<WaypointOverlayController> controller)
{
    shared() = std::move(controller);
}

WaypointOverlayController::WaypointOverlayController(const AppContext& context, DispatchQueue* twilightQueue)
    : context_(context),
      twilightQueue_(twilightQueue ? twilightQueue : dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0))
{
}

void WaypointOverlayController::loadView()
{
    const CGRect card = CGRectMake(0, 0, kCardSize, kCardSize);
    Ref<UIView> view;
    CGRect listFrame = card;
    if (isTablet()) {
        view = makeRef<UIView>(card);
        view->setBackgroundColor(UIColor::blackColor());
    } else {
        view = makeRef<WaypointOverlay>(card);
        listFrame = CGRectInset(card, WaypointOverlay::kInset + 2, WaypointOverlay::kInset + 2);
    }
    overlayTableview_ = makeRef<UITableView>(listFrame, UITableViewStylePlain);
    overlayTableview_->setBackgroundColor(UIColor::clearColor());
    overlayTableview_->setDataSource(this);
    overlayTableview_->setDelegate(this);
    view->addSubview(overlayTableview_);
    setView(view);
}

bool WaypointOverlayController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return isTablet() || orientation == UIInterfaceOrientationPortrait;
}

// ---- a pick ------------------------------------------------------------------------

void WaypointOverlayController::updateWithWaypoint(Ref<NSDictionary> waypoint, NSDictionary*)
{
    // Called for its side effect: it loads the view if need be, so that overlayTableview_ exists
    // by the time it is reloaded below.
    view();
    // Raising the counter makes any twilight answer still under way for the previous pick out of
    // date.
    ++pick_;
    // Everything is cleared first because each branch below fills only its own fields. A leftover
    // NOTAM or zone list would otherwise take over the table, since the callbacks test those
    // before anything else.
    theZones_.reset();
    theNotams_.reset();
    runways_.reset();
    frequencies_.reset();
    sunriseSunset_.clear();
    documents_.clear();
    appcharts_.clear();
    appchartsIac_.clear();
    // The card works on its own mutable copy, so details added to it do not change the caller's
    // dictionary.
    theWaypoint_ = NSMutableDictionary::dictionaryWithDictionary(waypoint.get());

    const std::string identifier = textFor(theWaypoint_.get(), "waypoint_id");
    // An identifier marks a waypoint and wins over the other two kinds; zones are looked at before
    // NOTAMs. At most one of theZones_ and theNotams_ is therefore set.
    if (!identifier.empty()) {
        context_.waypoints.loadWaypointDetails(theWaypoint_.get());
        const double type = numberFor(theWaypoint_.get(), "waypoint_type", 0);
        // Types above 9 bring their own frequency, which is wrapped as a list of one so that the
        // frequency section needs no special case. It has no "type" entry, so the row shows the
        // identifier alone. Runways, documents and charts stay empty for these types.
        if (type > 9) {
            if (NSNumber* frequency = numberEntry(theWaypoint_.get(), "waypoint_frequency")) {
                Ref<NSMutableDictionary> only = NSMutableDictionary::dictionaryWithCapacity(2);
                only->setObject(Ref<NSNumber>(frequency), nsString("frequency_mhz"));
                only->setObject(nsString(identifier), nsString("description"));
                Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(1);
                list->addObject(only);
                frequencies_ = list;
            }
        } else {
            // Only types 1, 4 and 5 show runways; the other types up to 9, and a record with no
            // type, which reads as 0, still get documents and frequencies.
            if (type == 1 || type == 4 || type == 5)
                runways_ = Ref<NSArray>(dynamic_cast<NSArray*>(entry(theWaypoint_.get(), "waypoint_runways")));
            loadWaypointDocuments(identifier);
            frequencies_ = context_.waypoints.getFrequenciesForWaypoint(theWaypoint_.get());
        }
    } else if (auto* zones = dynamic_cast<NSArray*>(entry(theWaypoint_.get(), "zones"))) {
        theZones_ = Ref<NSArray>(zones);
    } else if (auto* notams = dynamic_cast<NSArray*>(entry(theWaypoint_.get(), "notams"))) {
        theNotams_ = Ref<NSArray>(notams);
    }
    overlayTableview_->reloadData();
    // The table is reused from pick to pick and would otherwise stay scrolled to where the last
    // one was left.
    overlayTableview_->setContentOffset(CGPointMake(0, 0));
    // Comes last because its answer triggers a second reload; until then the twilight label is
    // blank.
    loadSunriseSunsetAsync();
}

Ref<NSDictionary> WaypointOverlayController::cleanWaypoint(NSDictionary* result) const
{
    // A result without an "id" is not looked up and comes back as it was given.
    const std::string rowId = textFor(result, "id");
    Ref<NSDictionary> record = rowId.empty() ? nullptr : Ref<NSDictionary>(context_.waypoints.findWaypointWithDBID(rowId));
    // A row gone from the database still shows as it was found.
    return record ? record : Ref<NSDictionary>(result);
}

Ref<NSDictionary> WaypointOverlayController::cleanWaypointForWaypoint(NSDictionary* result)
{
    // With no shared card there is no database to ask, so the result is returned unchanged.
    WaypointOverlayController* card = sharedController();
    return card ? card->cleanWaypoint(result) : Ref<NSDictionary>(result);
}

void WaypointOverlayController::loadWaypointDocuments(const std::string& identifier)
{
    std::string folder = identifier;
    // An identifier whose first dash comes after at least four characters is cut just behind that
    // dash: "ABCD-12" has it at index 4 and becomes "ABCD-". In "ABC-12" it is at index 3, so the
    // whole identifier is used.
    if (const std::size_t dash = folder.find('-'); dash != std::string::npos && dash > 3)
        folder.resize(dash + 1);
    ApproachChartsManager* charts = ApproachChartsManager::sharedManager();
    if (!charts)
        return;
    // The three loops append and do not clear, so they rely on updateWithWaypoint having emptied
    // the lists first.
    for (std::string& path : charts->documentsForIdentifier(folder))
        documents_.push_back(std::move(path));
    for (Ref<CalibratedChart>& chart : charts->approachChartsForIdentifier(folder))
        appcharts_.push_back(std::move(chart));
    for (Ref<CalibratedChart>& chart : charts->ifr_approachChartsForIdentifier(folder))
        appchartsIac_.push_back(std::move(chart));
}

// ---- twilight ------------------------------------------------------------------------

void WaypointOverlayController::loadSunriseSunsetAsync()
{
    // NAN stands for a missing coordinate, because 0 is a real latitude and longitude. Without
    // both values no work is queued and the label stays blank.
    const double latitude = numberFor(theWaypoint_.get(), "waypoint_latitude", NAN);
    const double longitude = numberFor(theWaypoint_.get(), "waypoint_longitude", NAN);
    if (std::isnan(latitude) || std::isnan(longitude))
        return;
    // The pick number and the position are copied into the block, so the other queue never reads
    // theWaypoint_ or pick_, which may change under it on the main thread.
    const std::uint64_t pick = pick_;
    Ref<WaypointOverlayController> self(this);
    // The lambda is mutable so that self can really be moved into the inner block. In a const
    // lambda std::move would make a copy, and the worker would keep a reference of its own.
    twilightQueue_->async([self, pick, latitude, longitude]() mutable {
        std::string text = twilightTextAt(latitude, longitude);
        // The card is let go of on the main thread only.
        dispatch_async(dispatch_get_main_queue(), [self = std::move(self), pick, text = std::move(text)] {
            // If the block left with pick 3 and the user has since picked again, pick_ is 4 and
            // the old times are dropped.
            if (pick != self->pick_)
                return;
            self->sunriseSunset_ = text;
            self->overlayTableview_->reloadData();
        });
    });
}

std::string WaypointOverlayController::twilightTextAt(double latitude, double longitude)
{
    BaseAutoreleasePool pool;
    BaseDate *start = nullptr, *end = nullptr;
    // When no times can be given the text is empty and the label stays blank.
    if (!civilTwilightTimes(latitude, longitude, &start, &end, nullptr))
        return {};
    // Start goes above end, one to each of the label's two lines. The result is a std::string, so
    // it outlives the pool that closes on return.
    return hourMinsFromBaseDate(start) + "\n" + hourMinsFromBaseDate(end);
}

std::string WaypointOverlayController::hourMinsFromBaseDate(const BaseDate* date)
{
    // Both parts are padded to two digits, so 6 hours 5 minutes reads "06:05 lt".
    return format("%02i:%02i lt", date->hour(), date->minute());
}

// ---- texts ---------------------------------------------------------------------------

std::string WaypointOverlayController::classNameFromClass(int zoneClass)
{
    // Codes 1 to 8 index the first table and 16 to 28 the second: 3 gives "C" and 20 gives
    // kNames[4], "CTR". The gap from 9 to 15 and anything outside, including the 0 used for a zone
    // without a class, gives an empty text. The bounds below must match the table sizes, 8 and 13.
    static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "!"};
    static const char* const kNames[] = {"DGR", "R", "P",   "GP",  "CTR", "TMZ", "WW",
                                         "TSA", "TRA", "MIL", "REC", "NR",  "FIR"};
    if (zoneClass >= 1 && zoneClass <= 8)
        return kLetters[zoneClass - 1];
    if (zoneClass >= 16 && zoneClass <= 28)
        return kNames[zoneClass - 16];
    return {};
}

std::string WaypointOverlayController::detailedPeriodAsString(const std::string& json)
{
    return notamPeriodsText(json);
}

// Three decimals are kept even when they are zeros: 118.1 reads "118.100".
std::string WaypointOverlayController::formattedFrequency(double megahertz) { return format("%.03f", megahertz); }

// ---- actions ---------------------------------------------------------------------------

void WaypointOverlayController::closeOverlay(NSObject*)
{
    // On the tablet the card does not take itself down. The isViewLoaded test keeps view() from
    // loading a view only to remove it.
    if (!isTablet() && isViewLoaded())
        view()->removeFromSuperview();
}

void WaypointOverlayController::act(int code, NSObject* sender)
{
    // Code 0 means a plain selection and leaves editMode_ alone; any other code replaces it before
    // the owner is called, so the owner finds it on the card it is handed.
    if (code)
        editMode_ = code;
    // Closing the card or the owner's callback may drop the last other reference to it; this one
    // keeps the object valid until the function returns.
    Ref<WaypointOverlayController> alive(this);
    closeOverlay(sender);
    if (!owner_)
        return;
    // The waypoint is set before waypointAction runs, so the owner already has it when it handles
    // the action.
    owner_->setClosestWaypoint(theWaypoint_);
    owner_->waypointAction(this);
}

void WaypointOverlayController::select(NSObject* sender)
{
    // While a route is being edited, a plain selection is ignored.
    if (editMode_ == 0)
        act(0, sender);
}

void WaypointOverlayController::addWaypoint(NSObject* sender) { act(1, sender); }
void WaypointOverlayController::removeWaypoint(NSObject* sender) { act(2, sender); }
void WaypointOverlayController::addWaypointToDB(NSObject* sender) { act(4, sender); }

// ---- the list --------------------------------------------------------------------------

long WaypointOverlayController::numberOfSectionsInTableView(UITableView*) { return listPicked() ? 1 : 7; }

long WaypointOverlayController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    const auto count = [](const NSArray* list) { return list ? static_cast<long>(list->count()) : 0L; };
    // NOTAMs and zones each replace the usual sections with one plain list, so they are tested
    // before the section number is looked at. The other table callbacks follow the same rule.
    if (theNotams_)
        return count(theNotams_.get());
    if (theZones_)
        return count(theZones_.get());
    switch (section) {
    case kSummary:
        return 1;
    case kEdit:
        // The rows build on each other in a fixed order, so a flag only sets how many are shown
        // and the flag with the most rows is tested first. The row number therefore always stands
        // for the same action: 0 add, 1 remove, 2 store.
        return editMode_ & kTemporaryCode ? 3 : editMode_ & kInRouteCode ? 2 : editMode_ & kEditCode ? 1 : 0;
    case kFrequencies:
        return count(frequencies_.get());
    case kRunways:
        return count(runways_.get());
    case kDocuments:
        return static_cast<long>(documents_.size());
    case kVisualCharts:
        return static_cast<long>(appcharts_.size());
    case kInstrumentCharts:
        return static_cast<long>(appchartsIac_.size());
    default:
        return 0;
    }
}

Ref<NSString> WaypointOverlayController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    // Only the first block of a waypoint or NOTAM pick gets a title; a zone list has none.
    if (section != kSummary || theZones_)
        return nullptr;
    if (theNotams_)
        return nsString("NOTAM");
    return nsString(editMode_ == 0 ? "Press to select waypoint" : "Edit route");
}

double WaypointOverlayController::tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    if (theNotams_)
        return kNotamRowHeight;
    if (theZones_)
        return kZoneRowHeight;
    switch (indexPath->section()) {
    case kSummary:
        return kSummaryHeight;
    case kEdit:
        return kEditRowHeight;
    default:
        return kDetailRowHeight;
    }
}

Ref<UITableViewCell> WaypointOverlayController::taggedCell(const std::string& identifier,
                                                           const std::vector<CGRect>& labels)
{
    // The frames are used only when a cell is built; a reused one keeps the labels it has. Each
    // layout therefore needs its own identifier, and callers must set every label again.
    Ref<UITableViewCell> cell = overlayTableview_->dequeueReusableCellWithIdentifier(identifier);
    if (cell)
        return cell;
    cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, identifier);
    cell->setBackgroundColor(UIColor::clearColor());
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    // Tags follow the order of the frames and start at 1, since 0 is the default tag of any view
    // and could not single out a label. The first label is the bold, larger one.
    long tag = 1;
    for (const CGRect& frame : labels) {
        Ref<UILabel> label = makeLabel(frame, tag == 1 ? 14 : 12, 0, tag == 1);
        label->setTag(tag++);
        cell->contentView()->addSubview(label);
    }
    return cell;
}

Ref<UITableViewCell> WaypointOverlayController::summaryCell()
{
    // This cell is built once and kept, not drawn from the table's reuse queue, because the label
    // members point into it.
    if (summaryCell_)
        return summaryCell_;
    summaryCell_ = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "SummaryCell");
    summaryCell_->setBackgroundColor(UIColor::clearColor());
    UIView* content = summaryCell_->contentView();
    wpImage_ = makeRef<UIImageView>(CGRectMake(4, 6, 32, 32));
    wpIdent_ = makeLabel(CGRectMake(42, 2, 148, 20), 15, 1, true);
    wpName_ = makeLabel(CGRectMake(42, 22, 148, 18), 12, 1);
    srssLabel_ = makeLabel(CGRectMake(192, 4, 56, 34), 11, 2);
    wpLocation_ = makeLabel(CGRectMake(4, 46, 244, 54), 11, 3);
    for (UIView* part : std::initializer_list<UIView*>{wpImage_.get(), wpIdent_.get(), wpName_.get(),
                                                       wpLocation_.get(), srssLabel_.get()})
        content->addSubview(Ref<UIView>(part));
    return summaryCell_;
}

// Needs summaryCell() to have run, since wpImage_ and summaryCell_ are used without a check. It
// writes each part anew, because the same cell serves pick after pick.
void WaypointOverlayController::fillSummary()
{
    const NSDictionary* w = theWaypoint_.get();
    const double latitude = numberFor(w, "waypoint_latitude", 0), longitude = numberFor(w, "waypoint_longitude", 0);
    setText(srssLabel_.get(), sunriseSunset_);

    BaseAutoreleasePool pool;
    // The text is copied into a std::string further down, before the pool closes at the end of the
    // function.
    BaseString* position = CoordinatesManager::sharedManager()->formattedCoordinate(latitude, longitude, baseString(" "),
                                                                                   baseString("   "));
    // The magnetic bearing is used only when there is an owner and it asks for it.
    const bool magnetic = owner_ && owner_->useMagneticNorth();
    const double bearing = magnetic ? context_.sensors.magneticAngleToLat(latitude, longitude)
                                    : context_.sensors.angleToLat(latitude, longitude);
    const std::string distance = context_.sensors.formattedDistance(context_.sensors.distanceToLat(latitude, longitude));
    // The cast drops the fraction and the format pads to three digits, so a bearing of 87.9 reads
    // "087".
    setText(wpLocation_.get(), std::string(position ? position->cString() : "") + "\n" +
                                   format("BRG %03i\u00b0, DIS %s", static_cast<int>(bearing), distance.c_str()));

    const long long type = static_cast<long long>(numberFor(w, "waypoint_type", 0));
    // Sets the general image for the type first; a symbol found below for types 1 to 5 replaces
    // it, and without one this image stays.
    wpImage_->setImage(WaypointVocabulary::imageForType(type));
    setText(wpName_.get(), textFor(w, "waypoint_name"));
    const std::string identifier = textFor(w, "waypoint_id");
    // Types 1 to 5 show their elevation in brackets after the identifier, the others the name of
    // their type.
    if (type >= 1 && type <= 5) {
        if (Ref<UIImage> symbol = WaypointVocabulary::symbolForWaypoint(w))
            wpImage_->setImage(symbol);
        // The integer part; the epsilon keeps 1000 ft from reading 999 after the round trip through metres.
        const int elevation = static_cast<int>(std::floor(
            numberFor(w, "waypoint_elevation", 0) * context_.units.heightFactor() / kFeetPerMetre + 1e-9));
        setText(wpIdent_.get(),
                format("%s (%i %s)", identifier.c_str(), elevation, context_.units.heightUnit().c_str()));
    } else {
        // A type missing from the vocabulary gives an empty name, so the label ends in "()".
        auto* name = dynamic_cast<NSString*>(
            WaypointVocabulary::types()->objectForKey(NSNumber::numberWithLongLong(type).get()).get());
        const std::string typeName = name ? localizedNSString(name)->text() : std::string();
        setText(wpIdent_.get(), format("%s (%s)", identifier.c_str(), typeName.c_str()));
    }
    // The arrow appears only in mode 0, the one mode in which tapping this row does something.
    summaryCell_->setAccessoryType(editMode_ == 0 ? UITableViewCellAccessoryDisclosureIndicator
                                                  : UITableViewCellAccessoryNone);
}

Ref<UITableViewCell> WaypointOverlayController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                NSIndexPath* indexPath)
{
    const long section = indexPath->section();
    const std::size_t row = static_cast<std::size_t>(indexPath->row());
    // Frames are worked out from the table's own width, so the same code fits the phone's 276
    // points and the tablet's 320.
    const double width = tableView->bounds().size.width;
    if (theNotams_) {
        Ref<UITableViewCell> cell =
            taggedCell("NotamCell", {CGRectMake(4, 2, width - 8, 18), CGRectMake(4, 20, width - 8, 34),
                                     CGRectMake(4, 54, width - 8, 104)});
        // An entry that is not a dictionary becomes null, and textFor turns that into blank
        // labels.
        auto* notam = dynamic_cast<NSDictionary*>(theNotams_->peekObjectAtIndex(row));
        setTaggedText(cell.get(), 1, textFor(notam, "location_indicator"));
        setTaggedText(cell.get(), 2, detailedPeriodAsString(textFor(notam, "detailed_periods")));
        setTaggedText(cell.get(), 3, textFor(notam, "raw_notam"));
        return cell;
    }
    if (theZones_) {
        // At a width of 276 the name runs from 4 to 220 and the class from 222 to 272, so the two
        // do not overlap.
        Ref<UITableViewCell> cell =
            taggedCell("ZonesCell", {CGRectMake(4, 2, width - 60, 20), CGRectMake(width - 54, 2, 50, 20),
                                     CGRectMake(4, 24, width - 8, 18), CGRectMake(4, 42, width - 8, 18)});
        auto* zone = dynamic_cast<NSDictionary*>(theZones_->peekObjectAtIndex(row));
        setTaggedText(cell.get(), 1, textFor(zone, "zone_name"));
        setTaggedText(cell.get(), 2, classNameFromClass(static_cast<int>(numberFor(zone, "zone_class", 0))));
        setTaggedText(cell.get(), 3, textFor(zone, "zone_lower"));
        setTaggedText(cell.get(), 4, textFor(zone, "zone_upper"));
        return cell;
    }
    switch (section) {
    case kSummary:
        // The call makes sure the cell and its labels exist before fillSummary writes to them.
        summaryCell();
        fillSummary();
        return summaryCell_;
    case kEdit: {
        Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("EditCell");
        if (!cell) {
            cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "EditCell");
            cell->setBackgroundColor(UIColor::clearColor());
            cell->textLabel()->setTextColor(UIColor::lightGrayColor());
        }
        // The order of both tables must match the row numbers handled in
        // tableView_didSelectRowAtIndexPath and the row counts given for this section.
        static const char* const kTexts[] = {"Add to route", "Remove from route", "Add to database"};
        static const char* const kImages[] = {"plusgreen.png", "delete.png", "storeindb.png"};
        cell->textLabel()->setText(nsString(kTexts[row]));
        cell->imageView()->setImage(UIImage::imageNamed(kImages[row]));
        return cell;
    }
    case kFrequencies: {
        Ref<UITableViewCell> cell =
            taggedCell("FrequencyCell", {CGRectMake(4, 2, width - 90, 44), CGRectMake(width - 84, 12, 80, 22)});
        auto* frequency = dynamic_cast<NSDictionary*>(frequencies_->peekObjectAtIndex(row));
        const std::string type = textFor(frequency, "type"), description = textFor(frequency, "description");
        // Type and description share the label on two lines, but are shown once if they are equal,
        // and the description stands alone if there is no type.
        setTaggedText(cell.get(), 1, type.empty() ? description : type == description ? type : type + "\n" + description);
        // The databases keep the megahertz as text; a navaid's own is a number.
        setTaggedText(cell.get(), 2, formattedFrequency(WaypointRecord::number(frequency, "frequency_mhz")));
        return cell;
    }
    case kRunways: {
        Ref<UITableViewCell> cell = taggedCell(
            "RunwayCell", {CGRectMake(4, 12, 70, 22), CGRectMake(76, 12, 130, 22), CGRectMake(width - 70, 12, 66, 22)});
        auto* runway = dynamic_cast<NSDictionary*>(runways_->peekObjectAtIndex(row));
        // This entry tells two record shapes apart. With it, a runway has "id", "len" and a
        // surface already in words; without it, "rw_id", length and width in feet and a surface
        // code that has to be looked up.
        if (entry(theWaypoint_.get(), "waypoint_main_runway_index")) {
            setTaggedText(cell.get(), 1, textFor(runway, "id"));
            setTaggedText(cell.get(), 2,
                          RunwayVocabulary::formattedWithUnitRunwaySize(
                              static_cast<long long>(numberFor(runway, "len", 0))));
            setTaggedText(cell.get(), 3, textFor(runway, "sfc"));
        } else {
            // This width is the runway's and hides the table width of the same name, which the
            // frames above have already used. If either measure is missing the label reads "n/a".
            NSNumber *length = numberEntry(runway, "len_ft"), *width = numberEntry(runway, "wid_ft");
            setTaggedText(cell.get(), 1, textFor(runway, "rw_id"));
            setTaggedText(cell.get(), 2,
                          length && width ? RunwayVocabulary::formattedWithUnitRunwayLength(length->longLongValue(),
                                                                                          width->longLongValue())
                                          : "n/a");
            setTaggedText(cell.get(), 3,
                          RunwayVocabulary::surfaceForSurfaceID(static_cast<long long>(numberFor(runway, "sfc_ty", 0))));
        }
        return cell;
    }
    default:
        break;
    }
    // Documents and both kinds of chart share this cell, so the image and the text are both set on
    // each use.
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("DocumentCell");
    if (!cell) {
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "DocumentCell");
        cell->setBackgroundColor(UIColor::clearColor());
        cell->textLabel()->setTextColor(UIColor::whiteColor());
        cell->textLabel()->setNumberOfLines(2);
    }
    if (section == kDocuments) {
        cell->imageView()->setImage(UIImage::imageNamed("pdf.png"));
        // Only the last part of the path is shown: "charts/ABCD.pdf" reads "ABCD.pdf".
        cell->textLabel()->setText(nsString(std::filesystem::path(documents_[row]).filename().string()));
    } else {
        const CalibratedChart* chart = (section == kVisualCharts ? appcharts_ : appchartsIac_)[row].get();
        cell->imageView()->setImage(UIImage::imageNamed(section == kVisualCharts ? "vac.png" : "iac.png"));
        // A chart without a tag is named by its place in the list, counted from 1, so row 0 reads
        // "Approach chart 1".
        cell->textLabel()->setText(
            nsString(chart->tag.empty() ? format("Approach chart %i", static_cast<int>(row) + 1) : chart->tag));
    }
    return cell;
}

void WaypointOverlayController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Rows of a zone or NOTAM list have no action, and their row numbers must not reach the
    // waypoint sections below.
    if (listPicked())
        return;
    const std::size_t row = static_cast<std::size_t>(indexPath->row());
    switch (indexPath->section()) {
    case kSummary:
        if (editMode_ == 0)
            select(this);
        break;
    case kEdit:
        if (row == 0)
            addWaypoint(this);
        else if (row == 1)
            removeWaypoint(this);
        else
            addWaypointToDB(this);
        break;
    case kDocuments:
        // The command may be unset, in which case the tap does nothing. It gets the tapped path
        // along with the whole list.
        if (context_.commands.displayDocument)
            context_.commands.displayDocument(documents_[row], documents_);
        break;
    case kVisualCharts:
    case kInstrumentCharts:
        if (owner_)
            owner_->displaySpecificApproachChart(
                (indexPath->section() == kVisualCharts ? appcharts_ : appchartsIac_)[row].get());
        break;
    // Frequency and runway rows are for reading only.
    default:
        break;
    }
}
