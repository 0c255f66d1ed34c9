#include "pelindor/aircraft/AircraftInfo.h"

#include <cstring>
#include <string>

#include "pelindor/aircraft/ATCAircraftProfile.h"
#include "pelindor/aircraft/AircraftProfile.h"
#include "pelindor/aircraft/UnitsAircraftProfile.h"
#include "pelindor/aircraft/WBAircraftProfile.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/Base64.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/files/BaseFile.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

constexpr const char* kArea = "pelindor.aircraft";
// A longer call sign is cut to this many bytes to stay a valid file name.
constexpr uint32_t kMaxFolderNameBytes = 100;
// The largest side of an imported picture, in pixels.
constexpr uint32_t kMaxImageSide = 4096;
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t bigEndianWord(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

// The export data as a dictionary whose values have the kinds a profile
// needs, or null.
BaseDictionary* profileDictionary(BaseBuffer* buffer)
{
    auto* data = dynamic_cast<BaseDictionary*>(BaseObject::objectWithBuffer(buffer, nullptr));
    if (!data)
        return nullptr;
    for (const char* key : {"general", "WB", "units"}) {
        const BaseObject* value = data->objectForCStringKey(key);
        if (value && !dynamic_cast<const BaseDictionary*>(value))
            return nullptr;
    }
    const auto* general = dynamic_cast<const BaseDictionary*>(data->objectForCStringKey("general"));
    const BaseObject* callsign = BaseDictionary::objectForCStringKey(general, "callsign");
    if (callsign && !dynamic_cast<const BaseString*>(callsign))
        return nullptr;
    const BaseObject* image = data->objectForCStringKey(AircraftInfo::kImageDataKey);
    if (image && !dynamic_cast<const BaseString*>(image))
        return nullptr;
    return data;
}

// The decoded picture of the export data; null when there is none and,
// through `refused`, whether a picture was there but not acceptable.
BaseBuffer* importedImage(const BaseDictionary* data, bool& refused)
{
    refused = false;
    const auto* text = dynamic_cast<const BaseString*>(data->objectForCStringKey(AircraftInfo::kImageDataKey));
    if (!text)
        return nullptr;
    // Base64 carries 3 bytes in 4 characters; a longer text cannot be a
    // picture within the limit, so it is not decoded at all.
    if (text->length() / 4 * 3 > AircraftInfo::kMaxImageBytes + 3) {
        refused = true;
        return nullptr;
    }
    BaseBuffer* bytes = base64DecodeString(text);
    refused = !AircraftInfo::isAcceptedImage(bytes);
    return refused ? nullptr : bytes;
}

// Replaces the top-level entry of the document with the imported one,
// fills in the defaults and saves.
bool mergeImported(AircraftProfile* profile, const char* root, BaseObject* value)
{
    if (!profile)
        return false;
    BaseCollectionLocker locker(profile);
    if (value)
        profile->content()->setObjectForCStringKey(value, root);
    profile->writeDefaults(false);
    return profile->save();
}

} // namespace

AircraftInfo::AircraftInfo(BaseString* folderPath) : folderPath_(retain(folderPath)) {}

AircraftInfo::~AircraftInfo()
{
    closeDocuments();
    release(folderPath_);
    release(listFolderPath_);
}

AircraftInfo* AircraftInfo::infoAtPath(BaseString* folderPath)
{
    if (!folderPath)
        return nullptr;
    auto* info = new (0) AircraftInfo(folderPath);
    if (!info->generalProfile())
        return nullptr;
    info->wbProfile();
    return info;
}

AircraftInfo* AircraftInfo::emptyInfoAtPath(BaseString* folderPath)
{
    if (!folderPath)
        return nullptr;
    if (BaseFile::existsAtPath(folderPath) && !BaseFile::removeItemAtPath(folderPath, BaseFileRemoveRecursive))
        Diagnostics::reportFormat(Diagnostics::Level::warning, kArea, "Cannot empty the aircraft folder %s",
                                  folderPath->cString());
    if (!BaseFile::createDirectoryAtPath(folderPath, true))
        return nullptr;
    return new (0) AircraftInfo(folderPath);
}

// ---- documents ----------------------------------------------------------------

