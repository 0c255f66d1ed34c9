#include "pelindor/maprender/AirspacesManagerGeoGrid.h"

#include "qlx/core/BaseArray.h"

std::recursive_mutex& AirspacesManagerGeoGrid::drawingLock()
{
    static std::recursive_mutex lock;
    return lock;
}

void AirspacesManagerGeoGrid::drawInCell(GeoGridCell*, CGContextRef, BaseOperation*) {}

BaseDrawPath* AirspacesManagerGeoGrid::pathForAirspace(BaseDictionary*, GeoGridCell*, CGContextRef) { return nullptr; }

BaseArray* AirspacesManagerGeoGrid::labelRasters() { return autorelease(new BaseArray()); }
