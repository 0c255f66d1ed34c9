#include "terrain_engine/Tile.h"
#include "tools/terrain_package/PackageWriter.h"
#include "platform/testing/TemporaryFolder.h"
