#include "app/terrain/ElevationCache2D.h"

ElevationCache2D* ElevationCache2D::sharedCache()
{
    static ElevationCache2D* const shared = new ElevationCache2D();
    return shared;
}
