#include "app/aerodata/MagneticDeclination.h"

#include <mutex>

#include "pelindor/aerodata/MagneticDeclinationManager.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseRef.h"

Ref<MagneticDeclination> MagneticDeclination::sharedDeclination()
{
    static std::once_flag once;
    static Ref<MagneticDeclination> shared;
    std::call_once(once, [] {
        MagneticDeclinationManager::sharedManager();
        shared = Ref<MagneticDeclination>(new MagneticDeclination());
    });
    return shared;
}

double MagneticDeclination::declinationAtLon(double longitude, double lat)
{
    BaseAutoreleasePool pool;
    BaseRef<BaseDate> now = adoptRef(new BaseDate());
    return MagneticDeclinationManager::sharedManager()->declinationAt(longitude, lat, now.get());
}
