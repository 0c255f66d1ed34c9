#include "app/aircraft/Plane.h"
#include "app/common/Units.h"
#include "app/map/MapState.h"
#include "app/map/PlanView.h"
