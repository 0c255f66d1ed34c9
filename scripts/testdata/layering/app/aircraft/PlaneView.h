#pragma once
// Allowed: a subclass includes the screen it extends.
#include "app/map/MapView.h"
class PlaneView : public MapView {
};
