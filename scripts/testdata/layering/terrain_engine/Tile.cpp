#include "terrain_engine/Tile.h"
#include "platform/codec/Base64.h"
#include "qlx/core/BaseObject.h"
#include "tools/terrain_package/PackageWriter.h"
