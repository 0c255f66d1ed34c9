#include "tools/map_package/MapPackageTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "platform/testing/BuildFolders.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/testing/TestBitmap.h"
#include "tools/map_package/PngEncoder.h"
#include "tools/map_package/SyntheticFeatures.h"
#include "tools/map_package/TileGrid.h"

namespace {

// An eighth of a degree: one tile of each coarse level, four fine ones.
const GeoBox kArea{7.25, 43.5, 7.375, 43.625};

struct PngFacts {
    bool png = false;
    uint32_t width = 0, height = 0;
    int colourType = -1;
};

PngFacts pngFacts(const std::vector<uint8_t>& bytes)
{
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    PngFacts facts;
    if (bytes.size() < 33 || !std::equal(signature, signature + 8, bytes.begin()))
        return facts;
    auto word = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    facts.png = std::string(bytes.begin() + 12, bytes.begin() + 16) == "IHDR";
    facts.width = word(16);
    facts.height = word(20);
    facts.colourType = bytes[25];
    return facts;
}

std::unique_ptr<TestBitmap> decode(const std::vector<uint8_t>& bytes)
{
    return TestBitmap::fromPNGData(bytes.data(), bytes.size());
}

void writeSnapshot(const std::string& name, const std::vector<uint8_t>& png)
{
    std::ofstream(BuildFolders::snapshots() + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

const PackagePlan::Value* headerValue(const PackagePlan& plan, const std::string& key)
{
    for (const auto& [name, value] : plan.header)
        if (name == key)
            return &value;
    return nullptr;
}

std::map<std::string, const PackagePlan::File*> filesByPath(const PackagePlan& plan)
{
    std::map<std::string, const PackagePlan::File*> files;
    for (const PackagePlan::File& file : plan.files)
        files[file.path()] = &file;
    return files;
}

class SyntheticPackages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        MapPackageTool::Options options;
        options.synthetic = true;
        options.region = kArea;
        tool_ = new MapPackageTool(options);
        std::string error;
        ASSERT_TRUE(tool_->loadFeatures(error)) << error;
        plans_ = new std::vector<PackagePlan>(tool_->mapPlans());
    }
    static void TearDownTestSuite()
    {
        delete plans_;
        delete tool_;
        plans_ = nullptr;
        tool_ = nullptr;
    }
    static const PackagePlan& plan(const std::string& fileName)
    {
        for (const PackagePlan& plan : *plans_)
            if (plan.fileName == fileName)
                return plan;
        throw std::runtime_error("no plan " + fileName);
    }

    static MapPackageTool* tool_;
    static std::vector<PackagePlan>* plans_;
};

MapPackageTool* SyntheticPackages::tool_ = nullptr;
std::vector<PackagePlan>* SyntheticPackages::plans_ = nullptr;

}  // namespace

TEST_F(SyntheticPackages, MapPackagesHoldEveryLevelsTilesInEachIndexMode)
{
    const std::map<std::string, int> modes = {{"demo-map.hpk", 1}, {"demo-map-pidx.hpk", 2}, {"demo-map-scan.hpk", 0}};
    for (const auto& [name, mode] : modes) {
        SCOPED_TRACE(name);
        const PackagePlan& map = plan(name);
        EXPECT_EQ(map.indexMode, mode);
        const auto files = filesByPath(map);
        for (const char* path : {"/4/40/64_4.0000_40.0000.png", "/7/43/16_7.0000_43.0000.png",
                                 "/7/43/4_7.2500_43.5000.png", "/7/43/1_7.2500_43.5000.png",
                                 "/7/43/1_7.3125_43.5625.png", "/credit.txt"})
            EXPECT_TRUE(files.count(path)) << path;
        // Four fine tiles and nothing past the area's edges.
        const long fine = std::count_if(files.begin(), files.end(),
                                        [](const auto& entry) { return entry.first.find("/1_") != std::string::npos; });
        EXPECT_EQ(fine, 4);
        EXPECT_FALSE(files.count("/7/43/1_7.3750_43.5000.png"));
        EXPECT_FALSE(files.count("/7/43/4_7.5000_43.5000.png"));
        EXPECT_EQ(files.size(), 1u + 1 + 1 + 4 + 1);
    }
}

