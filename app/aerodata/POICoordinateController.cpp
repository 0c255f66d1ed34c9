#include "app/aerodata/POICoordinateController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/aerodata/WaypointRecord.h"
#include "pelindor/aerodata/CoordinatesManager.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/NSIndexPath.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"

namespace {

constexpr double kFeetPerMetre = 3.2808399;
// Geographic modes: degrees-minutes-seconds, decimal degrees, degrees and decimal minutes.
constexpr int kDecimalMode = 1;
constexpr int kDecimalMinutesMode = 2;
constexpr int kFirstGridMode = 3;

std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string fieldText(const UITextField* field) { return field && field->text() ? field->text()->text() : std::string(); }

void setField(UITextField* field, const std::string& text) { field->setText(nsString(text)); }

// The text's number; 0 when it is none.
double numberIn(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

Ref<UITextField> numberField(CGRect frame, UITextFieldDelegate* delegate)
{
    Ref<UITextField> field = makeRef<UITextField>(frame);
    field->setKeyboardType(UIKeyboardTypeNumbersAndPunctuation);
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    field->setDelegate(delegate);
    return field;
}

} // namespace

POICoordinateController::POICoordinateController(const Units& units, PositionSource currentPosition)
    : AbstractListController(UITableViewStyleGrouped), units_(units), currentPosition_(std::move(currentPosition))
{
}

const std::vector<std::string>& POICoordinateController::sections()
{
    static const std::vector<std::string> titles = {"1_waypoint_coord", "2_waypoint_coord", "3_waypoint_coord",
                                                    "Elevation", "Actions"};
    return titles;
}

POICoordinateController::AngleEntry POICoordinateController::makeAngle()
{
    AngleEntry entry;
    entry.degreesCell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "");
    entry.degreesCell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    entry.sign = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    entry.sign->setFrame(CGRectMake(10, 7, 40, 30));
    UIButton* sign = entry.sign.get();
    entry.sign->addTarget(this, [this, sign](UIControl*) { swapSign(sign); }, UIControlEventTouchUpInside);
    entry.degrees = numberField(CGRectMake(55, 7, 55, 30), this);
    entry.minutes = numberField(CGRectMake(115, 7, 80, 30), this);
    entry.seconds = numberField(CGRectMake(200, 7, 60, 30), this);
    entry.secondsMark = makeRef<UILabel>(CGRectMake(265, 11, 20, 22));
    entry.secondsMark->setText(nsString("\""));
    for (UIView* view : {static_cast<UIView*>(entry.sign.get()), static_cast<UIView*>(entry.degrees.get()),
                         static_cast<UIView*>(entry.minutes.get()), static_cast<UIView*>(entry.seconds.get()),
                         static_cast<UIView*>(entry.secondsMark.get())})
        entry.degreesCell->contentView()->addSubview(Ref<UIView>(view));
    entry.decimalCell = makeRef<TextFieldCell>("", this);
    return entry;
}

void POICoordinateController::viewDidLoad()
{
    AbstractListController::viewDidLoad();
    setTitle(nsString("Coordinates"));
    latitude_ = makeAngle();
    longitude_ = makeAngle();
    elevationCell_ = makeRef<TextFieldCell>("", this);
    elevationCell_->field()->setFrame(CGRectMake(115, 7, 130, 30));
    elevationUnit_ = makeRef<UILabel>(CGRectMake(252, 11, 40, 22));
    elevationCell_->contentView()->addSubview(elevationUnit_);
    useCurrentPositionCell_ = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "");
    useCurrentPositionCell_->textLabel()->setText(nsString("Use current position"));
}

void POICoordinateController::viewWillAppear(bool animated)
{
    {
        BaseAutoreleasePool pool;
        CoordinatesManager* manager = CoordinatesManager::sharedManager();
        mode_ = manager->mode();
        coordCount_ = static_cast<long>(manager->fieldCount());
    }
    gridCells_.clear();
    if (mode_ >= kFirstGridMode) {
        for (long i = 0; i < coordCount_; ++i)
            gridCells_.push_back(makeRef<TextFieldCell>("", this));
    }
    displayCoordinates();
    AbstractListController::viewWillAppear(animated);
}

TextFieldCell* POICoordinateController::gridCell(std::size_t index) const
{
    return index < gridCells_.size() ? gridCells_[index].get() : nullptr;
}