template <class Document>
Document* AircraftInfo::openDocument(Document*& slot, Document* made, const char* fileName, bool defaultsAfterLoad)
{
    if (slot || !folderPath_ || !BaseFile::existsAtPath(folderPath_)) {
        release(made);
        return slot;
    }
    slot = made;
    BaseString* path = folderPath_->stringByAppendingPathComponent(fileName);
    slot->setPath(path);
    if (!BaseFile::existsAtPath(path))
        slot->writeDefaults(true);
    else if (slot->load()) {
        if (defaultsAfterLoad)
            slot->writeDefaults(false);
    } else {
        // An unreadable file counts as one whose keys are all missing.
        slot->writeDefaults(true);
    }
    if (!slot->save())
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "Cannot write %s", path->cString());
    return slot;
}

AircraftProfile* AircraftInfo::generalProfile()
{
    if (!general_ && folderPath_ && !BaseFile::existsAtPath(folderPath_)
        && !BaseFile::createDirectoryAtPath(folderPath_, true))
        return nullptr;
    return general_ ? general_ : openDocument(general_, new AircraftProfile(), kGeneralFileName, true);
}

WBAircraftProfile* AircraftInfo::wbProfile()
{
    if (wb_)
        return wb_;
    UnitsAircraftProfile* units = unitsProfile();
    if (openDocument(wb_, new WBAircraftProfile(true), kWBFileName, true))
        wb_->setUnitsProfile(units);
    return wb_;
}

UnitsAircraftProfile* AircraftInfo::unitsProfile()
{
    return units_ ? units_ : openDocument(units_, new UnitsAircraftProfile(), kUnitsFileName, true);
}

ATCAircraftProfile* AircraftInfo::atcProfile()
{
    return atc_ ? atc_ : openDocument(atc_, new ATCAircraftProfile(), kATCFileName, false);
}

BaseString* AircraftInfo::imagePath() const
{
    return folderPath_ ? folderPath_->stringByAppendingPathComponent(kImageFileName) : nullptr;
}

void AircraftInfo::retargetDocuments()
{
    const std::pair<AircraftProfile*, const char*> documents[] = {
        {general_, kGeneralFileName}, {wb_, kWBFileName}, {units_, kUnitsFileName}, {atc_, kATCFileName}};
    for (const auto& [document, fileName] : documents)
        if (document)
            document->setPath(folderPath_->stringByAppendingPathComponent(fileName));
}

void AircraftInfo::closeDocuments()
{
    release(general_);
    release(wb_);
    release(atc_);
    release(units_);
    general_ = nullptr;
    wb_ = nullptr;
    atc_ = nullptr;
    units_ = nullptr;
}

// ---- values ---------------------------------------------------------------------

BaseString* AircraftInfo::generalText(const char* keyPath)
{
    AircraftProfile* general = generalProfile();
    return general ? dynamic_cast<BaseString*>(general->valueAtPath(keyPath)) : nullptr;
}

BaseNumber* AircraftInfo::wbNumber(const char* keyPath)
{
    WBAircraftProfile* wb = wbProfile();
    return wb ? dynamic_cast<BaseNumber*>(wb->valueAtPath(keyPath)) : nullptr;
}

BaseString* AircraftInfo::callsign() { return generalText("general.callsign"); }
BaseString* AircraftInfo::manufacturer() { return generalText("general.manufacturer"); }
BaseString* AircraftInfo::model() { return generalText("general.model"); }
BaseString* AircraftInfo::notes() { return generalText("general.notes"); }
BaseString* AircraftInfo::widgetSymbol() { return generalText("general.aircraft_widget_symbol"); }
BaseString* AircraftInfo::widgetColor() { return generalText("general.aircraft_widget_color"); }

BaseString* AircraftInfo::makeAndModel()
{
    BaseString* maker = manufacturer();
    BaseString* type = model();
    if (maker && type)
        return BaseString::stringWithFormat("%S %S", maker, type);
    return maker ? maker : type;
}

BaseNumber* AircraftInfo::cruiseSpeedMps()
{
    AircraftProfile* general = generalProfile();
    return general ? dynamic_cast<BaseNumber*>(general->valueAtPath("general.standard_cruise_speed_mps")) : nullptr;
}

BaseNumber* AircraftInfo::cruiseSpeedKts()
{
    BaseNumber* mps = cruiseSpeedMps();
    return mps ? new (0) BaseNumber(mps->doubleValue() * kKnotsPerMetrePerSecond) : nullptr;
}

