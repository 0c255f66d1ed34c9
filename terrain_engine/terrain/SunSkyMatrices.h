#pragma once

// The matrices that place the sun's light and the sky dome around a camera:
// for the centre view, and for the left and right side views when they are
// on in a 3D mode (the others stay identities).
struct SunSkyCamera {
    bool is3D;
    double heading;  // degrees
    double pitch;
    double roll;
    bool sideViews;
    double sideCos;
    double sideSin;
    int sunMode;  // 1, 2, 3: the sun's light; anything else: the sky only
    double sunHeading;  // degrees
    double sunPitch;
};

struct SunSkyMatrices {
    bool sunValid = false;
    float sun[3][16];
    float sky[3][16];

    void Compute(const SunSkyCamera& camera);
};
