/*
 * Gives the application a Foundation-style view of AircraftInfo. Each Aircraft holds one info;
 * getters turn its Base strings and numbers into NSString and NSNumber, and setters convert the
 * other way and pass the value on. State shared by the whole class holds the list folder, the
 * loaded default aircraft and the section titles. The list folder must be set before a default
 * aircraft can be loaded or data imported. Base objects made along the way belong to a local
 * autorelease pool, so results are converted before that pool closes.
 */
#include "app/aircraft/Aircraft.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "app/aircraft/AircraftInterfaceFiles.h"
#include "pelindor/aircraft/AircraftInfo.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/CGImage.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIScreen.h"
#include "qlx/bridge/BaseStringBridge.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/Base64.h"
#include "qlx/files/BaseFile.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// One set for all aircraft, read and written without a lock, so its users have to stay on one
// thread.
struct ClassState {
    Ref<NSString> listPath;
    Ref<Aircraft> defaultAircraft;
    Ref<NSArray> sections;
};

ClassState& state()
{
    // Built at the first call, so static objects of other files may use it whatever order they are
    // initialized in.
    static ClassState shared;
    return shared;
}

// A missing value stays null and does not become zero, so callers can tell "not set" from 0.
Ref<NSNumber> number(const BaseNumber* value) { return value ? nsNumberFromBaseNumber(value) : nullptr; }
// Each caller here has an autorelease pool open when it calls this; a new caller should open one
// too.
BaseString* base(const NSString* string) { return string ? BaseStringBridge::fromNSString(string) : nullptr; }

// Upper case, then the characters outside A-Z and 0-9 taken off both ends.
Ref<NSString> icaoForm(const NSString* value)
{
    if (!value)
        return nullptr;
    const std::string upper = value->uppercaseString()->text();
    constexpr std::string_view kept = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
    const size_t first = upper.find_first_of(kept);
    // Text without a single letter or digit, such as "--", gives an empty string, while null gave
    // null above. Past this point find_last_of is sure to find something.
    if (first == std::string::npos)
        return NSString::stringWithUTF8String("");
    const size_t last = upper.find_last_of(kept);
    // For " PA-28 " first is 1 and last is 5, so five characters are kept: "PA-28". The dash stays
    // because only the ends are trimmed.
    return NSString::stringWithUTF8String(upper.substr(first, last - first + 1).c_str());
}

} // namespace

// The reference taken here, given back by the destructor, keeps the info alive after the pool of
// the creating method has closed.
Aircraft::Aircraft(AircraftInfo* info) : info_(BaseObject::retain(info)) {}

Aircraft::~Aircraft() { BaseObject::release(info_); }

// ---- the class ------------------------------------------------------------------

void Aircraft::setAircraftListPath(Ref<NSString> path) { state().listPath = std::move(path); }

NSString* Aircraft::aircraftListPath() { return state().listPath.get(); }

// The name is that of an entry in the list folder, not a full path: getDefaultAircraft appends it
// to the list path. Null removes the choice.
void Aircraft::setDefaultAircraft(const NSString* name)
{
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    Ref<NSString> key = NSString::stringWithUTF8String(kDefaultAircraftKey);
    if (name)
        defaults->setObject(Ref<NSObject>(const_cast<NSString*>(name)), key);
    else
        defaults->removeObjectForKey(key.get());
    (void)defaults->synchronize();
    // Must come before the notification: observers are called at once, and one that asks for the
    // default aircraft would otherwise get the old one.
    state().defaultAircraft.reset();
    // The map takes its aircraft symbol again on this.
    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::stringWithUTF8String(AircraftInfo::kDefaultAircraftDidChangeNotification), nullptr, nullptr);
}

Ref<Aircraft> Aircraft::getDefaultAircraft()
{
    // The loaded object is handed out again until setDefaultAircraft drops it, so callers share
    // one instance and see each other's changes.
    if (state().defaultAircraft)
        return state().defaultAircraft;
    Ref<NSObject> stored =
        NSUserDefaults::standardUserDefaults()->objectForKey(NSString::stringWithUTF8String(kDefaultAircraftKey).get());
    // A stored value that is not a string counts as no choice.
    auto* name = dynamic_cast<NSString*>(stored.get());
    if (!name || !state().listPath)
        return nullptr;
    // A failed load leaves null here, so the next call tries again.
    state().defaultAircraft = aircraftAtPath(state().listPath->stringByAppendingPathComponent(name).get());
    return state().defaultAircraft;
}

