#include "app/map/MapView.h"
