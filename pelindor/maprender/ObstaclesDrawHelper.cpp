#include "pelindor/maprender/ObstaclesDrawHelper.h"

ObstaclesDrawHelper* ObstaclesDrawHelper::sharedHelper()
{
    static ObstaclesDrawHelper* shared = new ObstaclesDrawHelper();
    return shared;
}

void ObstaclesDrawHelper::drawInContext(GeoGridCell*, CGContextRef, BaseOperation*) {}
