#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSString.h"

// The cell layouts the aircraft screens load by name ("CheckmarkCell",
// "UITextInputPostfixedCell", "TextInputPostfixedCell", "DisclosureCell",
// "AddRowCell", "BasicInfoCell"): their makers, registered as interface
// files at start-up, and the lookups the screens share. Main thread only.
class UnitsAircraftProfile;

class AircraftInterfaceFiles {
public:
    // Keys of texts the screens look up themselves (beside the keys of the
    // documents they show).
    static constexpr char kAddData[] = "addData";
    static constexpr char kAddNew[] = "addNew";
    static constexpr char kRow[] = "row";
    static constexpr char kMaster[] = "Master";
    // The markers of the numbered performance tables.
    static constexpr char kPowerMarker[] = "~keyPower";
    static constexpr char kAltitudeMarker[] = "~keyAltitude";
    // Keys of the texts dictionary (localizedNSString).
    static constexpr char kWarning[] = "kWarning";
    static constexpr char kOk[] = "ok";
    static constexpr char kProfileIncompleteMsg[] = "kProfileIncompleteMsg";
    static constexpr char kProfileInvalid[] = "kProfileInvalid";
    static constexpr char kDefaultProfileMissingMsg[] = "kDefaultProfileMissingMsg";

    // The layout of a performance table's input rows.
    static constexpr char kPerformanceInputCell[] = "TextInputPostfixedCell";

    // Registers every layout once; the application does it at start-up.
    static void registerInterfaceFiles();
    // The key's text in the bundle's string table (the key itself when it has none).
    static Ref<NSString> localized(const std::string& key);
    // The texts of the keys, in their order (the rows of a form).
    static std::vector<std::string> localized(const std::vector<std::string>& keys);
    // The header of a numbered table over its marker key ("%s_plural").
    static Ref<NSString> pluralOf(const std::string& markerKey);
    // The unit texts after a weight, an arm and a fuel quantity in the units
    // chosen in the units profile.
    static Ref<NSString> weightUnit(UnitsAircraftProfile* units);
    static Ref<NSString> armUnit(UnitsAircraftProfile* units);
    static Ref<NSString> fuelUnit(UnitsAircraftProfile* units);

    // Every key the screens look up in the bundle's string table apart from
    // the keys of the weight-and-balance and units documents, which are read
    // from the documents themselves.
    static std::vector<std::string> screenTextKeys();
    // Every key they look up in the texts dictionary.
    static std::vector<std::string> dictionaryTextKeys();
};
