/*
 * Builds one demonstration aircraft on disk and makes it the application's default. The write
 * method obtains the aircraft's record in the given list folder, fills in its general data, its
 * weight and balance and its flight plan entries, then saves them and draws a picture. Values go
 * into the profiles by dotted key path through two small helpers. The setting is written only
 * after the aircraft itself is stored, and a failure at a checked step is reported and returns an
 * empty string.
 */
#include "tools/aircraft_demo/DemoAircraftWriter.h"

#include "pelindor/aircraft/AircraftInfo.h"
#include "pelindor/aircraft/ATCAircraftProfile.h"
#include "pelindor/aircraft/WBAircraftProfile.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/CGImage.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/draw/BaseStyle.h"

namespace {

void number(AircraftProfile* profile, const std::string& keyPath, double value)
{
    profile->setValueAtPath(new (0) BaseNumber(value), keyPath.c_str());
}

void text(AircraftProfile* profile, const std::string& keyPath, const char* value)
{
    profile->setValueAtPath(BaseString::stringWithCString(value), keyPath.c_str());
}

// A small four-seat single-engine aircraft, in kilograms and centimetres.
void fillWeightAndBalance(WBAircraftProfile* wb)
{
    number(wb, "WB.empty.weight", 680);
    number(wb, "WB.empty.arm", 99);
    number(wb, "WB.limits.maxWeight.takeOffWeight", 1111);
    number(wb, "WB.limits.maxWeight.landingWeight", 1111);
    // Corner points as arm and weight, in order around the outline. The forward limit moves from
    // 89 to 94 cm as the weight rises from 885 to 1111 kg.
    const double envelope[][2] = {{89, 680}, {89, 885}, {94, 1111}, {120, 1111}, {120, 680}};
    for (int i = 0; i < 5; ++i) {
        // Path entries count from 1 while the array counts from 0, so the first corner goes to
        // WB.limits.envelope.1.arm.
        number(wb, "WB.limits.envelope." + std::to_string(i + 1) + ".arm", envelope[i][0]);
        number(wb, "WB.limits.envelope." + std::to_string(i + 1) + ".weight", envelope[i][1]);
    }
    const char* seats[][2] = {{"Pilot", "Front passenger"}, {"Rear left", "Rear right"}};
    const double arms[] = {94, 185};
    for (int row = 0; row < 2; ++row) {
        const std::string rowPath = "WB.weightsLocations.1_seats." + std::to_string(row + 1);
        // Entry 0 of a row is not a seat: it gets the unset mark in place of an arm, and the seats
        // follow from 1.
        number(wb, rowPath + ".0.arm", AircraftProfile::kUnsetMark);
        text(wb, rowPath + ".0.~tag", "");
        for (int seat = 0; seat < 2; ++seat) {
            // Both seats of a row share one arm. Row 1, seat 0 writes 185 to
            // WB.weightsLocations.1_seats.2.1.arm and is tagged Rear left.
            number(wb, rowPath + "." + std::to_string(seat + 1) + ".arm", arms[row]);
            text(wb, rowPath + "." + std::to_string(seat + 1) + ".~tag", seats[row][seat]);
        }
    }
    number(wb, "WB.weightsLocations.2_fuel.1.arm", 122);
    text(wb, "WB.weightsLocations.2_fuel.1.~tag", "Main tanks");
    number(wb, "WB.weightsLocations.3_baggage.1.arm", 241);
    text(wb, "WB.weightsLocations.3_baggage.1.~tag", "Baggage");
}

// A top view of a high-wing single on a sky background, drawn through the
// Cairo-backed drawing primitives.
bool drawPicture(const std::string& path)
{
    auto* image = new (0) BaseImage();
    if (!image->createContext(320, 240))
        return false;
    CGContextRef context = image->context();
    // Paints the shape and then releases it, so a path must not be used after it has been passed
    // here.
    auto fill = [&](BaseDrawPath* shape, BaseColor* color) {
        shape->fill(context, BaseStyle::styleWithColor(color, 1, 0));
        BaseObject::release(shape);
    };
    // Later shapes cover earlier ones, so the sky, which fills the whole 320 by 240 canvas, has to
    // come first.
    auto* sky = new BaseDrawPath();
    sky->addRect({0, 0, 320, 240});
    fill(sky, BaseColor::colorWithRGBA255(120, 170, 225, 255));
    auto* wing = new BaseDrawPath();
    wing->addRoundedRect({30, 140, 260, 30}, 10);
    fill(wing, BaseColor::colorWithRGBA255(240, 240, 245, 255));
    // Spans 145 to 175 across, centred on 160 like the wing (30 to 290), the tail (110 to 210) and
    // the spinner; moving one means moving them all.
    auto* fuselage = new BaseDrawPath();
    fuselage->addRoundedRect({145, 40, 30, 170}, 14);
    fill(fuselage, BaseColor::colorWithRGBA255(250, 250, 252, 255));
    auto* tail = new BaseDrawPath();
    tail->addRoundedRect({110, 45, 100, 18}, 6);
    fill(tail, BaseColor::colorWithRGBA255(220, 60, 50, 255));
    auto* spinner = new BaseDrawPath();
    spinner->addCircle(160, 212, 8);
    fill(spinner, BaseColor::colorWithRGBA255(60, 60, 70, 255));
    return CGImageWritePNG(image->cgImage(), path);
}

} // namespace

