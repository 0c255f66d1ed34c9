#include "pelindor/maprender/WeatherStationsDrawHelper.h"

WeatherStationsDrawHelper* WeatherStationsDrawHelper::sharedHelper()
{
    static WeatherStationsDrawHelper* shared = new WeatherStationsDrawHelper();
    return shared;
}

void WeatherStationsDrawHelper::drawInContext(GeoGridCell*, CGContextRef, BaseOperation*) {}
