#pragma once

#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIImage.h"

class AircraftInfo;
class AircraftProfile;
class ATCAircraftProfile;
class UnitsAircraftProfile;
class WBAircraftProfile;

// An aircraft as every screen and service sees it: the current (default)
// aircraft, any aircraft of the list, the temporary one while a new aircraft
// is made, and the "pld" export and import. Wraps one AircraftInfo and turns
// its values into platform strings and numbers. The class remembers the
// aircraft list folder and the default aircraft. Main thread only.
class Aircraft : public NSObject {
public:
    static constexpr char kDefaultAircraftKey[] = "default_aircraft";
    static constexpr char kTemporaryFolderName[] = "temp_acft";

    ~Aircraft() override;

    // ---- the class ----------------------------------------------------------
    static void setAircraftListPath(Ref<NSString> path);
    static NSString* aircraftListPath();
    // Stores the folder name under "default_aircraft" (nil removes it),
    // forgets the cached default and posts
    // AircraftInfo::kDefaultAircraftDidChangeNotification in the platform
    // centre, on which the map rebuilds and redraws its aircraft symbol.
    static void setDefaultAircraft(const NSString* name);
    // The cached default aircraft, else the one "default_aircraft" names in
    // the list folder (then cached); nil when there is none.
    static Ref<Aircraft> getDefaultAircraft();
    static Ref<Aircraft> aircraftAtPath(const NSString* path);
    // "temp_acft" in the temporary folder, made when missing.
    static Ref<NSString> temporaryAircraftPath();
    // An aircraft on an emptied temporary folder.
    static Ref<Aircraft> temporaryAircraft();
    [[nodiscard]] static bool moveAircraftAtPath(const NSString* from, const NSString* to);
    // The aircraft of export data filed in the list; nil for data that is
    // not a profile.
    static Ref<Aircraft> importFromData(const NSData* data);
    static Ref<NSArray> sections();

    // ---- documents -------------------------------------------------------------
    AircraftInfo* aircraftInfo() const noexcept { return info_; }
    AircraftProfile* generalProfile() const;
    WBAircraftProfile* wbProfile() const;
    ATCAircraftProfile* atcProfile() const;
    UnitsAircraftProfile* unitsProfile() const;

    // ---- values (nil where the aircraft has none) ----------------------------
    Ref<NSString> savePath() const;
    Ref<NSString> imagePath() const;
    // The picture, else the bundle picture "placeholder.png".
    Ref<UIImage> image() const;
    // The picture 320 points high with the green check mark of the current aircraft.
    Ref<UIImage> imageSelected() const;
    Ref<UIImage> thumbnail() const { return image(); }
    Ref<NSString> identifier() const;
    // Upper case, without leading and trailing characters outside A-Z and 0-9.
    Ref<NSString> atcIdentifier() const;
    Ref<NSString> atcType() const;
    Ref<NSString> manufacturer() const;
    Ref<NSString> model() const;
    Ref<NSString> notes() const;
    Ref<NSString> widgetSymbol() const;
    Ref<NSString> widgetColor() const;
    Ref<NSString> makeAndModel() const;
    Ref<NSNumber> cruiseSpeedInMps() const;
    Ref<NSNumber> cruiseSpeedInKts() const;
    bool isFuelVolumetric() const;
    int fuelType() const;
    Ref<NSString> fuelFlowUnit() const;
    Ref<NSString> fuelUnit() const;
    Ref<NSString> weightUnit() const;
    Ref<NSString> armUnit() const;
    Ref<NSNumber> emptyArm() const;
    Ref<NSNumber> emptyWeight() const;
    Ref<NSNumber> maxLandingWeight() const;
    Ref<NSNumber> maxTakeOffWeight() const;
    Ref<NSNumber> fuelFlowInCurrentUnits() const;
    Ref<NSString> fuelFlowInfo(int decimals) const;
    Ref<NSString> fuelConsumptionInfoForTime(double seconds) const;
    int countForSection(const NSString* section) const;
    Ref<NSArray> contentForSection(const NSString* section) const;

    // ---- values written (saved by commitChangesToStorage) ----------------------
    void setIdentifier(const NSString* text);
    void setManufacturer(const NSString* text);
    void setModel(const NSString* text);
    void setNotes(const NSString* text);
    void setWidgetSymbol(const NSString* text);
    void setWidgetColor(const NSString* text);
    void setCruiseSpeedKts(double speed);
    void setCruiseSpeedMps(double speed);
    void setFuelFlow(double flow);
    void setFuelVolumetric(bool volumetric);
    void setFuelMassUnit(bool pounds);
    void setFuelVolumeUnit(bool gallons);
    void setFuelType(int type);
    void setWeightUnit(bool pounds);
    void setArmUnit(bool inches);
    void setEmptyArm(double value);
    void setEmptyWeight(double value);
    void setMaxLandingWeight(double value);
    void setMaxTakeOffWeight(double value);

    // ---- storage -------------------------------------------------------------------
    [[nodiscard]] bool commitChangesToStorage();
    void saveAircraft();
    // Deleting the default aircraft clears the default and posts the
    // current-aircraft change.
    void deleteAircraft();
    Ref<NSData> exportToData() const;

private:
    explicit Aircraft(AircraftInfo* info);

    AircraftInfo* info_;
};
