#include "app/aircraft/Plane.h"
