/*
 * Takes plans through a full round trip: they are written to a temporary folder, reopened as
 * packages, and compared with what was planned. The first test uses a hand-made plan to check
 * header values of each type, the side index and a refused name. The second runs the whole tool on
 * a tiny region, then has the same tool build its plans again as the expected content. Both rely
 * on expectPlanStored for the comparison of files.
 */
#include "tools/map_package/PackageOutput.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pelindor/maprender/BasePackage.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/testing/BaseStringText.h"
#include "tools/map_package/HpkWriter.h"
#include "tools/map_package/MapPackageTool.h"

namespace fs = std::filesystem;

namespace {

// Opening is not checked here; expectPlanStored asserts it before looking up a file.
BaseRef<BasePackage> open(const std::string& path)
{
    return adoptRef(new BasePackage(baseString(path)));
}

// Every file of the plan is answered by the written package with its bytes.
void expectPlanStored(BasePackage* package, const PackagePlan& plan)
{
    // A failed ASSERT leaves this helper only, so the calling test carries on with its later
    // checks.
    ASSERT_TRUE(package->isOpen()) << plan.fileName;
    for (const PackagePlan::File& file : plan.files) {
        BaseBuffer* found = package->findPackageFile(baseString(file.path()));
        ASSERT_NE(found, nullptr) << plan.fileName << " " << file.path();
        // Compared inside EXPECT_TRUE so that a mismatch prints the path and not two blocks of
        // binary data.
        EXPECT_TRUE(textOf(found) == std::string(file.bytes.begin(), file.bytes.end())) << file.path();
    }
}

}  // namespace

TEST(PackageOutput, HeaderValuesAndFilesReachThePackage)
{
    // Declared first and so destroyed last, after the folder and the package opened below.
    BaseAutoreleasePool pool;
    TemporaryFolder folder;
    PackagePlan plan;
    plan.fileName = "small.hpk";
    plan.indexMode = 2;
    plan.header = {{"human_readable_name", std::string("Small")}, {"leftLon", 7.0}, {"lods", std::vector<int>{1, 4}}};
    // The two files cover both shapes of path(): "/7/43" gives "/7/43/1_7.0000_43.0000.png", and
    // the empty context gives "/credit.txt".
    plan.files = {{"/7/43", "1_7.0000_43.0000.png", {1, 2, 3}}, {"", "credit.txt", {'h', 'i'}}};
    std::string error;
    ASSERT_TRUE(PackageOutput::write(plan, folder.path(), error)) << error;
    EXPECT_TRUE(fs::exists(folder.file("small.pidx")));
    BaseRef<BasePackage> package = open(folder.file("small.hpk"));
    expectPlanStored(package.get(), plan);
    BaseDictionary* header = package->header();
    EXPECT_EQ(package->indexMode(), 2);
    EXPECT_EQ(textOf(header->stringForCStringKey("human_readable_name", nullptr)), "Small");
    EXPECT_EQ(header->doubleForCStringKey("leftLon", 0), 7.0);
    auto* lods = dynamic_cast<BaseArray*>(header->objectForCStringKey("lods"));
    ASSERT_NE(lods, nullptr);
    ASSERT_EQ(lods->count(), 2u);
    EXPECT_EQ(dynamic_cast<BaseNumber*>(lods->objectAtIndex(1))->intValue(), 4);

    // A name the writer refuses: the error names the path, nothing is written.
    plan.fileName = "refused.hpk";
    // path() joins these to "/7/..", the text looked for in the error below.
    plan.files.push_back({"/7", "..", {}});
    EXPECT_FALSE(PackageOutput::write(plan, folder.path(), error));
    EXPECT_NE(error.find("/7/.."), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder.file("refused.hpk")));
}

TEST(PackageOutput, TheToolsPackagesOpenAndAnswerEveryStoredFile)
{
    BaseAutoreleasePool pool;
    TemporaryFolder folder;
    MapPackageTool::Options options;
    options.outputFolder = folder.path();
    options.synthetic = true;
    // One tile of each level keeps the two renderings short.
    options.region = {7.25, 43.5, 7.3125, 43.5625};
    MapPackageTool tool(options);
    std::string error;
    ASSERT_TRUE(tool.run(error)) << error;
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"demo-inset.hpk", "demo-map-pidx.hpk", "demo-map-pidx.pidx", "demo-map-scan.hpk",
                                        "demo-map.hpk", "demo.3pk", "demo.epk"}));
    // Renders everything a second time, so the byte comparison holds only while equal options give
    // equal bytes.
    std::vector<PackagePlan> plans = tool.mapPlans();
    // The scratch folder lies inside the output folder, so it must come after the listing above
    // has been compared.
    ASSERT_TRUE(tool.terrainPlans(folder.file("scratch"), plans, error)) << error;
    for (const PackagePlan& plan : plans) {
        SCOPED_TRACE(plan.fileName);
        BaseRef<BasePackage> package = open(folder.file(plan.fileName));
        expectPlanStored(package.get(), plan);
        EXPECT_EQ(package->indexMode(), plan.indexMode);
        // The binary index is the one carried at the end of the file.
        EXPECT_EQ(package->header()->longLongForCStringKey("package_bin_index_size", 0) > 0, plan.indexMode == 1);
    }
    BaseRef<BasePackage> elevation = open(folder.file("demo.epk"));
    EXPECT_EQ(textOf(elevation->header()->stringForCStringKey("main_package", nullptr)), "Elevation");
    // The terrain header has an empty context, which path() turns into a single leading slash.
    EXPECT_NE(elevation->findPackageFile(baseString("/demo.zr3")), nullptr);
}
