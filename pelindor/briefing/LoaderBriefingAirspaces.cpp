/*
 * Answers both queries through one AirspacesLoader, which loader() creates when first needed and
 * keeps for later calls.
 */
#include "pelindor/briefing/LoaderBriefingAirspaces.h"

#include "pelindor/aerodata/AirspacesLoader.h"

LoaderBriefingAirspaces::LoaderBriefingAirspaces() = default;

LoaderBriefingAirspaces::~LoaderBriefingAirspaces()
{
    // Tests the field instead of calling loader(), which would create a loader just to detach it.
    if (loader_)
        loader_->detach();
}

BaseArray* LoaderBriefingAirspaces::zonesIntersectingPolygon(BasePolygon* polygon, const char* condition)
{
    return loader()->zonesIntersectingPolygon(polygon, condition);
}

BaseString* LoaderBriefingAirspaces::zoneNameForIdentifier(BaseString* identifier)
{
    return loader()->zoneNameForIdentifier(identifier);
}

AirspacesLoader* LoaderBriefingAirspaces::loader()
{
    if (!loader_)
        loader_ = adoptRef(new AirspacesLoader(nullptr));
    return loader_.get();
}
