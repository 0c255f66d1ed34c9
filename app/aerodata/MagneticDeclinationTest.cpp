#include "app/aerodata/MagneticDeclination.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pelindor/aerodata/MagneticDeclinationManager.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// The model reads the bundle's "WMM.COF" once, when the shared object is
// made, and any test that loads a waypoint database makes it. As the
// application sets its storage paths before anything else, these tests set
// the resources and images folders to the project's before any test runs.
class BundleStoragePaths : public ::testing::Environment {
public:
    void SetUp() override
    {
        BaseAutoreleasePool pool;
        BaseString* resources = BaseString::stringWithCString("../../resources");
        StoragePaths::setResourcesPath(resources);
        StoragePaths::setImagesPath(resources);
    }
};

[[maybe_unused]] ::testing::Environment* const bundleStoragePaths =
    ::testing::AddGlobalTestEnvironment(new BundleStoragePaths);

TEST(MagneticDeclinationTest, SharedObjectAnswersForNow)
{
    BaseAutoreleasePool pool;
    Ref<MagneticDeclination> shared = MagneticDeclination::sharedDeclination();
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared.get(), MagneticDeclination::sharedDeclination().get());
    ASSERT_TRUE(MagneticDeclinationManager::sharedManager()->isLoaded());

    BaseRef<BaseDate> now = adoptRef(new BaseDate());
    const double expected = MagneticDeclinationManager::sharedManager()->declinationAt(6.6, 46.5, now.get());
    ASSERT_FALSE(std::isnan(expected));
    EXPECT_NEAR(shared->declinationAtLon(6.6, 46.5), expected, 0.01); // a day may turn in between
    EXPECT_TRUE(std::isnan(shared->declinationAtLon(0, 90)));
}

} // namespace
