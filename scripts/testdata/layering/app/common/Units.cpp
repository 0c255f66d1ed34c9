#include "app/common/Units.h"
#include "app/map/MapState.h"
