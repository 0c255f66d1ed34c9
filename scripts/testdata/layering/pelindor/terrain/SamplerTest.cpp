#include "pelindor/terrain/Sampler.h"
#include "terrain_engine/Tile.h"
#include "tools/terrain_package/PackageWriter.h"