std::string DemoAircraftWriter::write(const std::string& listFolder)
{
    // Collects the autoreleased objects made below until the method returns.
    BaseAutoreleasePool pool;
    BaseString* list = BaseString::stringWithCString(listFolder.c_str());
    // The callsign also names the aircraft's folder, and the default setting further down refers
    // to it by the same constant.
    AircraftInfo* info = AircraftInfo::infoAtPath(list->stringByAppendingPathComponent(kCallsign));
    if (!info) {
        Diagnostics::reportFormat(Diagnostics::Level::error, "tools.aircraft_demo", "Cannot make the aircraft in %s",
                                  listFolder.c_str());
        return {};
    }
    info->setCallsign(BaseString::constantString(kCallsign));
    info->setManufacturer(BaseString::constantString("Demo Aircraft"));
    info->setModel(BaseString::constantString("DA40"));
    info->setNotes(BaseString::constantString("Synthetic aircraft for the demonstration."));
    info->setWidgetSymbol(BaseString::constantString("ACFT"));
    info->setWidgetColor(BaseString::constantString("Blue"));
    info->setCruiseSpeedKts(115);
    info->setFuelVolumetric(true);
    info->setFuelType(0);
    info->setFuelFlow(32);
    fillWeightAndBalance(info->wbProfile());
    text(info->atcProfile(), "flightPlan.0.aircraftInfo.0.aircraftType.value", "DA40");
    info->atcProfile()->setValueAtPath(new (0) BaseNumber(0), "flightPlan.0.aircraftInfo.1.wakeTurbulences.selectedValue");
    // The steps run in this order and stop at the first failure, so the picture is drawn only once
    // both the record and the flight plan profile have been saved.
    if (!info->commitChangesToStorage() || !info->atcProfile()->save() || !drawPicture(info->imagePath()->cString())) {
        Diagnostics::reportFormat(Diagnostics::Level::error, "tools.aircraft_demo", "Cannot write the aircraft in %s",
                                  info->folderPath()->cString());
        return {};
    }
    // The application names its default aircraft by folder under this setting.
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    // Set after the files are written, so a failed write cannot leave the default pointing at an
    // aircraft that was not stored.
    defaults->setObject(NSString::stringWithUTF8String(kCallsign), NSString::stringWithUTF8String("default_aircraft"));
    // If this fails, the aircraft's files stay on disk although the method returns an empty
    // string.
    if (!defaults->synchronize()) {
        Diagnostics::report(Diagnostics::Level::error, "tools.aircraft_demo", "Cannot write the settings");
        return {};
    }
    // The characters are copied into the returned std::string before the pool is destroyed, so the
    // result does not depend on pooled objects.
    return info->folderPath()->cString();
}
