/*
 * Checks the wrapping of terrain folders at two levels. The first test wraps a small hand-written
 * folder as both kinds and compares names, header texts, contexts and bytes. The second lets the
 * tool generate real terrain for a region and looks only at the structure of the two plans: a
 * header file at the top, tiles present, and textures in one kind only.
 */
#include "tools/map_package/TerrainWrapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/testing/TemporaryFolder.h"
#include "tools/map_package/MapPackageTool.h"

namespace {

// An absent key gives "(none)", which shows up in the failure message. A value that is not a
// string would make std::get throw, so ask only for text entries.
std::string headerText(const PackagePlan& plan, const std::string& key)
{
    for (const auto& [name, value] : plan.header)
        if (name == key)
            return std::get<std::string>(value);
    return "(none)";
}

}  // namespace

TEST(TerrainWrapper, FilesKeepTheirPlaceBelowTheTerrainFolder)
{
    TemporaryFolder folder;
    // Folders come first, as an ofstream does not create them.
    std::filesystem::create_directories(folder.file("tiles/deeper"));
    // Each stream is a temporary, closed at the end of its statement, so the contents are on disk
    // before wrap reads them.
    std::ofstream(folder.file("demo.zr3")) << "header";
    std::ofstream(folder.file("tiles/a.zrz")) << "a";
    std::ofstream(folder.file("tiles/deeper/b.zrz")) << "bb";
    struct Case {
        TerrainWrapper::Kind kind;
        const char* fileName;
        const char* main;
        const char* idPrefix;
    };
    const Case cases[] = {
        {TerrainWrapper::Kind::Elevation, "demo.epk", "Elevation", "ch.quorvik.dem_free."},
        {TerrainWrapper::Kind::ThreeD, "demo.3pk", "3D packages", "ch.quorvik.3d."},
    };
    for (const Case& c : cases) {
        const PackagePlan plan = TerrainWrapper::wrap(folder.path(), c.kind, "demo");
        EXPECT_EQ(plan.fileName, c.fileName);
        EXPECT_EQ(plan.indexMode, 0);
        EXPECT_EQ(headerText(plan, "main_package"), c.main);
        EXPECT_EQ(headerText(plan, "sub_package"), "demo");
        // A search that may match only at position 0, which makes it a test for the prefix.
        EXPECT_EQ(headerText(plan, "package_unique_id").rfind(c.idPrefix, 0), 0u);
        // Keyed by file name, so the comparison does not depend on the plan's order. This works
        // because the three names differ; equal names in two folders would overwrite each other.
        std::map<std::string, std::pair<std::string, std::string>> files;
        for (const PackagePlan::File& file : plan.files)
            files[file.name] = {file.context, std::string(file.bytes.begin(), file.bytes.end())};
        // The header lands straight in the folder unpacked into, the tiles below it.
        EXPECT_EQ(files, (std::map<std::string, std::pair<std::string, std::string>>{
                             {"demo.zr3", {"", "header"}}, {"a.zrz", {"tiles", "a"}}, {"b.zrz", {"tiles/deeper", "bb"}}}));
    }
    // An unreadable folder is reported by an empty file list, not by an exception.
    EXPECT_TRUE(TerrainWrapper::wrap(folder.file("missing"), TerrainWrapper::Kind::Elevation, "demo").files.empty());
}

TEST(TerrainWrapper, TheToolWritesTheRegionsTerrainForBothKinds)
{
    TemporaryFolder scratch;
    MapPackageTool::Options options;
    options.synthetic = true;
    options.region = {7.25, 43.5, 7.5, 43.75};
    MapPackageTool tool(options);
    std::string error;
    // The tool's run is not called in this test, so the features are loaded by hand before the
    // terrain is asked for.
    ASSERT_TRUE(tool.loadFeatures(error));
    std::vector<PackagePlan> plans;
    ASSERT_TRUE(tool.terrainPlans(scratch.path(), plans, error)) << error;
    // An ASSERT, because the checks at the end index both plans.
    ASSERT_EQ(plans.size(), 2u);
    for (const PackagePlan& plan : plans) {
        SCOPED_TRACE(plan.fileName);
        bool header = false;
        size_t tiles = 0;
        for (const PackagePlan::File& file : plan.files) {
            // Gathers over all files, so the header may stand anywhere in the list.
            header |= file.context.empty() && file.name == "demo.zr3";
            tiles += file.name.find(".zrz") != std::string::npos;
            // Contexts are relative to the folder unpacked into, so a leading slash would be
            // wrong.
            EXPECT_TRUE(file.context.empty() || file.context[0] != '/') << file.context;
        }
        EXPECT_TRUE(header);
        EXPECT_GT(tiles, 0u);
    }
    // The order is part of what is tested: elevation first, then 3D. The texture checks below rely
    // on it.
    EXPECT_EQ(plans[0].fileName, "demo.epk");
    EXPECT_EQ(plans[1].fileName, "demo.3pk");
    // Only the 3D package carries textures.
    auto hasTextures = [](const PackagePlan& plan) {
        for (const PackagePlan::File& file : plan.files)
            if (file.name.find(".zrt") != std::string::npos)
                return true;
        return false;
    };
    EXPECT_FALSE(hasTextures(plans[0]));
    EXPECT_TRUE(hasTextures(plans[1]));
}
