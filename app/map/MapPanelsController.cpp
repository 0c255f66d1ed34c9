#include "app/map/MapPanelsController.h"

#include <cmath>

#include "app/aerodata/OpenAirManager.h"
#include "app/aerodata/WaypointVocabulary.h"
#include "app/map/AirspacesOptionsController.h"
#include "app/map/MapState.h"
#include "app/map/WaypointsOptionsController.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextView.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

constexpr double kPanelWidth = 300;
constexpr double kButtonWidth = 96, kButtonHeight = 30, kGap = 4;

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

// A panel: a dark rounded box.
Ref<UIView> makePanel(double height)
{
    auto panel = makeRef<UIView>(CGRectMake(0, 0, kPanelWidth, height));
    panel->setBackgroundColor(UIColor::colorWithRed(0.1, 0.1, 0.15, 0.9));
    panel->layer()->setCornerRadius(8);
    return panel;
}

// A toggle button at the place of the grid, its title ticked while selected.
Ref<UIButton> addToggle(UIView* panel, long index, long tag, const std::string& title,
                        std::function<void(UIControl*)> action, NSObject* target)
{
    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    const double x = kGap + static_cast<double>(index % 3) * (kButtonWidth + kGap);
    const double y = kGap + static_cast<double>(index / 3) * (kButtonHeight + kGap);
    button->setFrame(CGRectMake(x, y, kButtonWidth, kButtonHeight));
    button->setTag(tag);
    button->setTitle(nsString(title), UIControlStateNormal);
    button->setTitle(nsString("\u2713 " + title), UIControlStateSelected);
    button->addTarget(target, std::move(action), UIControlEventTouchUpInside);
    panel->addSubview(button);
    return button;
}

// The localised format with its one integer put in; the format never goes
// to printf, as a translation is text from outside.
std::string withNumber(const char* key, int number)
{
    std::string text = localized(key);
    for (const char* placeholder : {"%i", "%d"})
        if (const std::size_t at = text.find(placeholder); at != std::string::npos)
            return text.replace(at, 2, std::to_string(number));
    return text;
}

double gridHeight(std::size_t buttons) { return kGap + std::ceil(buttons / 3.0) * (kButtonHeight + kGap); }

UIControl* taggedControl(UIView* panel, long tag) { return dynamic_cast<UIControl*>(panel->viewWithTag(tag)); }

}  // namespace

MapPanelsController::MapPanelsController(MapState& state, Services services)
    : state_(state), services_(std::move(services))
{
    makeAirspacePanel();
    makeWaypointPanel();
    makeMapsPanel();
}

MapPanelsController::~MapPanelsController()
{
    if (pendingZoneSearch_)
        pendingZoneSearch_->invalidate();
    installedMapsTable_->setDataSource(nullptr);
}

void MapPanelsController::makeAirspacePanel()
{
    const auto classes = AirspacesOptionsController::airspaceClasses();
    const double grid = gridHeight(classes.size());
    settingsView_ = makePanel(grid + 70);
    long index = 0;
    for (const AirspacesOptionsController::AirspaceClass& airspace : classes)
        addToggle(settingsView_.get(), index++, airspace.code, localized(airspace.name),
                  [this](UIControl* control) { airspaceFilter(control); }, this);
    filterLabel_ = makeRef<UILabel>(CGRectMake(10, grid + 4, kPanelWidth - 20, 24));
    filterLabel_->setTextColor(UIColor::whiteColor());
    settingsView_->addSubview(filterLabel_);
    altitudeFilter_ = makeRef<UISlider>(CGRectMake(10, grid + 34, kPanelWidth - 20, 23));
    altitudeFilter_->setMinimumValue(0);
    altitudeFilter_->setMaximumValue(kAllAltitudes);
    altitudeFilter_->addTarget(this, [this](UIControl* control) { airspaceFilter(control); },
                               UIControlEventValueChanged);
    settingsView_->addSubview(altitudeFilter_);
}

void MapPanelsController::makeWaypointPanel()
{
    const auto types = WaypointsOptionsController::shownTypes();
    waypointSettingsView_ = makePanel(gridHeight(types.size() + 2));
    Ref<NSDictionary> names = WaypointVocabulary::types();
    long index = 0;
    for (int code : types) {
        auto* name = dynamic_cast<NSString*>(names->objectForKey(NSNumber::numberWithLongLong(code).get()).get());
        addToggle(waypointSettingsView_.get(), index++, code, name ? name->text() : std::to_string(code),
                  [this](UIControl* control) { waypointsFilter(control); }, this);
    }
    addToggle(waypointSettingsView_.get(), index++, kTerrainTag, localized("maps"),
              [this](UIControl*) { toggleTerrain(); }, this);
    addToggle(waypointSettingsView_.get(), index++, kNightTag, localized("kNightMode"),
              [this](UIControl*) { toggleNightMode(); }, this);
}

void MapPanelsController::makeMapsPanel()
{
    mapManagerSettingsView_ = makePanel(320);
    installedMapsTable_ = makeRef<UITableView>(CGRectMake(0, 0, kPanelWidth, 200), UITableViewStylePlain);
    installedMapsTable_->setDataSource(this);
    mapManagerSettingsView_->addSubview(installedMapsTable_);
    creditsView_ = makeRef<UITextView>(CGRectMake(0, 204, kPanelWidth, 112));
    creditsView_->setEditable(false);
    creditsView_->setFont(UIFont::systemFontOfSize(12));
    mapManagerSettingsView_->addSubview(creditsView_);
}