TEST_F(SyntheticPackages, HeadersNameTheLevelsAndACoverageBoxHoldingEveryTile)
{
    const PackagePlan& map = plan("demo-map.hpk");
    ASSERT_TRUE(headerValue(map, "lods"));
    EXPECT_EQ(std::get<std::vector<int>>(*headerValue(map, "lods")), (std::vector<int>{1, 4, 16, 64}));
    EXPECT_EQ(std::get<double>(*headerValue(map, "minLod")), 1);
    EXPECT_EQ(std::get<double>(*headerValue(map, "maxLod")), 64);
    const double left = std::get<double>(*headerValue(map, "leftLon"));
    const double right = std::get<double>(*headerValue(map, "rightLon"));
    const double bottom = std::get<double>(*headerValue(map, "bottomLat"));
    const double top = std::get<double>(*headerValue(map, "topLat"));
    EXPECT_EQ(left, 4);  // the code-64 tile's corner
    EXPECT_EQ(bottom, 40);
    EXPECT_EQ(right, 8);
    EXPECT_EQ(top, 44);
    EXPECT_EQ(std::get<std::string>(*headerValue(map, "human_readable_name")), "Demo map");
    // Each package has an identity of its own.
    std::set<std::string> ids;
    for (const PackagePlan& each : *plans_)
        ids.insert(std::get<std::string>(*headerValue(each, "package_unique_id")));
    EXPECT_EQ(ids.size(), plans_->size());
    const PackagePlan& inset = plan("demo-inset.hpk");
    EXPECT_EQ(std::get<std::vector<int>>(*headerValue(inset, "lods")), (std::vector<int>{1, 4, 16}));
}

TEST_F(SyntheticPackages, TilesAre512PixelPngsAndMasksGreyImages)
{
    for (const PackagePlan& each : *plans_) {
        for (const PackagePlan::File& file : each.files) {
            if (file.name == "credit.txt")
                continue;
            SCOPED_TRACE(each.fileName + " " + file.path());
            const PngFacts facts = pngFacts(file.bytes);
            ASSERT_TRUE(facts.png);
            EXPECT_EQ(facts.width, 512u);
            EXPECT_EQ(facts.height, 512u);
            const bool mask = file.name.size() > 5 && file.name.substr(file.name.size() - 5) == ".mask";
            EXPECT_EQ(facts.colourType, mask ? 0 : 2);  // grey, or RGB
            EXPECT_TRUE(decode(file.bytes));
        }
    }
}

TEST_F(SyntheticPackages, InsetTilesComeWithMasksThatKeepOnlyTheDisc)
{
    const PackagePlan& inset = plan("demo-inset.hpk");
    EXPECT_EQ(inset.indexMode, 1);
    const auto files = filesByPath(inset);
    int tiles = 0;
    for (const auto& [path, file] : files) {
        if (path.size() < 4 || path.substr(path.size() - 4) != ".png")
            continue;
        ++tiles;
        EXPECT_TRUE(files.count(path.substr(0, path.size() - 4) + ".mask")) << path;
    }
    EXPECT_GT(tiles, 0);
    // The code-16 tile's mask: white at the disc's centre, black in the far corner.
    const TileRenderer::Inset disc = tool_->inset();
    const std::string maskPath = TileGrid::storedPath({16, 7, 43}, "mask");
    ASSERT_TRUE(files.count(maskPath));
    const auto mask = decode(files.at(maskPath)->bytes);
    ASSERT_TRUE(mask);
    const int cx = static_cast<int>((disc.centre.lon - 7) * 512);
    const int cy = static_cast<int>((44 - disc.centre.lat) * 512);
    EXPECT_EQ(mask->at(cx, cy).r, 255);
    EXPECT_EQ(mask->at(5, 5).r, 0);
    writeSnapshot("map_package_inset_16.png", files.at(TileGrid::storedPath({16, 7, 43}, "png"))->bytes);
    writeSnapshot("map_package_inset_16_mask.png", files.at(maskPath)->bytes);
}