void POICoordinateController::displayAngle(AngleEntry& entry, const char* key, const char* positive,
                                           const char* negative)
{
    const bool has = WaypointRecord::has(waypoint(), key);
    const double value = WaypointRecord::number(waypoint(), key);
    entry.decimalCell->setText(format("%f", value));
    entry.seconds->setHidden(mode_ == kDecimalMinutesMode);
    entry.secondsMark->setHidden(mode_ == kDecimalMinutesMode);
    if (!has) {
        for (UITextField* field : {entry.degrees.get(), entry.minutes.get(), entry.seconds.get()})
            setField(field, "");
        entry.decimalCell->setText("");
        entry.sign->setTitle(nsString(positive), UIControlStateNormal);
        entry.sign->setTitle(nsString(positive), UIControlStateHighlighted);
        return;
    }
    const char* hemisphere = value < 0 ? negative : positive;
    entry.sign->setTitle(nsString(hemisphere), UIControlStateNormal);
    entry.sign->setTitle(nsString(hemisphere), UIControlStateHighlighted);
    const double magnitude = std::fabs(value);
    double degrees = std::floor(magnitude);
    if (mode_ == kDecimalMinutesMode) {
        // Rounded to what is shown, the minutes may reach the next degree.
        double minutes = std::round((magnitude - degrees) * 60 * 1000) / 1000;
        if (minutes >= 60) {
            degrees += 1;
            minutes -= 60;
        }
        setField(entry.degrees.get(), format("%.0f", degrees));
        setField(entry.minutes.get(), format("%06.3f", minutes));
        setField(entry.seconds.get(), "");
        return;
    }
    const double minutes = (magnitude - degrees) * 60;
    setField(entry.degrees.get(), format("%.0f", degrees));
    setField(entry.minutes.get(), format("%.0f", std::floor(minutes)));
    setField(entry.seconds.get(), format("%.0f", std::floor((minutes - std::floor(minutes)) * 60)));
}

void POICoordinateController::displayCoordinates()
{
    if (!isViewLoaded() || !waypoint())
        return;
    const double factor = units_.heightFactor();
    elevationCell_->setText(format("%.1f", WaypointRecord::number(waypoint(), "waypoint_elevation") / kFeetPerMetre * factor));
    elevationUnit_->setText(nsString(units_.heightUnit()));
    displayAngle(latitude_, "waypoint_latitude", "N", "S");
    displayAngle(longitude_, "waypoint_longitude", "E", "W");
    if (!gridCells_.empty()) {
        BaseAutoreleasePool pool;
        const bool placed = WaypointRecord::has(waypoint(), "waypoint_latitude") &&
                            WaypointRecord::has(waypoint(), "waypoint_longitude");
        const BaseArray* components =
            placed ? CoordinatesManager::sharedManager()->componentsOfCoordinate(
                         WaypointRecord::number(waypoint(), "waypoint_latitude"),
                         WaypointRecord::number(waypoint(), "waypoint_longitude"))
                   : nullptr;
        for (std::size_t i = 0; i < gridCells_.size(); ++i) {
            const auto* component =
                components && i < components->count() ? dynamic_cast<const BaseString*>(components->objectAtIndex(
                                                             static_cast<uint32_t>(i)))
                                                       : nullptr;
            const std::string text = component ? std::string(component->view()) : "n/a";
            gridCells_[i]->setText(text);
            WaypointRecord::setText(waypoint(), sections()[i].c_str(), text);
        }
    }
    shownLatitude_ = angleTexts(latitude_);
    shownLongitude_ = angleTexts(longitude_);
    shownGrid_ = gridTexts();
    shownElevation_ = elevationCell_->text();
}

std::vector<std::string> POICoordinateController::angleTexts(const AngleEntry& entry) const
{
    return {entry.sign->titleForState(UIControlStateNormal) ? entry.sign->titleForState(UIControlStateNormal)->text()
                                                            : std::string(),
            fieldText(entry.degrees.get()), fieldText(entry.minutes.get()), fieldText(entry.seconds.get()),
            entry.decimalCell->text()};
}

std::vector<std::string> POICoordinateController::gridTexts() const
{
    std::vector<std::string> texts;
    for (const Ref<TextFieldCell>& cell : gridCells_)
        texts.push_back(cell->text());
    return texts;
}

void POICoordinateController::swapSign(UIButton* sender)
{
    const std::string shown = sender->titleForState(UIControlStateNormal) ? sender->titleForState(UIControlStateNormal)->text()
                                                                          : std::string();
    const char* next = sender == latitude_.sign.get()    ? (shown == "N" ? "S" : "N")
                       : sender == longitude_.sign.get() ? (shown == "E" ? "W" : "E")
                                                         : nullptr;
    if (!next)
        return;
    sender->setTitle(nsString(next), UIControlStateNormal);
    sender->setTitle(nsString(next), UIControlStateHighlighted);
}

void POICoordinateController::useCurrentPosition()
{
    double latitude = 0, longitude = 0, ground = 0;
    if (!waypoint() || !currentPosition_ || !currentPosition_(latitude, longitude, ground))
        return;
    WaypointRecord::setText(waypoint(), "waypoint_latitude", format("%f", latitude));
    WaypointRecord::setText(waypoint(), "waypoint_longitude", format("%f", longitude));
    WaypointRecord::setText(waypoint(), "waypoint_elevation", format("%f", ground * kFeetPerMetre));
    displayCoordinates();
    tableView()->reloadData();
}

