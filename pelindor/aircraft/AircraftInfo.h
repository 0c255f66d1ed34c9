// One aircraft as a folder of four profile documents and a picture:
//   profileGeneral.json (AircraftProfile), profileWB.json (WBAircraftProfile),
//   profileUnits.json (UnitsAircraftProfile), profileATC.json
//   (ATCAircraftProfile), image.png.
// The folder is named after the call sign, made unique within the aircraft
// list folder. Documents open on first use and write their defaults at once,
// so an opened aircraft always has its files on disk. Main thread only.
#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class AircraftProfile;
class ATCAircraftProfile;
class BaseBuffer;
class BaseNumber;
class BaseString;
class UnitsAircraftProfile;
class WBAircraftProfile;

class AircraftInfo : public BaseObject {
public:
    static constexpr char kCurrentAircraftDidChangeNotification[] = "CURRENT_AIRCRAFT_DID_CHANGE";
    // Another aircraft (or none) became the default one. Posted in the
    // platform's centre by the application's aircraft, with no object; the
    // map follows it with its aircraft symbol.
    static constexpr char kDefaultAircraftDidChangeNotification[] = "DEFAULT_AIRCRAFT_DID_CHANGE";
    static constexpr char kGeneralFileName[] = "profileGeneral.json";
    static constexpr char kWBFileName[] = "profileWB.json";
    static constexpr char kUnitsFileName[] = "profileUnits.json";
    static constexpr char kATCFileName[] = "profileATC.json";
    static constexpr char kImageFileName[] = "image.png";
    static constexpr char kImageDataKey[] = "imageData";
    // The largest picture an import accepts, in bytes.
    static constexpr uint32_t kMaxImageBytes = 4u * 1024 * 1024;
    // Metres per second to knots.
    static constexpr double kKnotsPerMetrePerSecond = 1.9438445;

    ~AircraftInfo() override;

    // An aircraft on an existing or new folder (pool-owned), its general,
    // weight-and-balance and units documents opened (and so written); null
    // when the folder cannot be made.
    static AircraftInfo* infoAtPath(BaseString* folderPath);
    // Wipes the folder, makes it again empty and returns an aircraft on it
    // (pool-owned) with no document opened; null when it cannot be made.
    static AircraftInfo* emptyInfoAtPath(BaseString* folderPath);

    // ---- documents (opened once; null without a folder) --------------------
    AircraftProfile* generalProfile();
    // Linked to the units document.
    WBAircraftProfile* wbProfile();
    UnitsAircraftProfile* unitsProfile();
    ATCAircraftProfile* atcProfile();
    BaseString* folderPath() const { return folderPath_; }
    BaseString* listFolderPath() const { return listFolderPath_; }
    // "image.png" in the folder (pool-owned), null without a folder.
    BaseString* imagePath() const;

    // ---- values (borrowed or pool-owned; null when absent) -------------------
    BaseString* callsign();
    BaseString* manufacturer();
    BaseString* model();
    BaseString* notes();
    BaseString* widgetSymbol();
    BaseString* widgetColor();
    // "maker model", or whichever of the two exists.
    BaseString* makeAndModel();
    BaseNumber* cruiseSpeedMps();
    BaseNumber* cruiseSpeedKts();
    // The stored flow (kg/h) in the chosen fuel unit per hour.
    BaseNumber* fuelFlow();
    BaseString* fuelFlowText(int decimals);
    // The fuel used in that many seconds with its unit ("15.00 l").
    BaseString* fuelConsumptionText(double seconds);
    bool isFuelVolumetric();
    const char* fuelUnitText();
    const char* fuelFlowUnitKey();
    // 0 avgas, 1 avgasUL91, 2 mogas, 3 mogasE10, 4 jet.
    int fuelType();
    const char* weightUnitText();
    const char* armUnitText();
    BaseNumber* emptyArm();
    BaseNumber* emptyWeight();
    BaseNumber* maxLandingWeight();
    BaseNumber* maxTakeOffWeight();

    // ---- values written (saved by commitChangesToStorage) --------------------
    void setCallsign(BaseString* text);
    void setManufacturer(BaseString* text);
    void setModel(BaseString* text);
    void setNotes(BaseString* text);
    void setWidgetSymbol(BaseString* text);
    void setWidgetColor(BaseString* text);
    void setCruiseSpeedMps(double speed);
    void setCruiseSpeedKts(double speed);
    // A flow in the chosen fuel unit per hour, stored as kilograms per hour.
    void setFuelFlow(double flow);
    void setFuelVolumetric(bool volumetric);
    void setFuelMassUnitLbs(bool pounds);
    void setFuelVolumeUnitGallons(bool gallons);
    // 0..4 as fuelType; anything else changes nothing.
    void setFuelType(int type);
    void setWeightUnitLbs(bool pounds);
    void setArmUnitInches(bool inches);
    void setEmptyArm(double value);
    void setEmptyWeight(double value);
    void setMaxLandingWeight(double value);
    void setMaxTakeOffWeight(double value);

    // ---- storage ---------------------------------------------------------------
    // Saves the general, weight-and-balance and units documents; false when
    // one of them cannot be written.
    [[nodiscard]] bool commitChangesToStorage();
    // Files the aircraft under its call sign in the list folder (moving the
    // folder when its name differs) and posts the current-aircraft change.
    // Documents already open follow the moved folder.
    void saveAircraft(BaseString* listFolder);
    void deleteAircraft();
    // The general, weight-and-balance and units contents and, when given,
    // the picture's Base64 text under "imageData", as JSON (pool-owned).
    BaseBuffer* exportToData(BaseString* imageBase64);
    // A new aircraft (pool-owned) from export data, filed in the list folder;
    // null for data that is not a profile (not a dictionary, values of the
    // wrong kind, a picture that is not a PNG or too large). The aircraft is
    // put together in the temporary folder and moved into the list only when
    // whole, so a failed import leaves the list as it was.
    static AircraftInfo* importFromData(BaseBuffer* buffer, BaseString* listFolder, BaseString* tempFolder);

    // The name itself when the parent has no entry of that name, else
    // "name_1", "name_2", ... (pool-owned).
    static BaseString* uniqueFolderName(BaseString* name, BaseString* parentFolder);
    // The call sign as a folder name that stays in its folder: "/", "\" and
    // control characters become "_", leading dots go; null when nothing is
    // left (pool-owned).
    static BaseString* folderNameForCallsign(const BaseString* callsign);
    // PNG bytes within the size limit that decode as a picture.
    static bool isAcceptedImage(const BaseBuffer* bytes);

private:
    explicit AircraftInfo(BaseString* folderPath);

    // The document under the file name, opened once: loaded (with the
    // defaults filling missing keys) or written from the defaults, then saved.
    template <class Document>
    Document* openDocument(Document*& slot, Document* made, const char* fileName, bool defaultsAfterLoad);
    // Points the open documents at the files of the current folder.
    void retargetDocuments();
    void closeDocuments();
    BaseString* generalText(const char* keyPath);
    BaseNumber* wbNumber(const char* keyPath);
    void setGeneralValue(BaseObject* value, const char* keyPath);
    void setUnitsChoice(const char* chosen, const char* other, bool value);
    void setWBNumber(double value, const char* keyPath);

    BaseString* folderPath_ = nullptr;
    BaseString* listFolderPath_ = nullptr;
    AircraftProfile* general_ = nullptr;
    WBAircraftProfile* wb_ = nullptr;
    ATCAircraftProfile* atc_ = nullptr;
    UnitsAircraftProfile* units_ = nullptr;
};
