// The texts a navigation plan is written as for the outside world: the GPX
// 1.1 document of its waypoints and route, the upload XML of the outside
// flight-plan service, and the one-line description of its legs that the
// transfer page shows. Every text taken from the plan is XML-escaped, so a
// title such as "A & B <north>" keeps the document well-formed.
#pragma once

#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

class NavPlanTexts {
public:
    // The address written as the GPX metadata link.
    static constexpr char kWebSiteAddress[] = "https://www.pelindor.example";
    // The prefix of a plan's save name once the flight-plan service numbered it.
    static constexpr char kServicePlanPrefix[] = "VeZED_FP_";

    // The GPX 1.1 text of the plan (UTF-8): one `wpt` per leg, then one
    // `rte` of the same points titled with the plan's title. A plan without
    // legs has no `bounds`, as there are no extremes to write.
    static Ref<NSData> gpx(const NSDictionary* plan);
    // The service's "gfpLoad" XML of the plan; `fpid` is the number of a save
    // name "VeZED_FP_<n>" with n above 0, else empty.
    static Ref<NSString> serviceXML(const NSDictionary* plan);
    // "3 legs (A - D).", "1 leg (A - B).", "0 leg." for the plan's legs.
    static std::string legsDescription(const NSDictionary* plan);
};