Ref<Aircraft> Aircraft::aircraftAtPath(const NSString* path)
{
    BaseAutoreleasePool pool;
    AircraftInfo* info = AircraftInfo::infoAtPath(base(path));
    // The new Aircraft retains the info while the pool is still open. Null means there was no info
    // to be had at the path.
    return info ? Ref<Aircraft>(new Aircraft(info)) : nullptr;
}

Ref<NSString> Aircraft::temporaryAircraftPath()
{
    BaseAutoreleasePool pool;
    return nsStringFromBaseString(
        StoragePaths::subfolderPath(BaseString::constantString(kTemporaryFolderName), StoragePaths::tempPath(), 1), true);
}

Ref<Aircraft> Aircraft::temporaryAircraft()
{
    BaseAutoreleasePool pool;
    // The path is put together from the same parts at each call, so two temporary aircraft would
    // share one folder.
    AircraftInfo* info = AircraftInfo::emptyInfoAtPath(base(temporaryAircraftPath().get()));
    return info ? Ref<Aircraft>(new Aircraft(info)) : nullptr;
}

bool Aircraft::moveAircraftAtPath(const NSString* from, const NSString* to)
{
    BaseAutoreleasePool pool;
    return BaseFile::moveItem(base(from), base(to));
}

Ref<Aircraft> Aircraft::importFromData(const NSData* data)
{
    // The imported aircraft goes to the list folder, so nothing can be imported before
    // setAircraftListPath.
    if (!data || !state().listPath)
        return nullptr;
    BaseAutoreleasePool pool;
    auto* buffer = new (0) BaseBuffer(data->bytes(), static_cast<uint32_t>(data->length()));
    AircraftInfo* info =
        AircraftInfo::importFromData(buffer, base(state().listPath.get()), base(temporaryAircraftPath().get()));
    return info ? Ref<Aircraft>(new Aircraft(info)) : nullptr;
}

Ref<NSArray> Aircraft::sections()
{
    if (!state().sections) {
        // countForSection compares against these very titles, so a title changed here must be
        // changed there too. It also knows "ATC information", which is not listed.
        auto list = NSMutableArray::arrayWithCapacity(4);
        for (const char* name : {"General information", "Units", "Cruise information", "Weight and Balance"})
            list->addObject(NSString::stringWithUTF8String(name));
        state().sections = list;
    }
    return state().sections;
}

// ---- documents ----------------------------------------------------------------------

AircraftProfile* Aircraft::generalProfile() const { return info_->generalProfile(); }
WBAircraftProfile* Aircraft::wbProfile() const { return info_->wbProfile(); }
ATCAircraftProfile* Aircraft::atcProfile() const { return info_->atcProfile(); }
UnitsAircraftProfile* Aircraft::unitsProfile() const { return info_->unitsProfile(); }

// ---- values -------------------------------------------------------------------------

Ref<NSString> Aircraft::savePath() const { return nsStringFromBaseString(info_->folderPath(), true); }

Ref<NSString> Aircraft::imagePath() const
{
    BaseAutoreleasePool pool;
    return nsStringFromBaseString(info_->imagePath(), true);
}

Ref<UIImage> Aircraft::image() const
{
    Ref<NSString> path = imagePath();
    // Both a missing path and a file that cannot be read lead to the placeholder.
    Ref<UIImage> picture = path ? UIImage::imageWithContentsOfFile(path->text()) : nullptr;
    return picture ? picture : UIImage::imageNamed("placeholder");
}

Ref<UIImage> Aircraft::imageSelected() const
{
    Ref<UIImage> picture = image();
    // Scales to a height of 320 and keeps the proportions: 640 by 480 becomes about 427 by 320. A
    // missing picture or a height of zero gives width 0 instead of a division by zero.
    const double width = picture && picture->size().height > 0
                             ? picture->size().width * 320 / picture->size().height
                             : 0;
    // Sizes are in points and the screen's scale sets the pixels. The context is not opaque, so
    // transparent parts stay transparent.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, 320), false, UIScreen::mainScreen()->scale());
    if (picture)
        picture->drawInRect(CGRectMake(0, 0, width, 320));
    // Drawn after the picture so that it lies on top, in the upper left corner.
    if (Ref<UIImage> check = UIImage::imageNamed("checkmark_green"))
        check->drawInRect(CGRectMake(0, 0, 128, 128));
    // Has to be taken before the context ends, since ending it discards the drawing.
    Ref<UIImage> composed = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return composed;
}