void MapPanelsController::show(UIView* panel, UIView* parent)
{
    for (UIView* other : {settingsView_.get(), waypointSettingsView_.get(), mapManagerSettingsView_.get()})
        if (other != panel)
            other->removeFromSuperview();
    const CGRect bounds = parent->bounds();
    const CGRect frame = panel->frame();
    panel->setFrame(CGRectMake(CGRectGetMidX(bounds) - frame.size.width / 2,
                               CGRectGetMidY(bounds) - frame.size.height / 2, frame.size.width, frame.size.height));
    parent->addSubview(Ref<UIView>(panel));
}

void MapPanelsController::markSwitches()
{
    taggedControl(waypointSettingsView_.get(), kTerrainTag)->setSelected(!state_.terrainDisabled());
    taggedControl(waypointSettingsView_.get(), kNightTag)->setSelected(state_.nightMode());
}

void MapPanelsController::zonesPanel(UIView* parent)
{
    markSwitches();
    if (OpenAirManager* airspaces = services_.airspaces ? services_.airspaces() : nullptr) {
        const int altitude = airspaces->filteredAltitude();
        altitudeFilter_->setValue(altitude < 0 ? kAllAltitudes : static_cast<float>(altitude / 1000));
        const uint32_t mask = airspaces->fileredMask();
        for (long tag = 1; tag <= 31; ++tag)
            if (UIControl* button = taggedControl(settingsView_.get(), tag))
                button->setSelected(mask & (1u << tag));
    }
    airspaceFilter(altitudeFilter_.get());
    show(settingsView_.get(), parent);
    settingsView_->setNeedsDisplay();
}

void MapPanelsController::waypointsPanel(UIView* parent)
{
    const uint32_t mask = state_.filteredMask();
    for (long tag = 1; tag <= 31; ++tag)
        if (UIControl* button = taggedControl(waypointSettingsView_.get(), tag))
            button->setSelected(mask & (1u << tag));
    markSwitches();
    show(waypointSettingsView_.get(), parent);
    waypointSettingsView_->setNeedsDisplay();
}

void MapPanelsController::mapsPanel(UIView* parent)
{
    std::string credits;
    for (const auto& [name, text] : services_.credits ? services_.credits() : decltype(services_.credits()){})
        credits += (credits.empty() ? "" : "\n\n") + name + "\n" + text;
    creditsView_->setText(nsString(credits));
    listed_ = services_.sources ? services_.sources() : std::vector<Ref<app::MapSourceAbstract>>{};
    installedMapsTable_->reloadData();
    show(mapManagerSettingsView_.get(), parent);
}

void MapPanelsController::setOverlaySettings()
{
    for (UIView* panel : {settingsView_.get(), waypointSettingsView_.get(), mapManagerSettingsView_.get()})
        panel->removeFromSuperview();
}

void MapPanelsController::airspaceFilter(UIControl* control)
{
    OpenAirManager* airspaces = services_.airspaces ? services_.airspaces() : nullptr;
    const long tag = control ? control->tag() : 0;
    uint32_t mask = airspaces ? airspaces->fileredMask() : 0;
    int v = static_cast<int>(altitudeFilter_->value());
    std::string label = localized("kAirspaceFilter");
    // A search asked for before this change would filter with the old values.
    if (pendingZoneSearch_)
        pendingZoneSearch_->invalidate();
    if (v > 0) {
        if (v == kAllAltitudes) {
            label = localized("kAll");
            v = -1;
        } else {
            label = withNumber("kFilterFL", v * 10);
        }
    }
    if (tag > 0 && tag < 32) {
        control->setSelected(!control->isSelected());
        mask = control->isSelected() ? mask | (1u << tag) : mask & ~(1u << tag);
    }
    filterLabel_->setText(nsString(label));
    if (!airspaces)
        return;
    airspaces->setFilterAltitude(v * 1000, mask);
    pendingZoneSearch_ = NSTimer::scheduledTimerWithTimeInterval(kZoneSearchDelay, false, [this](NSTimer*) {
        if (services_.searchZones)
            services_.searchZones();
    });
}

void MapPanelsController::waypointsFilter(UIControl* control)
{
    const long tag = control ? control->tag() : 0;
    if (tag <= 0 || tag >= 32)
        return;
    control->setSelected(!control->isSelected());
    const uint32_t bit = 1u << tag;
    state_.setFilteredMask(control->isSelected() ? state_.filteredMask() | bit : state_.filteredMask() & ~bit);
    if (services_.redraw)
        services_.redraw();
}

void MapPanelsController::toggleTerrain()
{
    state_.setTerrainDisabled(!state_.terrainDisabled());
    markSwitches();
    if (services_.flushTiles)
        services_.flushTiles();
}

void MapPanelsController::toggleNightMode()
{
    state_.setNightMode(!state_.nightMode());
    markSwitches();
    if (services_.redraw)
        services_.redraw();
}

long MapPanelsController::tableView_numberOfRowsInSection(UITableView*, long)
{
    return static_cast<long>(listed_.size());
}

Ref<UITableViewCell> MapPanelsController::tableView_cellForRowAtIndexPath(UITableView* table, NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell = table->dequeueReusableCellWithIdentifier("availableMapsCell");
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleSubtitle, "availableMapsCell");
    const std::size_t row = static_cast<std::size_t>(indexPath->row());
    if (row >= listed_.size())
        return cell;
    const Ref<app::MapSourceAbstract>& source = listed_[row];
    cell->textLabel()->setText(nsString(source->sourceName()));
    cell->detailTextLabel()->setText(nsString(source->mapDescription()));
    cell->setAccessoryType(source->isActive() ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    return cell;
}
