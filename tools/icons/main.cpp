// icons FOLDER: draws the pictures of the round instruments, the slip ball,
// the engine gauges, the tab bar items, the map's buttons and the map option
// and card rows, at 1x and @2x, into FOLDER (the build's resources folder).
#include "tools/icons/InstrumentArtwork.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    std::string failed;
    if (!InstrumentArtwork::writeAll(argv[1], &failed)) {
        std::fprintf(stderr, "icons: cannot write %s/%s\n", argv[1], failed.c_str());
        return 1;
    }
    return 0;
}
