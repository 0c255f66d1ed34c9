#include "tools/flight/NavPlanDemo.h"

#include <cstdio>

#include "app/navplan/NavPlanEditor.h"
#include "app/navplan/NavPlanRecord.h"
#include "pelindor/flights/Route.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"

namespace {

Ref<NSMutableDictionary> record(const std::string& identifier, const std::string& name, long long type,
                                std::pair<double, double> position, double elevationFeet)
{
    Ref<NSMutableDictionary> r = NSMutableDictionary::dictionaryWithCapacity(6);
    r->setObject(NSString::stringWithUTF8String(identifier.c_str()), nsString(NavPlanRecord::kIdentifierKey));
    r->setObject(NSString::stringWithUTF8String(name.c_str()), nsString(NavPlanRecord::kNameKey));
    r->setObject(NSNumber::numberWithLongLong(type), nsString(NavPlanRecord::kTypeKey));
    r->setObject(NSNumber::numberWithDouble(position.first), nsString(NavPlanRecord::kLatitudeKey));
    r->setObject(NSNumber::numberWithDouble(position.second), nsString(NavPlanRecord::kLongitudeKey));
    r->setObject(NSNumber::numberWithDouble(elevationFeet), nsString(NavPlanRecord::kElevationKey));
    return r;
}

}  // namespace

std::string NavPlanDemo::write(const FlightPlan& plan, const std::string& home, double now)
{
    DeviceHome::setPath(home);
    ManualClock clock(now);
    PlatformClock::setCurrent(&clock);

    const Aerodrome& field = plan.aerodrome;
    Ref<NSMutableDictionary> navPlan = NavPlanRecord::newPlan();
    const std::string title = "Loop from " + field.name + " (Synthetic — not for navigation)";
    navPlan->setObject(NSString::stringWithUTF8String(title.c_str()), nsString(NavPlanRecord::kTitleKey));
    navPlan->setObject(NSNumber::numberWithDouble(kWindSpeed), nsString(NavPlanRecord::kWindSpeedKey));
    navPlan->setObject(NSNumber::numberWithLongLong(kWindFrom), nsString(NavPlanRecord::kWindFromKey));
    NavPlanEditor editor;
    editor.setNavigationPlan(navPlan);
    const double fieldFeet = field.elevation * 3.2808399;
    editor.setWaypoint(record(field.identifier, field.name, 1, {field.latitude, field.longitude}, fieldFeet).get());
    int turn = 0;
    for (const FlightPlan::Offset& offset : plan.circuit) {
        const std::string identifier = "TP" + std::to_string(++turn);
        editor.setWaypoint(record(identifier, "Turning point " + std::to_string(turn), 3, plan.positionOf(offset), 0).get());
    }
    editor.setWaypoint(record(field.identifier, field.name, 1, {field.latitude, field.longitude}, fieldFeet).get());
    const bool saved = editor.save();
    const std::string path = saved ? editor.savePath()->text() : std::string();
    PlatformClock::setCurrent(nullptr);
    if (!saved)
        return "";

    // The same route as GPX, saved by the route document beside the plan.
    BaseAutoreleasePool pool;
    Route* route = new Route(new (0) BaseUserDefaults(0));
    route->setPath(BaseString::stringWithCString(path.c_str()));
    char speed[32];
    std::snprintf(speed, sizeof speed, "%.1f", kCruiseSpeed);
    const bool routed = route->load() && route->setUserDefinedCruiseSpeed(BaseString::stringWithCString(speed), true);
    BaseObject::release(route);
    return routed ? path : "";
}
