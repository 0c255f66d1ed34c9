#include "terrain_engine/Tile.h"
