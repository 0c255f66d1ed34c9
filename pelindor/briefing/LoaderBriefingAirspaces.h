// LoaderBriefingAirspaces: the briefing's FIRs and zone names from every open
// airspace database, through an airspace loader of its own, opened on the
// first question so that a briefing read back from a file opens nothing.
#pragma once

#include "pelindor/briefing/BriefingAirspaces.h"
#include "qlx/core/BaseRef.h"

class AirspacesLoader;

class LoaderBriefingAirspaces : public BriefingAirspaces {
public:
    LoaderBriefingAirspaces();
    ~LoaderBriefingAirspaces() override;
    LoaderBriefingAirspaces(const LoaderBriefingAirspaces&) = delete;
    LoaderBriefingAirspaces& operator=(const LoaderBriefingAirspaces&) = delete;

    BaseArray* zonesIntersectingPolygon(BasePolygon* polygon, const char* condition) override;
    BaseString* zoneNameForIdentifier(BaseString* identifier) override;

private:
    AirspacesLoader* loader();

    BaseRef<AirspacesLoader> loader_;
};
