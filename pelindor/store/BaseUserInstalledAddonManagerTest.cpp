// The lists of add-ons grouped by product family: installed ones, and the
// catalogue's products.
#include "pelindor/store/BaseUserInstalledAddonManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelindor/store/BaseUserAddonsManager.h"
#include "pelindor/store/StoreTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Flattens an array into plain strings for comparison, taking the items themselves or, with a
// member name, that member of each dictionary. A null array gives an empty list, so comparing with
// a non-empty expectation still fails properly. The casts are unchecked, so the caller must know
// what the array holds.
std::vector<std::string> texts(BaseArray* array, const char* member = nullptr)
{
    std::vector<std::string> items;
    for (uint32_t i = 0; array && i < array->count(); ++i) {
        BaseObject* item = array->objectAtIndex(i);
        if (member)
            item = static_cast<BaseDictionary*>(item)->objectForCStringKey(member);
        items.push_back(textOf(static_cast<BaseString*>(item)));
    }
    return items;
}

TEST(BaseUserInstalledAddonManagerTest, KeysGroupByTheirFamilyPrefix)
{
    BaseAutoreleasePool pool;
    const struct {
        const char* key;
        const char* group;
    } cases[] = {
        {nullptr, "Unknown"},
        {"", "Unknown"},
        {"ch.quorvik.dem_free.eu", "Free elevation data"},
        {"ch.quorvik.3d.alps", "3D data for EFIS"},
        {"ch.quorvik.free_database.ch", "Databases subscriptions"},
        {"ch.quorvik.database.eu", "Commercial databases subscriptions"},
        {"ch.quorvik.appcharts.ch", "Approach charts subscriptions"},
        {"ch.quorvik.osm.alps", "Free maps and charts"},
        {"ch.quorvik.osm", "Commercial maps and charts"},
        {"com.example.map", "Commercial maps and charts"},
    };
    // Null is passed on as a null key instead of being turned into a string, so null and empty are
    // separate cases. The expected names are English, so the test relies on the localisation
    // giving that text.
    for (const auto& c : cases)
        EXPECT_EQ(textOf(BaseUserInstalledAddonManager::groupNameForKey(c.key ? baseString(c.key) : nullptr)),
                  c.group)
            << (c.key ? c.key : "(null)");
}

TEST(BaseUserInstalledAddonManagerTest, ProductsAreGroupedAndSortedWithoutRegardToCase)
{
    BaseAutoreleasePool pool;
    auto manager = adoptRef(new BaseUserAddonsManager());
    auto* products = new (0) BaseArray();
    // The products arrive out of name order, and "com.other.z" matches no family, so it lands in
    // the commercial default group.
    for (const auto& [key, name] : std::vector<std::pair<std::string, std::string>> {
             {"ch.quorvik.osm.b", "beta"}, {"ch.quorvik.osm.a", "Alpha"}, {"ch.quorvik.osm.c", "Gamma"},
             {"ch.quorvik.3d.x", "Relief"}, {"com.other.z", "Zulu"}})
        products->addObject(TableCatalog::item({{"key", key}, {"name", name}}));
    manager->setCatalogProducts(products);

    EXPECT_EQ(texts(manager->groupNames()),
              (std::vector<std::string> {"3D data for EFIS", "Commercial maps and charts", "Free maps and charts"}));
    // Plain byte order would put "Gamma" before "beta", since capitals come first; this order
    // needs the case to be ignored.
    EXPECT_EQ(texts(manager->getAddonsForGroup(baseString("Free maps and charts")), "name"),
              (std::vector<std::string> {"Alpha", "beta", "Gamma"}));
    BaseDictionary* groups = manager->addonsByGroup();
    EXPECT_EQ(groups->count(), 3u);
    // No product had an empty key, so this group was never created.
    EXPECT_EQ(manager->getAddonsForGroup(baseString("Unknown")), nullptr);
}

TEST(BaseUserInstalledAddonManagerTest, OnlyAddonsWithInstalledDataAreListed)
{
    BaseAutoreleasePool pool;
    StoreFolders store;
    const std::string withData = StoreFolders::uniqueKey("ch.quorvik.osm.");
    const std::string empty = StoreFolders::uniqueKey("ch.quorvik.dem_free.");
    const std::string file = store.write("maps/one.hpk", "0123456789");
    // The record's one resource points at the file written above, which is what makes it count as
    // installed.
    store.write("Installed resources/" + withData + ".bir",
                "{\"" + withData + ".a\": {\"name\": \"A\", \"path\": \"" + file + "\"}}");
    // This record exists but lists no resources, so hasInstalledData must turn it down.
    store.write("Installed resources/" + empty + ".bir", "{}");

    auto installed = adoptRef(new BaseUserInstalledAddonManager());
    installed->load();
    // The empty record would have brought in "Free elevation data", so a single group shows that
    // it was left out.
    EXPECT_EQ(texts(installed->groupNames()), std::vector<std::string> {"Free maps and charts"});
    EXPECT_EQ(texts(installed->getAddonsForGroup(baseString("Free maps and charts")), "key"),
              std::vector<std::string> {withData});

    // The catalogue's list takes every record.
    auto all = adoptRef(new BaseUserAddonsManager());
    all->reload();
    // Both records are counted here, including the one without data.
    EXPECT_EQ(all->entries()->count(), 2u);
}

} // namespace
