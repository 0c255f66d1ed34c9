#include "app/aircraft/AircraftInterfaceFiles.h"

#include <iterator>

#include "app/aircraft/ProfileTree.h"
#include "kit/ui/UITableViewCellDequeue.h"
#include "kit/ui/UITextInputCell.h"
#include "platform/foundation/NSBundle.h"
#include "pelindor/aircraft/UnitsAircraftProfile.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableViewCell.h"

namespace {

// The unit keys: the first when the units profile holds the choice, else the second.
constexpr const char* kWeightUnits[] = {"lb", "kg"};
constexpr const char* kArmUnits[] = {"inches_short", "centimeters_short"};
constexpr const char* kFuelVolumeUnits[] = {"gal", "l"};
// The rows of a performance level, which no default document lists.
constexpr const char* kPerformanceKeys[] = {"tas", "fuelConsumption", "rpm", "pressure"};

std::string pluralKey(const std::string& markerKey) { return markerKey + "_plural"; }

Ref<UITableViewCell> plainCell(const char* identifier, UITableViewCellStyle style,
                               UITableViewCellAccessoryType accessory = UITableViewCellAccessoryNone)
{
    auto cell = makeRef<UITableViewCell>(style, identifier);
    cell->setAccessoryType(accessory);
    return cell;
}

} // namespace

void AircraftInterfaceFiles::registerInterfaceFiles()
{
    static const bool registered = [] {
        UITableViewCellDequeue::registerInterfaceFile(
            "CheckmarkCell", [] { return plainCell("CheckmarkCell", UITableViewCellStyleDefault); });
        UITableViewCellDequeue::registerInterfaceFile("DisclosureCell", [] {
            return plainCell("DisclosureCell", UITableViewCellStyleDefault, UITableViewCellAccessoryDisclosureIndicator);
        });
        UITableViewCellDequeue::registerInterfaceFile("AddRowCell", [] {
            Ref<UITableViewCell> cell = plainCell("AddRowCell", UITableViewCellStyleDefault);
            cell->imageView()->setImage(UIImage::imageNamed("plusgreen"));
            return cell;
        });
        UITableViewCellDequeue::registerInterfaceFile(
            "BasicInfoCell", [] { return plainCell("BasicInfoCell", UITableViewCellStyleDefault); });
        for (const char* input : {"UITextInputPostfixedCell", kPerformanceInputCell})
            UITableViewCellDequeue::registerInterfaceFile(
                input, [input] { return Ref<UITableViewCell>(makeRef<UITextInputCell>(input)); });
        return true;
    }();
    (void)registered;
}

Ref<NSString> AircraftInterfaceFiles::localized(const std::string& key)
{
    return NSBundle::mainBundle()->localizedStringForKey(NSString::stringWithUTF8String(key.c_str()).get(), nullptr,
                                                         "");
}

std::vector<std::string> AircraftInterfaceFiles::localized(const std::vector<std::string>& keys)
{
    std::vector<std::string> texts;
    for (const std::string& key : keys) {
        Ref<NSString> text = localized(key);
        texts.push_back(text ? text->text() : key);
    }
    return texts;
}

Ref<NSString> AircraftInterfaceFiles::pluralOf(const std::string& markerKey) { return localized(pluralKey(markerKey)); }

Ref<NSString> AircraftInterfaceFiles::weightUnit(UnitsAircraftProfile* units)
{
    return localized(kWeightUnits[ProfileTree::boolAt(units, "units.weightArm.weight.lbs") ? 0 : 1]);
}

Ref<NSString> AircraftInterfaceFiles::armUnit(UnitsAircraftProfile* units)
{
    return localized(kArmUnits[ProfileTree::boolAt(units, "units.weightArm.arm.inches") ? 0 : 1]);
}

Ref<NSString> AircraftInterfaceFiles::fuelUnit(UnitsAircraftProfile* units)
{
    if (ProfileTree::boolAt(units, "units.fuel.mass.~selected"))
        return localized(kWeightUnits[ProfileTree::boolAt(units, "units.fuel.mass.1_unit.lbs") ? 0 : 1]);
    return localized(kFuelVolumeUnits[ProfileTree::boolAt(units, "units.fuel.volume.1_unit.gallons") ? 0 : 1]);
}

std::vector<std::string> AircraftInterfaceFiles::screenTextKeys()
{
    std::vector<std::string> keys{kAddData, kAddNew, kRow, kMaster};
    for (const char* marker : {kPowerMarker, kAltitudeMarker}) {
        keys.emplace_back(marker);
        keys.push_back(pluralKey(marker));
    }
    for (const auto* group : {&kWeightUnits, &kArmUnits, &kFuelVolumeUnits})
        keys.insert(keys.end(), std::begin(*group), std::end(*group));
    keys.insert(keys.end(), std::begin(kPerformanceKeys), std::end(kPerformanceKeys));
    return keys;
}

std::vector<std::string> AircraftInterfaceFiles::dictionaryTextKeys()
{
    return {kWarning, kOk, kProfileIncompleteMsg, kProfileInvalid, kDefaultProfileMissingMsg};
}