BaseNumber* AircraftInfo::fuelFlow()
{
    AircraftProfile* general = generalProfile();
    UnitsAircraftProfile* units = unitsProfile();
    const auto* stored = general ? dynamic_cast<BaseNumber*>(
                                       general->valueAtPath("general.fuel_flow_at_standard_power_settings"))
                                 : nullptr;
    if (!stored || !units)
        return nullptr;
    auto* flow = new (0) BaseNumber(stored->doubleValue());
    units->convertFuel(flow, false);
    return flow;
}

BaseString* AircraftInfo::fuelFlowText(int decimals)
{
    BaseNumber* flow = fuelFlow();
    if (!flow)
        return nullptr;
    BaseString* format = BaseString::stringWithFormat("%s%df", "%.0", decimals);
    return BaseString::stringWithFormat(format->cString(), flow->doubleValue());
}

BaseString* AircraftInfo::fuelConsumptionText(double seconds)
{
    BaseNumber* flow = fuelFlow();
    if (!flow || seconds < 0)
        return nullptr;
    return BaseString::stringWithFormat("%.02f %s", seconds * flow->doubleValue() / 3600.0, fuelUnitText());
}

bool AircraftInfo::isFuelVolumetric()
{
    UnitsAircraftProfile* units = unitsProfile();
    return !(units && units->boolAtPath("units.fuel.mass.~selected"));
}

const char* AircraftInfo::fuelUnitText()
{
    UnitsAircraftProfile* units = unitsProfile();
    if (!isFuelVolumetric())
        return units->boolAtPath("units.fuel.mass.1_unit.lbs") ? "lb" : "kg";
    return units && units->boolAtPath("units.fuel.volume.1_unit.gallons") ? "gal" : "l";
}

const char* AircraftInfo::fuelFlowUnitKey()
{
    UnitsAircraftProfile* units = unitsProfile();
    if (!isFuelVolumetric())
        return units->boolAtPath("units.fuel.mass.1_unit.lbs") ? "lbs_per_h_short" : "kgs_per_h_short";
    return units && units->boolAtPath("units.fuel.volume.1_unit.gallons") ? "gallons_per_h_short"
                                                                            : "liters_per_h_short";
}

namespace {

constexpr const char* kFuelTypePaths[] = {
    "units.fuel.volume.2_type.avgas",    "units.fuel.volume.2_type.avgasUL91", "units.fuel.volume.2_type.mogas",
    "units.fuel.volume.2_type.mogasE10", "units.fuel.volume.2_type.jet",
};

} // namespace

int AircraftInfo::fuelType()
{
    UnitsAircraftProfile* units = unitsProfile();
    for (int type = 0; units && type < 5; ++type)
        if (units->boolAtPath(kFuelTypePaths[type]))
            return type;
    return 0;
}

const char* AircraftInfo::weightUnitText()
{
    UnitsAircraftProfile* units = unitsProfile();
    return units && units->boolAtPath("units.weightArm.weight.lbs") ? "lb" : "kg";
}

const char* AircraftInfo::armUnitText()
{
    UnitsAircraftProfile* units = unitsProfile();
    return units && units->boolAtPath("units.weightArm.arm.inches") ? "in" : "cm";
}

BaseNumber* AircraftInfo::emptyArm() { return wbNumber("WB.empty.arm"); }
BaseNumber* AircraftInfo::emptyWeight() { return wbNumber("WB.empty.weight"); }
BaseNumber* AircraftInfo::maxLandingWeight() { return wbNumber("WB.limits.maxWeight.landingWeight"); }
BaseNumber* AircraftInfo::maxTakeOffWeight() { return wbNumber("WB.limits.maxWeight.takeOffWeight"); }

// ---- values written -----------------------------------------------------------

void AircraftInfo::setGeneralValue(BaseObject* value, const char* keyPath)
{
    if (AircraftProfile* general = generalProfile())
        general->setValueAtPath(value, keyPath);
}

void AircraftInfo::setCallsign(BaseString* text) { setGeneralValue(text, "general.callsign"); }
void AircraftInfo::setManufacturer(BaseString* text) { setGeneralValue(text, "general.manufacturer"); }
void AircraftInfo::setModel(BaseString* text) { setGeneralValue(text, "general.model"); }
void AircraftInfo::setNotes(BaseString* text) { setGeneralValue(text, "general.notes"); }
void AircraftInfo::setWidgetSymbol(BaseString* text) { setGeneralValue(text, "general.aircraft_widget_symbol"); }
void AircraftInfo::setWidgetColor(BaseString* text) { setGeneralValue(text, "general.aircraft_widget_color"); }

