#pragma once

#include "terrain_engine/geometry/TileFrame.h"

// The applied camera of a view, as the tiles' model-view matrices need it.
struct TileCamera {
    int mode = 0;  // 0, 1: 3D; 2: flat view in metres; 3: flat map in degrees
    double roll = 0;  // radians
    double pitch = 0;
    double heading = 0;
    double longitude = 0;  // radians
    double latitude = 0;
    double position[3] = {};  // earth-centred, metres
    double east[3] = {};
    double north[3] = {};
    double up[3] = {};
    double metresPerPixel = 1;
    double degreesPerPixel = 1;
};

// The model-view of a tile with that frame, turned by a side rotation about
// the vertical (cosine 1: none). False for an unknown mode, out untouched.
bool TileModelView(const TileCamera& camera, const TileFrame& frame, double sideCos, double sideSin, float out[16]);
