/*
 * Turns one bit mask and four further settings into the rows of a form, and back again. The
 * constructor lays out the sections and gives the form a lambda that looks up a row's value;
 * viewWillAppear fetches the mask into shownMask_ before it calls load(), because the class, mode
 * and name rows are answered from that copy. While the screen is up the edits live in the form's
 * rows. viewWillDisappear gathers them, builds the new mask, stores the settings, and then posts
 * the notification and refreshes the elevation profile.
 */
#include "app/map/AirspacesOptionsController.h"

#include <cstdio>

#include "app/map/ElevationCompositionView.h"
#include "pelindor/maprender/MapSettings.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

using AirspaceClass = AirspacesOptionsController::AirspaceClass;
// The code is the bit's position in the stored mask and part of the row's key, so renumbering an
// entry would change what masks already saved mean. The name serves as localisation key and
// picture name. Codes have to stay within 1 to 28, as bits 29 and 30 are the flags.
constexpr AirspaceClass kClasses[] = {
    {"Class A", 1},       {"Class B", 2},   {"Class C", 3},    {"Class D", 4},
    {"Class E", 5},       {"Class F", 6},   {"Class G", 7},    {"CTRs", 20},
    {"Danger", 16},       {"Restricted", 17}, {"Prohibited", 18}, {"Transponder mandatory", 21},
    {"Glider", 22},       {"TSA", 23},      {"TRA", 24},       {"MATZ (MIL)", 25},
    {"Recreational", 26}, {"Nature reserve", 27}, {"FIR boundary", 28},
};
// The class codes a mask can carry.
constexpr uint32_t kClassBits = 0x1ffffffe;

constexpr char kMaskKey[] = "zonesFilteredMask";
constexpr char kAltitudeKey[] = "zonesAlt";
constexpr char kDesignKey[] = "airspaces";
constexpr char kShadingKey[] = "airspaceShading";
constexpr char kElevationKey[] = "airspacesOnElevation";
constexpr char kModeRow[] = "filterMode";
constexpr char kAltitudeRow[] = "ALT_FILTER";
constexpr char kNamesRow[] = "DISPLAY_NAME";
constexpr char kShadingRow[] = "DISPLAY_FULLY_SHADED";
constexpr char kElevationRow[] = "DISPLAY_ON_ELEVATION";
constexpr char kDesignRow[] = "design";

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }
std::string classKey(int code) { return "class" + std::to_string(code); }

// Null when nothing is stored under the key or when the stored object is no number, so callers
// supply their own default.
NSNumber* storedNumber(const char* key)
{
    return dynamic_cast<NSNumber*>(NSUserDefaults::standardUserDefaults()->objectForKey(nsString(key).get()).get());
}

// A row value that holds no bool counts as off.
bool on(const FormValue& value) { return std::get_if<bool>(&value) && std::get<bool>(value); }

}  // namespace

std::span<const AirspaceClass> AirspacesOptionsController::airspaceClasses() { return kClasses; }

Ref<AirspacesOptionsController> AirspacesOptionsController::tempAirspacesOptionsController(const AppContext* context)
{
    return makeRef<AirspacesOptionsController>(context);
}

// The slider's fraction is cut off first: 0.7 becomes 0 and gives the automatic text, 12.9 becomes
// 12 and gives "FL 120".
std::string AirspacesOptionsController::filterText(double sliderValue, long mode)
{
    const int v = static_cast<int>(sliderValue);
    const std::string prefix = mode == 1 ? localized("kUpTo") : std::string();
    if (v <= 0) {
        // The automatic text takes the prefix as its one argument.
        const std::string format = localized("kAirspaceFilterAuto");
        std::string text = format;
        // Without a "%@" in the translation the text stays as it is and the prefix is dropped.
        if (const std::size_t at = format.find("%@"); at != std::string::npos)
            text = format.substr(0, at) + prefix + format.substr(at + 2);
        return text;
    }
    if (v == kAllAltitudes)
        return localized("kAll");
    char text[128];
    // One slider step is ten flight levels, or 1000 ft: 12 reads "FL 120". The size passed to
    // snprintf cuts a long translated prefix instead of overrunning the buffer.
    std::snprintf(text, sizeof text, "%s FL %i +/- 1000 ft", prefix.c_str(), v * 10);
    return text;
}