Ref<NSString> Aircraft::identifier() const { return nsStringFromBaseString(info_->callsign(), true); }
// Worked out from the identifier at each call, so it follows setIdentifier without being stored.
Ref<NSString> Aircraft::atcIdentifier() const { return icaoForm(identifier().get()); }
Ref<NSString> Aircraft::atcType() const { return icaoForm(model().get()); }
Ref<NSString> Aircraft::manufacturer() const { return nsStringFromBaseString(info_->manufacturer(), true); }
Ref<NSString> Aircraft::model() const { return nsStringFromBaseString(info_->model(), true); }
Ref<NSString> Aircraft::notes() const { return nsStringFromBaseString(info_->notes(), true); }
Ref<NSString> Aircraft::widgetSymbol() const { return nsStringFromBaseString(info_->widgetSymbol(), true); }
Ref<NSString> Aircraft::widgetColor() const { return nsStringFromBaseString(info_->widgetColor(), true); }

Ref<NSString> Aircraft::makeAndModel() const
{
    BaseAutoreleasePool pool;
    return nsStringFromBaseString(info_->makeAndModel(), true);
}

Ref<NSNumber> Aircraft::cruiseSpeedInMps() const { return number(info_->cruiseSpeedMps()); }

Ref<NSNumber> Aircraft::cruiseSpeedInKts() const
{
    BaseAutoreleasePool pool;
    // The NSNumber is made while the pool still holds the Base number it is made from.
    return number(info_->cruiseSpeedKts());
}

bool Aircraft::isFuelVolumetric() const { return info_->isFuelVolumetric(); }
int Aircraft::fuelType() const { return info_->fuelType(); }
// The unit getters return localized text, which is for display and not for comparing units.
Ref<NSString> Aircraft::fuelFlowUnit() const { return AircraftInterfaceFiles::localized(info_->fuelFlowUnitKey()); }
Ref<NSString> Aircraft::fuelUnit() const { return AircraftInterfaceFiles::localized(info_->fuelUnitText()); }
Ref<NSString> Aircraft::weightUnit() const { return AircraftInterfaceFiles::localized(info_->weightUnitText()); }
Ref<NSString> Aircraft::armUnit() const { return AircraftInterfaceFiles::localized(info_->armUnitText()); }
Ref<NSNumber> Aircraft::emptyArm() const { return number(info_->emptyArm()); }
Ref<NSNumber> Aircraft::emptyWeight() const { return number(info_->emptyWeight()); }
Ref<NSNumber> Aircraft::maxLandingWeight() const { return number(info_->maxLandingWeight()); }
Ref<NSNumber> Aircraft::maxTakeOffWeight() const { return number(info_->maxTakeOffWeight()); }

Ref<NSNumber> Aircraft::fuelFlowInCurrentUnits() const
{
    BaseAutoreleasePool pool;
    // The number carries no unit; fuelFlowUnit gives the text that belongs with it.
    return number(info_->fuelFlow());
}

Ref<NSString> Aircraft::fuelFlowInfo(int decimals) const
{
    BaseAutoreleasePool pool;
    return nsStringFromBaseString(info_->fuelFlowText(decimals), true);
}

Ref<NSString> Aircraft::fuelConsumptionInfoForTime(double seconds) const
{
    BaseAutoreleasePool pool;
    return nsStringFromBaseString(info_->fuelConsumptionText(seconds), true);
}

int Aircraft::countForSection(const NSString* section) const
{
    // A null section becomes an empty title, which matches no case below.
    const std::string name = section ? section->text() : "";
    if (name == "General information")
        return 2;
    if (name == "Weight and Balance" || name == "Units" || name == "Cruise information" || name == "ATC information")
        return 1;
    // contentForSection gives null for any section, so an unknown title counts 0 rows.
    Ref<NSArray> content = contentForSection(section);
    return content ? static_cast<int>(content->count()) : 0;
}

Ref<NSArray> Aircraft::contentForSection(const NSString*) const { return nullptr; }

// ---- values written -----------------------------------------------------------------

void Aircraft::setIdentifier(const NSString* value)
{
    BaseAutoreleasePool pool;
    // Null is passed on as null, not as an empty string; the other text setters do the same.
    info_->setCallsign(base(value));
}

void Aircraft::setManufacturer(const NSString* value)
{
    BaseAutoreleasePool pool;
    info_->setManufacturer(base(value));
}

void Aircraft::setModel(const NSString* value)
{
    BaseAutoreleasePool pool;
    info_->setModel(base(value));
}

void Aircraft::setNotes(const NSString* value)
{
    BaseAutoreleasePool pool;
    info_->setNotes(base(value));
}

void Aircraft::setWidgetSymbol(const NSString* value)
{
    BaseAutoreleasePool pool;
    info_->setWidgetSymbol(base(value));
}