void POICoordinateController::takeAngle(const AngleEntry& entry, const char* key, double limit, const char* negative)
{
    if (mode_ == kDecimalMode) {
        entry.decimalCell->field()->resignFirstResponder();
        const std::string text = entry.decimalCell->text();
        if (text.empty())
            waypoint()->removeObjectForKey(nsString(key).get());
        else
            WaypointRecord::setText(waypoint(), key, format("%f", std::clamp(numberIn(text), -limit, limit)));
        return;
    }
    for (UITextField* field : {entry.degrees.get(), entry.minutes.get(), entry.seconds.get()})
        field->resignFirstResponder();
    const std::string degrees = fieldText(entry.degrees.get());
    if (degrees.empty()) {
        waypoint()->removeObjectForKey(nsString(key).get());
        return;
    }
    double value = std::fabs(numberIn(degrees)) + std::fabs(numberIn(fieldText(entry.minutes.get()))) / 60;
    if (mode_ != kDecimalMinutesMode)
        value += std::fabs(numberIn(fieldText(entry.seconds.get()))) / 3600;
    value = std::min(value, limit);
    const NSString* hemisphere = entry.sign->titleForState(UIControlStateNormal);
    if (hemisphere && hemisphere->text() == negative)
        value = -value;
    WaypointRecord::setText(waypoint(), key, format("%f", value));
}

void POICoordinateController::takeGrid()
{
    BaseAutoreleasePool pool;
    BaseArray* components = new (0) BaseArray;
    for (std::size_t i = 0; i < gridCells_.size(); ++i) {
        gridCells_[i]->field()->resignFirstResponder();
        const std::string text = gridCells_[i]->text();
        WaypointRecord::setText(waypoint(), sections()[i].c_str(), text);
        components->addObject(BaseString::stringWithCString(text.c_str()));
    }
    double latitude = 0, longitude = 0;
    // A text that does not parse leaves the stored position.
    if (CoordinatesManager::sharedManager()->parseComponents(components, latitude, longitude, nullptr) != 0)
        return;
    WaypointRecord::setText(waypoint(), "waypoint_latitude", format("%f", latitude));
    WaypointRecord::setText(waypoint(), "waypoint_longitude", format("%f", longitude));
}

void POICoordinateController::viewWillDisappear(bool animated)
{
    AbstractListController::viewWillDisappear(animated);
    if (!waypoint() || !elevationCell_)
        return;
    elevationCell_->field()->resignFirstResponder();
    if (elevationCell_->text() != shownElevation_)
        WaypointRecord::setText(waypoint(), "waypoint_elevation",
                                format("%f", numberIn(elevationCell_->text()) * kFeetPerMetre / units_.heightFactor()));
    if (mode_ >= kFirstGridMode) {
        if (gridTexts() != shownGrid_)
            takeGrid();
        return;
    }
    if (angleTexts(latitude_) != shownLatitude_)
        takeAngle(latitude_, "waypoint_latitude", 90, "S");
    if (angleTexts(longitude_) != shownLongitude_)
        takeAngle(longitude_, "waypoint_longitude", 180, "W");
}

void POICoordinateController::viewDidUnload()
{
    latitude_ = AngleEntry();
    longitude_ = AngleEntry();
    gridCells_.clear();
    elevationCell_ = nullptr;
    elevationUnit_ = nullptr;
    useCurrentPositionCell_ = nullptr;
    AbstractListController::viewDidUnload();
}

long POICoordinateController::numberOfSectionsInTableView(UITableView*) { return coordCount_ + 2; }

Ref<UITableViewCell> POICoordinateController::tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    const long section = indexPath->section();
    if (section == coordCount_)
        return elevationCell_;
    if (section > coordCount_)
        return useCurrentPositionCell_;
    if (mode_ >= kFirstGridMode)
        return gridCells_[static_cast<std::size_t>(section)];
    const AngleEntry& entry = section == 0 ? latitude_ : longitude_;
    return mode_ == kDecimalMode ? Ref<UITableViewCell>(entry.decimalCell) : entry.degreesCell;
}

Ref<NSString> POICoordinateController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    if (section == coordCount_)
        return nsString("Elevation");
    if (section > coordCount_)
        return nsString("Actions");
    BaseAutoreleasePool pool;
    const BaseString* label = CoordinatesManager::sharedManager()->fieldLabel(static_cast<uint32_t>(section), false);
    return nsString(label ? std::string(label->view()) : std::string());
}

Ref<NSString> POICoordinateController::tableView_titleForFooterInSection(UITableView*, long section)
{
    if (mode_ >= kFirstGridMode || section > 1)
        return nullptr;
    if (section == 0)
        return nsString(mode_ == kDecimalMode ? "Decimal format, add a '-' sign for South"
                                              : "Press 'N' or 'S' to toggle North / South");
    return nsString(mode_ == kDecimalMode ? "Decimal format, add a '-' sign for West"
                                          : "Press 'E' or 'W' to toggle East / West");
}

void POICoordinateController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath->section() > coordCount_)
        useCurrentPosition();
}
