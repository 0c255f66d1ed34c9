#include "pelindor/aerodata/MagneticDeclinationManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"

namespace {

// Tests run in the module folder; the shipped coefficients are the resource.
const char* const kResource = "../../resources/WMM.COF";

BaseRef<MagneticDeclinationManager> managerFor(const std::string& path)
{
    BaseAutoreleasePool pool;
    return adoptRef(new MagneticDeclinationManager(BaseString::stringWithCString(path.c_str())));
}

std::vector<std::string> resourceLines()
{
    std::ifstream file(kResource);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// A coefficient file written from lines into a temporary file, removed with
// the fixture.
class MagneticModelFileTest : public ::testing::Test {
protected:
    void TearDown() override { std::remove(path_.c_str()); }
    BaseRef<MagneticDeclinationManager> load(const std::vector<std::string>& lines)
    {
        std::ofstream file(path_);
        for (const std::string& line : lines)
            file << line << '\n';
        file.close();
        return managerFor(path_);
    }
    std::string path_ = ::testing::TempDir() + "wmm-" + std::to_string(::getpid()) + ".cof";
};

// The published test values of the model: decimal year, height (km),
// latitude, longitude, ..., total intensity, inclination, declination.
TEST(MagneticDeclinationManagerTest, MatchesThePublishedTestValues)
{
    BaseRef<MagneticDeclinationManager> manager = managerFor(kResource);
    ASSERT_TRUE(manager->isLoaded());
    EXPECT_FLOAT_EQ(manager->epoch(), 2025.0f);
    EXPECT_STREQ(manager->modelName(), "WMM-2025");

    std::ifstream values("testdata/WMM2025TestValues.csv");
    std::string line;
    ASSERT_TRUE(std::getline(values, line)); // header
    int checked = 0;
    while (std::getline(values, line)) {
        double year, alt, lat, lon, x, y, z, h, f, incl, decl;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf", &year, &alt, &lat, &lon, &x,
                              &y, &z, &h, &f, &incl, &decl),
                  11)
            << line;
        MagneticDeclinationManager::Field field;
        ASSERT_TRUE(manager->computeField(static_cast<float>(lon), static_cast<float>(lat), static_cast<float>(alt),
                                          static_cast<float>(year), &field));
        // The table rounds to 0.01° and 0.1 nT; single precision adds little.
        EXPECT_NEAR(field.declination, decl, 0.011) << line;
        EXPECT_NEAR(field.inclination, incl, 0.011) << line;
        EXPECT_NEAR(field.totalIntensity, f, 0.5) << line;
        ++checked;
    }
    EXPECT_EQ(checked, 100);
}

TEST(MagneticDeclinationManagerTest, DatesPolesAndWeakFields)
{
    BaseRef<MagneticDeclinationManager> manager = managerFor(kResource);
    BaseAutoreleasePool pool;
    const double morning = 1767258000; // 2026-01-01T09:00:00Z
    BaseRef<BaseDate> early = adoptRef(new BaseDate(morning));
    BaseRef<BaseDate> late = adoptRef(new BaseDate(morning + 14 * 3600));
    const double variation = manager->declinationAt(6.6, 46.5, early.get());
    EXPECT_NEAR(variation, 3.4, 0.5); // western Switzerland, a few degrees east
    EXPECT_EQ(manager->declinationAt(6.6, 46.5, late.get()), variation); // whole days only

    EXPECT_TRUE(std::isnan(manager->declinationAt(0, 89.9995, early.get())));
    EXPECT_TRUE(std::isnan(manager->declinationAt(0, -89.9995, early.get())));
    EXPECT_FALSE(std::isnan(manager->declinationAt(0, 89.99, early.get())));

    // Far outside the model's span: extrapolated linearly, a finite value.
    BaseRef<BaseDate> future = adoptRef(new BaseDate(morning + 20 * 365.25 * 86400));
    BaseRef<BaseDate> past = adoptRef(new BaseDate(0.0));
    for (BaseDate* date : {future.get(), past.get()}) {
        const double far = manager->declinationAt(6.6, 46.5, date);
        EXPECT_TRUE(std::isfinite(far));
        EXPECT_NE(far, variation);
    }
}

TEST_F(MagneticModelFileTest, LinesAfterTheEndAreIgnored)
{
    std::vector<std::string> lines = resourceLines();
    BaseRef<MagneticDeclinationManager> plain = load(lines);
    ASSERT_TRUE(plain->isLoaded());
    MagneticDeclinationManager::Field expected, field;
    ASSERT_TRUE(plain->computeField(10, 50, 0, 2026.0f, &expected));
    lines.push_back("  1  0   99999.0       0.0      12.0       0.0");
    lines.push_back("garbage");
    BaseRef<MagneticDeclinationManager> trailing = load(lines);
    ASSERT_TRUE(trailing->computeField(10, 50, 0, 2026.0f, &field));
    EXPECT_EQ(field.declination, expected.declination);
}

TEST_F(MagneticModelFileTest, RefusesMissingTruncatedOrOverDegreeFiles)
{
    BaseRef<MagneticDeclinationManager> missing = managerFor(::testing::TempDir() + "no-such-model.cof");
    EXPECT_FALSE(missing->isLoaded());
    MagneticDeclinationManager::Field field;
    EXPECT_FALSE(missing->computeField(0, 0, 0, 2026.0f, &field));
    EXPECT_TRUE(std::isnan(missing->declinationAt(6.6, 46.5, nullptr)));

    const std::vector<std::string> good = resourceLines();
    ASSERT_GT(good.size(), 40u);
    const std::vector<std::string> cutShort(good.begin(), good.begin() + 40);
    std::vector<std::string> withoutEnd(good.begin(), good.end() - 2);
    std::vector<std::string> holed = good;
    holed.erase(holed.begin() + 20);
    std::vector<std::string> overDegree = good;
    overDegree.insert(overDegree.end() - 2, " 13  0       1.0       0.0       0.0       0.0");
    std::vector<std::string> malformed = good;
    malformed[5] = "  2  1  2951.1";
    const std::vector<std::string> noHeader(good.begin() + 1, good.end());
    const struct {
        const char* name;
        const std::vector<std::string>& lines;
    } faults[] = {{"cut short", cutShort},   {"no end line", withoutEnd}, {"a coefficient missing", holed},
                  {"degree 13", overDegree}, {"short line", malformed},   {"empty", {}}};
    for (const auto& fault : faults) {
        BaseRef<MagneticDeclinationManager> manager = load(fault.lines);
        EXPECT_FALSE(manager->isLoaded()) << fault.name;
        EXPECT_TRUE(std::isnan(manager->declinationAt(6.6, 46.5, nullptr))) << fault.name;
    }
    EXPECT_FALSE(load(noHeader)->isLoaded()); // the first coefficient line read as the header loses a coefficient
}

} // namespace