void AircraftInfo::setCruiseSpeedMps(double speed)
{
    setGeneralValue(new (0) BaseNumber(speed), "general.standard_cruise_speed_mps");
}

void AircraftInfo::setCruiseSpeedKts(double speed) { setCruiseSpeedMps(speed / kKnotsPerMetrePerSecond); }

void AircraftInfo::setFuelFlow(double flow)
{
    UnitsAircraftProfile* units = unitsProfile();
    if (!units)
        return;
    auto* stored = new (0) BaseNumber(flow);
    units->convertFuel(stored, true);
    setGeneralValue(stored, "general.fuel_flow_at_standard_power_settings");
}

void AircraftInfo::setUnitsChoice(const char* chosen, const char* other, bool value)
{
    UnitsAircraftProfile* units = unitsProfile();
    if (!units)
        return;
    units->setValueAtPath(new (0) BaseNumber(value), chosen);
    units->setValueAtPath(new (0) BaseNumber(!value), other);
}

void AircraftInfo::setFuelVolumetric(bool volumetric)
{
    setUnitsChoice("units.fuel.volume.~selected", "units.fuel.mass.~selected", volumetric);
}

void AircraftInfo::setFuelMassUnitLbs(bool pounds)
{
    setUnitsChoice("units.fuel.mass.1_unit.lbs", "units.fuel.mass.1_unit.kgs", pounds);
}

void AircraftInfo::setFuelVolumeUnitGallons(bool gallons)
{
    setUnitsChoice("units.fuel.volume.1_unit.gallons", "units.fuel.volume.1_unit.liters", gallons);
}

void AircraftInfo::setFuelType(int type)
{
    UnitsAircraftProfile* units = unitsProfile();
    if (!units || type < 0 || type > 4)
        return;
    for (int i = 0; i < 5; ++i)
        units->setValueAtPath(new (0) BaseNumber(i == type), kFuelTypePaths[i]);
}

void AircraftInfo::setWeightUnitLbs(bool pounds)
{
    setUnitsChoice("units.weightArm.weight.lbs", "units.weightArm.weight.kgs", pounds);
}

void AircraftInfo::setArmUnitInches(bool inches)
{
    setUnitsChoice("units.weightArm.arm.inches", "units.weightArm.arm.centimeters", inches);
}

void AircraftInfo::setWBNumber(double value, const char* keyPath)
{
    if (WBAircraftProfile* wb = wbProfile())
        wb->setValueAtPath(new (0) BaseNumber(value), keyPath);
}

void AircraftInfo::setEmptyArm(double value) { setWBNumber(value, "WB.empty.arm"); }
void AircraftInfo::setEmptyWeight(double value) { setWBNumber(value, "WB.empty.weight"); }
void AircraftInfo::setMaxLandingWeight(double value) { setWBNumber(value, "WB.limits.maxWeight.landingWeight"); }
void AircraftInfo::setMaxTakeOffWeight(double value) { setWBNumber(value, "WB.limits.maxWeight.takeOffWeight"); }

// ---- storage ----------------------------------------------------------------------

bool AircraftInfo::commitChangesToStorage()
{
    AircraftProfile* documents[] = {generalProfile(), wbProfile(), unitsProfile()};
    bool saved = true;
    for (AircraftProfile* document : documents)
        saved = document && document->save() && saved;
    return saved;
}

void AircraftInfo::saveAircraft(BaseString* listFolder)
{
    BaseString* name = folderNameForCallsign(callsign());
    if (!name || !listFolder || !folderPath_)
        return;
    BaseString* list = listFolder->copy(0);
    release(listFolderPath_);
    listFolderPath_ = list;

    BaseString* listPrefix = BaseString::stringWithFormat("%S/", list);
    BaseString* parent = folderPath_->stringByDeletingLastPathComponent();
    BaseString* newName = nullptr;
    if (folderPath_->hasPrefixString(listPrefix)) {
        if (folderPath_->lastPathComponent(1)->view() != name->view())
            newName = uniqueFolderName(name, parent);
    } else {
        newName = uniqueFolderName(name, list);
        parent = list;
    }
    if (newName) {
        BaseString* newPath = parent->stringByAppendingPathComponent(newName);
        if (!BaseFile::createDirectoryAtPath(parent, true) || !BaseFile::moveItem(folderPath_, newPath)) {
            Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "Cannot move the aircraft folder %s to %s",
                                      folderPath_->cString(), newPath->cString());
            return;
        }
        setRetained(folderPath_, newPath);
        setCallsign(newName);
        retargetDocuments();
    }
    NotificationCenter::defaultCenter()->postNotification(
        BaseString::constantString(kCurrentAircraftDidChangeNotification), nullptr, nullptr, nullptr);
}