TEST_F(SyntheticPackages, TilesShowSeaLandAndTheNotForNavigationMark)
{
    const auto files = filesByPath(plan("demo-map.hpk"));
    const std::string path = TileGrid::storedPath({4, 7.25, 43.5}, "png");
    ASSERT_TRUE(files.count(path));
    const auto tile = decode(files.at(path)->bytes);
    ASSERT_TRUE(tile);
    // Sea below the coastline, land well above it: blue against warm relief tints.
    const double lon = 7.275;
    const double coast = SyntheticFeatures::coastLatitude(kArea, lon);
    const double height = kArea.north - kArea.south;
    const int x = static_cast<int>((lon - 7.25) * 4 * 512);
    const int seaRow = static_cast<int>((43.75 - (coast - 0.1 * height)) * 4 * 512);
    const int landRow = static_cast<int>((43.75 - (coast + 0.3 * height)) * 4 * 512);
    ASSERT_GT(seaRow, 0);
    ASSERT_LT(seaRow, 480);
    ASSERT_GT(landRow, 0);
    const Rgba sea = tile->at(x, seaRow);
    const Rgba land = tile->at(x, landRow);
    EXPECT_GT(sea.b, sea.r + 30);
    EXPECT_GT(land.r + 0, land.b + 0);
    // The mark: strong red text in the lower left corner.
    const int red = tile->pixels().count(0, 480, 160, 512, [](Rgba p) { return p.r > 150 && p.g < 90 && p.b < 90; });
    EXPECT_GT(red, 20);
    writeSnapshot("map_package_4.png", files.at(path)->bytes);
    writeSnapshot("map_package_1.png", files.at(TileGrid::storedPath({1, 7.3125, 43.5625}, "png"))->bytes);
    writeSnapshot("map_package_64.png", files.at(TileGrid::storedPath({64, 4, 40}, "png"))->bytes);
}

TEST_F(SyntheticPackages, PlacesAppearFromTheirLevelsThresholdOn)
{
    // A place changes its tile exactly at the levels whose threshold it
    // reaches: the tile drawn without it differs from the stored one.
    const ReliefSurface relief(kArea);
    const auto files = filesByPath(plan("demo-map.hpk"));
    struct Case {
        const char* place;
        int code;
        bool named;
    };
    const Case cases[] = {
        {"Portmare", 64, true},  // 240000
        {"Vallorbe", 16, false}, {"Vallorbe", 4, true},  // 18000
        {"Pradel", 4, false},    {"Pradel", 1, true},    // 1800
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.place) + " at code " + std::to_string(c.code));
        MapFeatures without = tool_->features();
        const auto place = std::find_if(without.places.begin(), without.places.end(),
                                        [&](const Place& p) { return p.name == c.place; });
        ASSERT_NE(place, without.places.end());
        ASSERT_TRUE(kArea.contains(place->where.lon, place->where.lat));
        const double span = TileGrid::span(c.code);
        const TileGrid::Tile tile{c.code, std::floor(place->where.lon / span) * span,
                                  std::floor(place->where.lat / span) * span};
        without.places.erase(place);
        const std::vector<uint8_t> redrawn =
            PngEncoder::encodeRgb(TileRenderer(without, relief).render(tile), TileGrid::kTileSize, TileGrid::kTileSize);
        ASSERT_TRUE(files.count(TileGrid::storedPath(tile, "png")));
        EXPECT_EQ(files.at(TileGrid::storedPath(tile, "png"))->bytes != redrawn, c.named);
    }
}

TEST_F(SyntheticPackages, CreditNamesTheDataAndTheOutputIsTheSameEachRun)
{
    const auto files = filesByPath(plan("demo-map.hpk"));
    const std::vector<uint8_t>& credit = files.at("/credit.txt")->bytes;
    const std::string text(credit.begin(), credit.end());
    EXPECT_NE(text.find("Not for navigation"), std::string::npos);
    MapPackageTool::Options options;
    options.synthetic = true;
    options.region = kArea;
    MapPackageTool again(options);
    std::string error;
    ASSERT_TRUE(again.loadFeatures(error));
    const std::vector<PackagePlan> second = again.mapPlans();
    ASSERT_EQ(second.size(), plans_->size());
    for (size_t i = 0; i < second.size(); ++i) {
        ASSERT_EQ(second[i].files.size(), (*plans_)[i].files.size());
        for (size_t j = 0; j < second[i].files.size(); ++j)
            EXPECT_TRUE(second[i].files[j].bytes == (*plans_)[i].files[j].bytes) << second[i].files[j].path();
    }
}