AirspacesOptionsController::AirspacesOptionsController(const AppContext* context)
    : AbstractOptionsTableController(context, nullptr)
{
    setTitle(nsString(localized("kAirspaceOptions")));
    std::vector<FormRow> classes;
    for (const AirspaceClass& airspace : kClasses) {
        FormRow row = FormRow::check(classKey(airspace.code), localized(airspace.name));
        row.image = airspace.name;
        classes.push_back(row);
    }
    FormRow mode = FormRow::choice(kModeRow, {localized("kAirspacesAtAlt"), localized("kAirspacesUpToAlt")});
    // The text depends on the mode row as well as on the slider, so the mode is asked for at the
    // time the text is made. Until that row holds a long, mode 0 applies.
    FormRow altitude = FormRow::slider(kAltitudeRow, "", 0, kAllAltitudes, [this](double v) {
        const FormValue chosen = value(kModeRow);
        return filterText(v, std::get_if<long>(&chosen) ? std::get<long>(chosen) : 0);
    });
    // The designs are shown as they stand.
    FormRow design = FormRow::choice(kDesignRow, {"ICAO", "ICAO Germany", "USA Sectional"});
    setSections({
        {localized("kAirspaceClasses"), classes},
        {localized("kFilterOptions"), {mode, altitude}},
        {localized("kAirspaceAppearance"),
         {FormRow::switchRow(kNamesRow, localized("kDisplayAirspaceName")),
          FormRow::switchRow(kShadingRow, localized("kAirspaceShaded")),
          FormRow::switchRow(kElevationRow, localized("kAirspaceOnElevation")), design}},
    });
    setModel(
        [this](const FormRow& row) -> FormValue {
            // Class rows are recognised by rebuilding their key: "class20" belongs to code 20 and
            // tests bit 0x100000 of the mask.
            for (const AirspaceClass& airspace : kClasses)
                if (row.key == classKey(airspace.code))
                    return (shownMask_ & (1u << airspace.code)) != 0;
            if (row.key == kModeRow)
                return (shownMask_ & kUpToFlag) ? 1L : 0L;
            if (row.key == kNamesRow)
                return (shownMask_ & kNamesFlag) != 0;
            if (row.key == kAltitudeRow) {
                NSNumber* altitude = storedNumber(kAltitudeKey);
                const long long feet = altitude ? altitude->longLongValue() : 0;
                // A negative altitude stands for every altitude and puts the slider at its end,
                // 20. Otherwise the division gives whole thousands: 12000 becomes 12, and 4500
                // becomes 4.
                return feet < 0 ? double(kAllAltitudes) : static_cast<double>(feet / 1000);
            }
            if (row.key == kDesignRow) {
                NSNumber* design = storedNumber(kDesignKey);
                return design ? static_cast<long>(design->longLongValue()) : 0L;
            }
            // The two switches left over are shading and elevation; a new row with a setting of
            // its own needs a branch above this line. A missing setting reads as off.
            NSNumber* flag = storedNumber(row.key == kShadingRow ? kShadingKey : kElevationKey);
            return flag && flag->boolValue();
        },
        {});
    // A new mode shows the altitude's text again.
    setListener([this](const FormRow& row) {
        // Setting the slider to the value it already has is what renews its text, since that text
        // was made for the former mode.
        if (row.key == kModeRow)
            setValue(kAltitudeRow, value(kAltitudeRow));
    });
}

void AirspacesOptionsController::viewWillAppear(bool animated)
{
    AbstractOptionsTableController::viewWillAppear(animated);
    NSNumber* mask = storedNumber(kMaskKey);
    // A stored mask of 0 is a real choice, with no class shown; the default applies when no number
    // is stored.
    shownMask_ = mask ? static_cast<uint32_t>(mask->longLongValue()) : MapSettings::kDefaultZonesFilteredMask;
    load();
}

void AirspacesOptionsController::viewWillDisappear(bool animated)
{
    AbstractOptionsTableController::viewWillDisappear(animated);
    // Codes no row offers pass through as they came.
    uint32_t mask = shownMask_ & kClassBits;
    // Starting from the old class bits, a ticked row sets its bit and an unticked one clears it.
    // Classes A and CTRs with both flags on give 0x60100002.
    for (const AirspaceClass& airspace : kClasses) {
        const uint32_t bit = 1u << airspace.code;
        mask = on(value(classKey(airspace.code))) ? mask | bit : mask & ~bit;
    }
    // kClassBits has already removed both flags from the old mask, so a row that is off needs no
    // clearing here.
    if (on(value(kNamesRow)))
        mask |= kNamesFlag;
    const FormValue mode = value(kModeRow);
    if (std::get_if<long>(&mode) && std::get<long>(mode) == 1)
        mask |= kUpToFlag;
    const FormValue slider = value(kAltitudeRow);
    const int v = std::get_if<double>(&slider) ? static_cast<int>(std::get<double>(slider)) : 0;
    const FormValue design = value(kDesignRow);

    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults().get();
    defaults->setObject(NSNumber::numberWithLongLong(mask), nsString(kMaskKey));
    // The inverse of the reading above: 12 is stored as 12000, and the slider's end, 20, as -1
    // rather than 20000.
    defaults->setObject(NSNumber::numberWithLongLong(v == kAllAltitudes ? -1 : v * 1000), nsString(kAltitudeKey));
    defaults->setObject(NSNumber::numberWithLongLong(std::get_if<long>(&design) ? std::get<long>(design) : 0),
                        nsString(kDesignKey));
    defaults->setObject(NSNumber::numberWithBool(on(value(kShadingRow))), nsString(kShadingKey));
    defaults->setObject(NSNumber::numberWithBool(on(value(kElevationRow))), nsString(kElevationKey));
    defaults->synchronize();
    // Posted after the settings are stored, so that an observer reading them back finds the new
    // values.
    NSNotificationCenter::defaultCenter()->postNotificationName(nsString("UnitsChanged"), Ref<NSObject>(this),
                                                                nullptr);
    // The profile draws the airspaces it crosses.
    if (ElevationCompositionView::isDisplayed())
        ElevationCompositionView::sharedView()->refreshView(this);
}
