// terrain_package: writes a small synthetic terrain package.
//   terrain_package <folder> [--surface cone|gaussians|ramp] [--levels 6,7,8]
//                   [--encoding 0-11|all] [--grid N] [--name S] [--area W,S,E,N]
//                   [--storage loose|tile|level|all] [--directory LEVEL] [--3d yes]
//                   [--mesh grid|explicit]
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tools/terrain_package/PackageWriter.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: terrain_package <folder> [--surface cone|gaussians|ramp] [--levels 6,7,8]\n"
                 "       [--encoding 0-11|all] [--grid N] [--name S] [--area W,S,E,N]\n"
                 "       [--storage loose|tile|level|all] [--directory LEVEL] [--3d yes]\n"
                 "       [--mesh grid|explicit]\n");
    return 2;
}

// Text that is not a number reads as 0, so "6,x,8" gives 6, 0, 8. Empty text gives an empty list,
// which main rejects for levels and for the area.
std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> numbers;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        numbers.push_back(std::strtod(item.c_str(), nullptr));
    return numbers;
}

}  // namespace

// Collects the options first, then builds the surface and the levels from them, and writes the
// package last. The exit code is 2 for bad usage, 1 when writing fails and 0 on success, when the
// header's path goes to standard output.
int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    PackageSpec layout;
    std::string surface = "gaussians";
    std::vector<double> levels = {6, 7, 8};
    int encoding = -1;
    TileStorage storage = TileStorage::Loose;
    // Options come in pairs after the folder, so a last option without a value is not read. When
    // one is given twice, the later value wins.
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        std::string value = argv[i + 1];
        if (option == "--surface") {
            surface = value;
        } else if (option == "--levels") {
            levels = Numbers(value);
        } else if (option == "--encoding") {
            encoding = value == "all" ? -1 : std::atoi(value.c_str());
        } else if (option == "--grid") {
            layout.gridSize = std::atoi(value.c_str());
        } else if (option == "--name") {
            layout.shortName = value;
        } else if (option == "--3d") {
            layout.threeD = value == "yes";
        } else if (option == "--mesh") {
            layout.meshKind = value == "explicit" ? MeshKind::Explicit : MeshKind::GridReferenced;
        } else if (option == "--directory") {
            layout.directoryLevel = std::atoi(value.c_str());
        } else if (option == "--area") {
            std::vector<double> area = Numbers(value);
            if (area.size() != 4)
                return Usage();
            layout.west = area[0];
            layout.south = area[1];
            layout.east = area[2];
            layout.north = area[3];
        } else if (option == "--storage") {
            // An unknown value falls back to loose tiles, whereas an unknown option name ends with
            // the usage text.
            storage = value == "tile" ? TileStorage::TileContainer
                      : value == "level" ? TileStorage::LevelContainer
                      : value == "all" ? TileStorage::AllLevelsContainer
                                       : TileStorage::Loose;
        } else {
            return Usage();
        }
    }
    // The surfaces depend on the area, so they are built only after the loop; --surface and --area
    // can then come in either order.
    double midLon = (layout.west + layout.east) / 2;
    double midLat = (layout.south + layout.north) / 2;
    if (surface == "cone")
        layout.surface = ConeSurface(200, midLon, midLat, 1500, (layout.east - layout.west) / 2);
    else if (surface == "ramp")
        layout.surface = RampSurface(500, layout.west, layout.south, 2000, 1000);
    else
        layout.surface = GaussianSurface(300, {{midLon, midLat, 1200, 0.02}, {layout.west, layout.north, 800, 0.03}});
    for (double level : levels)
        layout.levels.push_back({static_cast<int>(level), storage, encoding});
    // A grid needs two samples a side to have a step between them. Checking before WritePackage
    // means that bad options write nothing.
    if (layout.gridSize < 2 || layout.levels.empty())
        return Usage();
    std::string header = WritePackage(argv[1], layout);
    if (header.empty()) {
        std::fprintf(stderr, "terrain_package: could not write the package into %s\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", header.c_str());
    return 0;
}