void Aircraft::setWidgetColor(const NSString* value)
{
    BaseAutoreleasePool pool;
    info_->setWidgetColor(base(value));
}

void Aircraft::setCruiseSpeedKts(double speed)
{
    BaseAutoreleasePool pool;
    // The value goes on unconverted, so it must be in knots; setCruiseSpeedMps takes metres per
    // second.
    info_->setCruiseSpeedKts(speed);
}

void Aircraft::setCruiseSpeedMps(double speed)
{
    BaseAutoreleasePool pool;
    info_->setCruiseSpeedMps(speed);
}

void Aircraft::setFuelFlow(double flow)
{
    BaseAutoreleasePool pool;
    info_->setFuelFlow(flow);
}

void Aircraft::setFuelVolumetric(bool volumetric)
{
    BaseAutoreleasePool pool;
    info_->setFuelVolumetric(volumetric);
}

// The flag is true for pounds. The unit setters below work alike: true picks the unit the
// parameter is named after.
void Aircraft::setFuelMassUnit(bool pounds)
{
    BaseAutoreleasePool pool;
    info_->setFuelMassUnitLbs(pounds);
}

void Aircraft::setFuelVolumeUnit(bool gallons)
{
    BaseAutoreleasePool pool;
    info_->setFuelVolumeUnitGallons(gallons);
}

void Aircraft::setFuelType(int type)
{
    BaseAutoreleasePool pool;
    info_->setFuelType(type);
}

void Aircraft::setWeightUnit(bool pounds)
{
    BaseAutoreleasePool pool;
    info_->setWeightUnitLbs(pounds);
}

void Aircraft::setArmUnit(bool inches)
{
    BaseAutoreleasePool pool;
    info_->setArmUnitInches(inches);
}

void Aircraft::setEmptyArm(double value)
{
    BaseAutoreleasePool pool;
    info_->setEmptyArm(value);
}

void Aircraft::setEmptyWeight(double value)
{
    BaseAutoreleasePool pool;
    info_->setEmptyWeight(value);
}

void Aircraft::setMaxLandingWeight(double value)
{
    BaseAutoreleasePool pool;
    info_->setMaxLandingWeight(value);
}

void Aircraft::setMaxTakeOffWeight(double value)
{
    BaseAutoreleasePool pool;
    info_->setMaxTakeOffWeight(value);
}

// ---- storage ----------------------------------------------------------------------------

bool Aircraft::commitChangesToStorage()
{
    BaseAutoreleasePool pool;
    return info_->commitChangesToStorage();
}

void Aircraft::saveAircraft()
{
    BaseAutoreleasePool pool;
    // The list folder comes from the class, so setAircraftListPath has to be called first;
    // otherwise the info is given a null folder.
    info_->saveAircraft(base(state().listPath.get()));
}

void Aircraft::deleteAircraft()
{
    BaseAutoreleasePool pool;
    info_->deleteAircraft();
    // Compares objects, not names: only the instance handed out by getDefaultAircraft counts as
    // the default here.
    if (state().defaultAircraft.get() != this)
        return;
    // Also drops the cached reference, which may be the last one to this object, so nothing after
    // this line may touch its members.
    setDefaultAircraft(nullptr);
    NotificationCenter::defaultCenter()->postNotification(
        BaseString::constantString(AircraftInfo::kCurrentAircraftDidChangeNotification), nullptr, nullptr, nullptr);
}

Ref<NSData> Aircraft::exportToData() const
{
    // Holds the path, buffer and text made below until the NSData has been built from them.
    BaseAutoreleasePool pool;
    BaseString* imageBase64 = nullptr;
    // The picture is written again as PNG, whatever form the file has.
    Ref<NSString> path = imagePath();
    // Reads the file itself instead of calling image(), which would put the placeholder into the
    // export of an aircraft without a picture.
    if (Ref<UIImage> picture = path ? UIImage::imageWithContentsOfFile(path->text()) : nullptr) {
        // A unique name keeps two exports from writing to the same file.
        BaseString* pngPath = BaseFile::uniqueFilePath(StoragePaths::tempPath(), BaseString::constantString("export"),
                                                       BaseString::constantString("png"));
        // If writing fails, imageBase64 stays null and the export goes on without a picture.
        if (picture->writePNG(pngPath->cString())) {
            // The file is read and encoded before it is removed; the text no longer needs it.
            imageBase64 = base64EncodeBuffer(BaseFile::readFileAtPath(pngPath));
            (void)BaseFile::removeItemAtPath(pngPath, 0);
        }
    }
    BaseBuffer* exported = info_->exportToData(imageBase64);
    return exported ? nsDataFromBaseBuffer(exported) : nullptr;
}
