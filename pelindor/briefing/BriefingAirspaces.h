// BriefingAirspaces, what the briefing asks of the open airspace databases:
// the FIRs a polygon crosses and the name of a zone. The airspace loader
// answers it in the application; tests give their own zones.
#pragma once

class BaseArray;
class BasePolygon;
class BaseString;

class BriefingAirspaces {
public:
    virtual ~BriefingAirspaces() = default;
    // The zones whose outline intersects the polygon and that meet the
    // condition (SQL text of the program's own, such as "zone_class=28"), as
    // dictionaries with at least "zone_identifier" and "zone_name"; null when
    // nothing can be read. Pool-owned.
    virtual BaseArray* zonesIntersectingPolygon(BasePolygon* polygon, const char* condition) = 0;
    // "zone_name" of the first zone with that identifier, or null.
    virtual BaseString* zoneNameForIdentifier(BaseString* identifier) = 0;
};
