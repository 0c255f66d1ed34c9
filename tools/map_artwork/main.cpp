// map_artwork FOLDER: draws the waypoint, aerodrome and obstacle symbols of
// the moving map, the placeholder pattern, the airspace band patterns, the
// NOTAM warning sign, the track vector's time marks and the aircraft symbol
// sets into FOLDER (the project's resources/).
#include "tools/map_artwork/SymbolArtwork.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::string failed;
    if (!SymbolArtwork::writeAll(argv[1], &failed)) {
        std::fprintf(stderr, "map_artwork: cannot write %s/%s\n", argv[1], failed.c_str());
        return 1;
    }
    return 0;
}