void AircraftInfo::deleteAircraft()
{
    if (folderPath_ && !BaseFile::removeItemAtPath(folderPath_, BaseFileRemoveRecursive))
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "Cannot delete the aircraft folder %s",
                                  folderPath_->cString());
    closeDocuments();
    release(folderPath_);
    folderPath_ = nullptr;
}

BaseBuffer* AircraftInfo::exportToData(BaseString* imageBase64)
{
    auto* exported = new (0) BaseDictionary();
    AircraftProfile* documents[] = {generalProfile(), wbProfile(), unitsProfile()};
    for (AircraftProfile* document : documents) {
        if (!document)
            continue;
        BaseCollectionLocker locker(document);
        exported->addEntriesFromDictionary(document->content());
    }
    if (imageBase64)
        exported->setObjectForCStringKey(imageBase64, kImageDataKey);
    return exported->serialize(BaseFormatJSON);
}

AircraftInfo* AircraftInfo::importFromData(BaseBuffer* buffer, BaseString* listFolder, BaseString* tempFolder)
{
    BaseDictionary* data = buffer ? profileDictionary(buffer) : nullptr;
    if (!data)
        return nullptr;
    bool refused = false;
    BaseBuffer* image = importedImage(data, refused);
    if (refused)
        return nullptr;

    AircraftInfo* info = emptyInfoAtPath(tempFolder);
    if (!info)
        return nullptr;
    if (image && !image->writeToFile(info->imagePath(), BaseFormatBinary))
        return nullptr;
    auto* general = dynamic_cast<BaseDictionary*>(data->objectForCStringKey("general"));
    if (!mergeImported(info->wbProfile(), "WB", data->objectForCStringKey("WB"))
        || !mergeImported(info->unitsProfile(), "units", data->objectForCStringKey("units")))
        return nullptr;
    // The call sign names the folder: it is stored as the folder name it gives.
    if (AircraftProfile* profile = info->generalProfile()) {
        BaseCollectionLocker locker(profile);
        if (general)
            profile->content()->setObjectForCStringKey(general, "general");
        BaseString* name = folderNameForCallsign(BaseDictionary::stringForCStringKey(general, "callsign", nullptr));
        profile->setValueAtPath(name ? name : BaseString::constantString(""), "general.callsign");
    }
    if (!mergeImported(info->generalProfile(), "general", nullptr))
        return nullptr;
    info->wbProfile()->setUnitsProfile(info->unitsProfile());
    info->saveAircraft(listFolder);
    return info;
}

BaseString* AircraftInfo::uniqueFolderName(BaseString* name, BaseString* parentFolder)
{
    if (!BaseFile::existsAtPath(parentFolder->stringByAppendingPathComponent(name)))
        return name;
    for (int i = 1;; ++i) {
        BaseString* candidate = BaseString::stringWithFormat("%S_%i", name, i);
        if (!BaseFile::existsAtPath(parentFolder->stringByAppendingPathComponent(candidate)))
            return candidate;
    }
}

BaseString* AircraftInfo::folderNameForCallsign(const BaseString* callsign)
{
    if (!callsign)
        return nullptr;
    std::string name(callsign->view());
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '_';
    name.erase(0, name.find_first_not_of('.'));
    if (name.size() > kMaxFolderNameBytes) {
        // Cut before a UTF-8 continuation byte, never inside a character.
        size_t end = kMaxFolderNameBytes;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
        name.resize(end);
    }
    if (name.empty())
        return nullptr;
    return new (0) BaseString(name.data(), static_cast<int>(name.size()));
}

bool AircraftInfo::isAcceptedImage(const BaseBuffer* bytes)
{
    // Signature, then the IHDR chunk's width and height before anything is decoded.
    if (!bytes || bytes->length() > kMaxImageBytes || bytes->length() < 33
        || std::memcmp(bytes->bytes(), kPngSignature, sizeof kPngSignature) != 0
        || std::memcmp(bytes->bytes() + 12, "IHDR", 4) != 0)
        return false;
    const uint32_t width = bigEndianWord(bytes->bytes() + 16);
    const uint32_t height = bigEndianWord(bytes->bytes() + 20);
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    auto* image = new BaseImage();
    const bool decoded = image->loadFromData(bytes);
    release(image);
    return decoded;
}
