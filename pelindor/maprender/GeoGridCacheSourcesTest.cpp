/*
 * Runs the grid's sources against a small zone database in a temporary folder, through the real
 * shared airspace cache. The test sets paths and settings, asks for an update, waits for the
 * background load and filter to settle, and then checks the zones, the label setting and the
 * flushing of decoded polygons.
 */
#include "pelindor/maprender/GeoGridCacheSources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "pelindor/aerodata/AirspaceDatabaseTestSupport.h"
#include "pelindor/aerodata/AirspacesCache.h"
#include "pelindor/aerodata/LoaderQueueTestSupport.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Gathers the names in a set, so that neither the order of the zones nor a repeat affects the
// comparison.
std::set<std::string> zoneNames(BaseArray* zones)
{
    std::set<std::string> names;
    for (BaseArray::ConstIterator it(zones); it; it.next())
        names.insert(std::string(static_cast<BaseDictionary*>(it.object())->stringForCStringKey("zone_name", nullptr)->view()));
    return names;
}

// The grid's airspaces are the shared cache's filtered zones around the
// centre it was last refreshed on.
TEST(GeoGridCacheSourcesTest, TheGridDrawsTheSharedCachesFilteredZonesAroundItsCentre)
{
    BaseAutoreleasePool pool;
    TemporaryFolder airspaces;
    StoragePaths::setAirspacesPath(baseString(airspaces.path()));
    StoragePaths::setUserAirspacesPath(baseString(airspaces.file("UserDatabase.sql")));
    // Both NEAR zones contain the centre used below, so NEAR D can drop out only by its class. FAR
    // C has the wanted class but lies some nine degrees of latitude away, far beyond the 20 NM
    // radius.
    TestAirspaceDatabase(airspaces.file("zones.db"))
        .add(TestZone("NEAR C", squareOutline(6.0, 49.5, 6.2, 49.7)).withClass(3).withAltitudes(0, 60000))
        .add(TestZone("NEAR D", squareOutline(6.1, 49.5, 6.3, 49.7)).withClass(4).withAltitudes(0, 60000))
        .add(TestZone("FAR C", squareOutline(20.0, 40.0, 20.5, 40.5)).withClass(3).withAltitudes(0, 60000));
    BaseUserDefaults* settings = BaseUserDefaults::standardUserDefaults(1);
    settings->setIntegerForKey(1 << 3, baseString("zonesFilteredMask"));  // class C only
    settings->setIntegerForKey(0, baseString("zonesAlt"));

    // Made after the paths and settings are in place, because the constructor already takes the
    // shared caches.
    BaseRef<GeoGridCacheSources> sources = adoptRef(new GeoGridCacheSources());
    sources->updateAirspaces(49.6, 6.1, 20);
    // The load, then the refilter that a load or a setting change queues,
    // possibly through the main loop's messages: waited for, within a bound.
    const std::set<std::string> nearC {"NEAR C"};
    std::set<std::string> names;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each pass drains the loader queue and then runs the main loop once, since work in one may
    // queue work in the other. After 20 seconds the loop gives up, and the expectation below
    // reports the names last seen.
    while (names != nearC && std::chrono::steady_clock::now() < giveUp) {
        drainLoaderQueue();
        BaseEventLoop::mainLoop()->runOnce();
        names = zoneNames(sources->copyFilteredAirspaceItems());
    }
    EXPECT_EQ(names, nearC);
    EXPECT_EQ(sources->airspaceLabelsEnabled(), AirspacesCache::sharedCache()->labelsEnabled());

    BaseArray* zones = sources->copyFilteredAirspaceItems();
    ASSERT_EQ(zones->count(), 1u);
    auto* zone = static_cast<BaseDictionary*>(zones->objectAtIndex(0));
    // The reference keeps the first buffer alive across the flush. Without it the newly decoded
    // buffer could land at the same address, and the comparison of pointers below would fail by
    // chance.
    BaseRef<BaseBuffer> before = retainRef(AirspacesCache::sharedCache()->decodedPolygonForZone(zone));
    ASSERT_NE(before.get(), nullptr);
    EXPECT_EQ(AirspacesCache::sharedCache()->decodedPolygonForZone(zone), before.get()) << "kept until flushed";
    sources->flushAirspacePolygons();
    EXPECT_NE(AirspacesCache::sharedCache()->decodedPolygonForZone(zone), before.get()) << "decoded again once flushed";

    // The paths are shared beyond this test, while the temporary folder goes away at its end.
    StoragePaths::setAirspacesPath(nullptr);
    StoragePaths::setUserAirspacesPath(nullptr);
    BaseEventLoop::mainLoop()->runOnce();
}

}  // namespace
